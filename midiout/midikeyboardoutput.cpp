#include "midiout/midikeyboardoutput.h"

using plat::ShortMessage;

plat::MMResult MidiKeyboardOutput::open()
{
    return OpenMidiOut(system_, &MidiOut, plat::kMidiMapper, plat::kCallbackNull, 0, 0);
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
