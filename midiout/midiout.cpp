#include "midiout/midiout.h"

#include "platform/files/soundfontpath.h"

#include <QCoreApplication>

#include <optional>

plat::MMResult SendMidiMessage(plat::MidiOutSystem& system, MidiHandle handle, std::uint8_t status,
                               std::uint8_t channel, std::uint8_t data1, std::uint8_t data2)
{
    const plat::ShortMessage message{static_cast<std::uint8_t>(status | channel), data1, data2};
    return system.midiOutShortMsg(handle, message.packed());
}

plat::MMResult OpenMidiOut(plat::MidiOutSystem& system, MidiHandle* handle, std::uint32_t device,
                           std::uintptr_t callback, std::uintptr_t instance, std::uint32_t flags)
{
    return system.midiOutOpen(handle, device, callback, instance, flags);
}

std::string MidiErrorText(plat::MMResult code)
{
    char buffer[255] = {};
    plat::midiOutGetErrorText(code, buffer, sizeof buffer);
    return std::string(buffer);
}

QString MidiErrorMessage(plat::MMResult code)
{
    const auto translated = [](const char* sentence) { return QCoreApplication::translate("MidiError", sentence); };
    if (code == plat::MM_OK)
        return translated(plat::kSuccessSentence);
    const std::optional<plat::ErrorKind> kind = plat::errorKindOf(code);
    // The song player's codes stay as the platform says them: the window
    // never shows them, and their sentences are not marked for translation.
    if (!kind || code >= plat::MM_MEDIA_UNKNOWN_COMMAND)
        return QString::fromStdString(MidiErrorText(code));
    const QString text = translated(plat::errorSentence(*kind));
    return *kind == plat::ErrorKind::NoSoundFont ? text.arg(QString::fromUtf8(plat::kDefaultSoundFont)) : text;
}
