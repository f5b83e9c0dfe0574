#pragma once

#include "platform/midi/midiapi.h"
#include "platform/midi/shortmessage.h"

#include <QString>

#include <cstdint>
#include <string>

// The program's thin wrapper over the platform's MIDI output calls.

using MidiHandle = plat::MidiOutHandle;

// Sends one short message: the status's kind with the channel in its low
// nibble, then the two data bytes. Status and channel are ORed, so passing
// the full status byte as channel is harmless.
plat::MMResult SendMidiMessage(plat::MidiOutSystem& system, MidiHandle handle, std::uint8_t status,
                               std::uint8_t channel, std::uint8_t data1, std::uint8_t data2);

plat::MMResult OpenMidiOut(plat::MidiOutSystem& system, MidiHandle* handle, std::uint32_t device,
                           std::uintptr_t callback, std::uintptr_t instance, std::uint32_t flags);

// The platform's text for a result code, at most 254 characters.
std::string MidiErrorText(plat::MMResult code);

// What MidiErrorText says, in the user's language: the message the user is
// shown when the keys cannot sound. Codes the program does not know keep
// the platform's text.
QString MidiErrorMessage(plat::MMResult code);
