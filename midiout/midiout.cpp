#include "midiout/midiout.h"

#include "platform/engine/synthengine.h"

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
    // The same sentences as the platform's, marked for translation here,
    // where the program's texts are.
    const auto translated = [](const char* source) { return QCoreApplication::translate("MidiError", source); };
    if (code == plat::MM_OK)
        return translated(QT_TRANSLATE_NOOP("MidiError", "The operation completed successfully."));
    const std::optional<plat::ErrorKind> kind = plat::errorKindOf(code);
    if (!kind)
        return QString::fromStdString(MidiErrorText(code));
    switch (*kind) {
    case plat::ErrorKind::BadDevice:
        return translated(QT_TRANSLATE_NOOP("MidiError", "There is no MIDI output with that device number."));
    case plat::ErrorKind::InvalidHandle:
        return translated(QT_TRANSLATE_NOOP("MidiError", "The MIDI output handle is not open."));
    case plat::ErrorKind::InvalidParam:
        return translated(QT_TRANSLATE_NOOP("MidiError", "An invalid parameter was passed to the MIDI output."));
    case plat::ErrorKind::NoSoundFont:
        return translated(QT_TRANSLATE_NOOP("MidiError", "No sound: the General MIDI SoundFont %1 is missing or unreadable. "
                                                 "Install it with: sudo apt install fluid-soundfont-gm"))
            .arg(QString::fromUtf8(plat::kDefaultSoundFont));
    case plat::ErrorKind::NoAudio:
        return translated(QT_TRANSLATE_NOOP("MidiError",
                                    "No sound: no audio output could be opened (no PulseAudio or PipeWire server, "
                                    "no ALSA sound card). Start the desktop's sound or plug in a sound card; the keys "
                                    "sound as soon as there is one."));
    case plat::ErrorKind::SynthFailed:
        return translated(QT_TRANSLATE_NOOP("MidiError",
                                    "No sound: the built-in synthesizer could not be started (not enough memory?)."));
    default:
        // The song player's codes; the window never shows them.
        return QString::fromStdString(MidiErrorText(code));
    }
}
