#pragma once

#include "platform/midiapi.h"

#include <cstdint>
#include <string>

// The program's thin wrapper over the platform's MIDI output calls.

using MidiHandle = plat::MidiOutHandle;

// Packs status | channel | data1 << 8 | data2 << 16 and sends it. Status and
// channel are ORed, so passing the full status byte as channel is harmless.
plat::MMResult SendMidiMessage(MidiHandle handle, std::uint8_t status, std::uint8_t channel, std::uint8_t data1,
                               std::uint8_t data2);

// The value SendMidiMessage hands to the platform.
constexpr std::uint32_t PackMidiMessage(std::uint8_t status, std::uint8_t channel, std::uint8_t data1,
                                        std::uint8_t data2)
{
    return static_cast<std::uint32_t>(status | channel) | (static_cast<std::uint32_t>(data1) << 8)
           | (static_cast<std::uint32_t>(data2) << 16);
}

plat::MMResult OpenMidiOut(MidiHandle* handle, std::uint32_t device, std::uintptr_t callback,
                           std::uintptr_t instance, std::uint32_t flags);

// The platform's text for a result code, at most 254 characters.
std::string MidiErrorText(plat::MMResult code);
