#pragma once

#include "platform/result/result.h"

#include <cstdint>

// What the window plays its keys and instruments through. The keyboard has
// a MIDI channel of its own; songs use the others (and may borrow it while
// the keyboard has given the output up).
class KeyboardOutput {
public:
    virtual ~KeyboardOutput() = default;

    // Takes the output for the keyboard, its channel as a fresh synthesizer
    // has it (a song may have borrowed it); the failure's kind tells the user
    // what is missing (MidiErrorMessage of its code).
    virtual plat::Status open() = 0;
    // Gives the output up, for a song; notes still held are ended.
    virtual void release() = 0;

    virtual void noteOn(std::uint8_t note, std::uint8_t velocity) = 0;
    virtual void noteOff(std::uint8_t note, std::uint8_t velocity) = 0;
    // The low eight bits of `program` are sent as they are.
    virtual void setProgram(int program) = 0;
    // The bank the next program change chooses from (its coarse number, the
    // low seven bits); every open puts bank 0 back.
    virtual void setBank(int bankMsb) = 0;
};
