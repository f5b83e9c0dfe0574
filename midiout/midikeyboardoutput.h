#pragma once

#include "midiout/keyboardoutput.h"
#include "midiout/midiout.h"

// The keyboard's output over a MIDI output handle of the platform, opened
// on the system's default device and released again for every song. Each
// open puts the keyboard's channel back to its defaults, whatever a song
// left on it, before the window sets the instrument.
class MidiKeyboardOutput final : public KeyboardOutput {
public:
    static constexpr std::uint8_t kKeyboardChannel = plat::kKeyboardChannel;

    explicit MidiKeyboardOutput(plat::MidiOutSystem& system) : system_(system) {}
    ~MidiKeyboardOutput() override { release(); }
    MidiKeyboardOutput(const MidiKeyboardOutput&) = delete;
    MidiKeyboardOutput& operator=(const MidiKeyboardOutput&) = delete;

    plat::Status open() override;
    void release() override;
    void noteOn(std::uint8_t note, std::uint8_t velocity) override;
    void noteOff(std::uint8_t note, std::uint8_t velocity) override;
    void setProgram(int program) override;
    void setBank(int bankMsb) override;

    // The handle the keyboard plays through; 0 before the first good open.
    // A released handle keeps its value and is refused by the platform.
    MidiHandle MidiOut = 0;

private:
    void resetChannel();

    plat::MidiOutSystem& system_;
};
