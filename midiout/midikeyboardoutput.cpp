#include "midiout/midikeyboardoutput.h"

#include <array>

using plat::ShortMessage;

namespace {

struct Controller {
    std::uint8_t number;
    std::uint8_t value;
};

using Cc = ShortMessage;  // for the controller numbers
constexpr std::uint8_t fine(std::uint8_t coarse)
{
    return static_cast<std::uint8_t>(coarse + ShortMessage::kFine);
}
constexpr std::uint8_t soundController(int n)  // 1 to 10
{
    return static_cast<std::uint8_t>(ShortMessage::kSoundController1 + n - 1);
}
constexpr std::uint8_t effectSend(int n)  // 1 reverb, 2 tremolo, 3 chorus, 4 detune, 5 phaser
{
    return static_cast<std::uint8_t>(ShortMessage::kReverbSend + n - 1);
}

// The keyboard's channel as a fresh General MIDI synthesizer has it. Songs
// may use this channel too and end with it bent, detuned, muted, turned to
// one side or with the pedal down. Reset All Controllers puts the wheels,
// pedals, expression, pressures and generator offsets back, but by MIDI's
// rules leaves the bank, volume, balance, pan, sound controllers, effect
// sends and the registered parameters alone: those are set one by one, each
// coarse value followed by its fine one.
constexpr auto kFreshChannel = std::to_array<Controller>({
    {Cc::kResetAllControllers, 0},
    {Cc::kBankSelect, 0}, {Cc::kBankSelectFine, 0},               // the melodic bank
    {Cc::kVolume, 100}, {fine(Cc::kVolume), 0},
    {Cc::kBalance, 64}, {fine(Cc::kBalance), 0},                  // centre
    {Cc::kPan, 64}, {fine(Cc::kPan), 0},                          // centre
    {Cc::kExpression, 127}, {fine(Cc::kExpression), 127},         // full
    {soundController(1), 64}, {soundController(2), 64}, {soundController(3), 64},  // sound controllers:
    {soundController(4), 64}, {soundController(5), 64}, {soundController(6), 64},  //   centre, no change
    {soundController(7), 64}, {soundController(8), 64}, {soundController(9), 64},  //   to the sound
    {soundController(10), 64},
    {effectSend(1), 40}, {effectSend(2), 0}, {effectSend(3), 0}, {effectSend(4), 0}, {effectSend(5), 0},
    // Registered parameters 0, 1, 2 and 5: bend range 2 semitones, fine and
    // coarse tuning centred, modulation depth 50 cents.
    {Cc::kRegisteredParameter, 0}, {Cc::kRegisteredParameterFine, 0}, {Cc::kDataEntry, 2}, {fine(Cc::kDataEntry), 0},
    {Cc::kRegisteredParameter, 0}, {Cc::kRegisteredParameterFine, 1}, {Cc::kDataEntry, 64}, {fine(Cc::kDataEntry), 0},
    {Cc::kRegisteredParameter, 0}, {Cc::kRegisteredParameterFine, 2}, {Cc::kDataEntry, 64}, {fine(Cc::kDataEntry), 0},
    {Cc::kRegisteredParameter, 0}, {Cc::kRegisteredParameterFine, 5}, {Cc::kDataEntry, 0}, {fine(Cc::kDataEntry), 64},
    // No parameter selected: a stray data entry changes nothing.
    {Cc::kRegisteredParameter, 127}, {Cc::kRegisteredParameterFine, 127},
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

void MidiKeyboardOutput::setBank(int bankMsb)
{
    SendMidiMessage(system_, MidiOut, ShortMessage::kControlChange, kKeyboardChannel, ShortMessage::kBankSelect,
                    static_cast<std::uint8_t>(bankMsb & 0x7F));
}
