#include "midiout.h"

plat::MMResult SendMidiMessage(MidiHandle handle, std::uint8_t status, std::uint8_t channel, std::uint8_t data1,
                               std::uint8_t data2)
{
    return plat::midiOutShortMsg(handle, PackMidiMessage(status, channel, data1, data2));
}

plat::MMResult OpenMidiOut(MidiHandle* handle, std::uint32_t device, std::uintptr_t callback,
                           std::uintptr_t instance, std::uint32_t flags)
{
    return plat::midiOutOpen(handle, device, callback, instance, flags);
}

std::string MidiErrorText(plat::MMResult code)
{
    char buffer[255] = {};
    plat::midiOutGetErrorText(code, buffer, sizeof buffer);
    return std::string(buffer);
}
