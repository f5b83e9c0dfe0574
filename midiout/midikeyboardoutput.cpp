#include "midiout/midikeyboardoutput.h"

#include <array>

using plat::ShortMessage;

namespace {

struct Controller {
    std::uint8_t number;
    std::uint8_t value;
};

// The keyboard's channel as a fresh General MIDI synthesizer has it. Songs
// may use this channel too and end with it bent, detuned, muted, turned to
// one side or with the pedal down. Reset All Controllers puts the wheels,
// pedals, expression, pressures and generator offsets back, but by MIDI's
// rules leaves the bank, volume, balance, pan, sound controllers, effect
// sends and the registered parameters alone: those are set one by one, each
// coarse value followed by its fine one.
constexpr auto kFreshChannel = std::to_array<Controller>({
    {121, 0},                                               // reset all controllers
    {0, 0}, {32, 0},                                        // bank select: the melodic bank
    {7, 100}, {39, 0},                                      // volume
    {8, 64}, {40, 0},                                       // balance: centre
    {10, 64}, {42, 0},                                      // pan: centre
    {11, 127}, {43, 127},                                   // expression: full
    {70, 64}, {71, 64}, {72, 64}, {73, 64}, {74, 64},       // sound controllers 1-10:
    {75, 64}, {76, 64}, {77, 64}, {78, 64}, {79, 64},       //   centre, no change to the sound
    {91, 40}, {92, 0}, {93, 0}, {94, 0}, {95, 0},           // reverb, tremolo, chorus, detune, phaser
    {101, 0}, {100, 0}, {6, 2}, {38, 0},                    // RPN 0, bend range: 2 semitones
    {101, 0}, {100, 1}, {6, 64}, {38, 0},                   // RPN 1, fine tuning: centre
    {101, 0}, {100, 2}, {6, 64}, {38, 0},                   // RPN 2, coarse tuning: centre
    {101, 0}, {100, 5}, {6, 0}, {38, 64},                   // RPN 5, modulation depth: 50 cents
    {101, 127}, {100, 127},                                 // no parameter selected: a stray data entry changes nothing
});

constexpr std::uint8_t kBendCentreLsb = 0x00;
constexpr std::uint8_t kBendCentreMsb = 0x40;

}  // namespace

plat::Status MidiKeyboardOutput::open()
{
    const plat::MMResult result = OpenMidiOut(system_, &MidiOut, plat::kMidiMapper, plat::kCallbackNull, 0, 0);
    if (result != plat::MM_OK) {
        // Every code of the MIDI output names one of the platform's kinds.
        return plat::fail(plat::errorKindOf(result).value_or(plat::ErrorKind::SynthFailed),
                          "the keyboard's MIDI output cannot be opened: " + MidiErrorText(result));
    }
    resetChannel();
    return {};
}

void MidiKeyboardOutput::resetChannel()
{
    for (const Controller& c : kFreshChannel)
        SendMidiMessage(system_, MidiOut, ShortMessage::kControlChange, kKeyboardChannel, c.number, c.value);
    SendMidiMessage(system_, MidiOut, ShortMessage::kPitchBend, kKeyboardChannel, kBendCentreLsb, kBendCentreMsb);
}

void MidiKeyboardOutput::release()
{
    system_.midiOutClose(MidiOut);
}

void MidiKeyboardOutput::noteOn(std::uint8_t note, std::uint8_t velocity)
{
    SendMidiMessage(system_, MidiOut, ShortMessage::kNoteOn, kKeyboardChannel, note, velocity);
}

void MidiKeyboardOutput::noteOff(std::uint8_t note, std::uint8_t velocity)
{
    SendMidiMessage(system_, MidiOut, ShortMessage::kNoteOff, kKeyboardChannel, note, velocity);
}

void MidiKeyboardOutput::setProgram(int program)
{
    SendMidiMessage(system_, MidiOut, ShortMessage::kProgramChange, kKeyboardChannel,
                    static_cast<std::uint8_t>(program & 0xFF), 0);
}
