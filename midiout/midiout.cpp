#include "midiout/midiout.h"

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
