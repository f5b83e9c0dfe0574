#pragma once

#include "platform/midi/midiport.h"

#include <cstdint>
#include <vector>

// Stands behind the MIDI output in place of the synthesizer and keeps every
// message in its packed form, as the platform's short-message call takes it.
class RecordingPort : public plat::MidiOutPort {
public:
    plat::Status open() override
    {
        ++opens;
        if (openResult == plat::MM_OK)
            return {};
        return plat::fail(plat::errorKindOf(openResult).value_or(plat::ErrorKind::SynthFailed));
    }
    void send(plat::ShortMessage message) override { sent.push_back(message.packed()); }

    plat::MMResult openResult = plat::MM_OK;
    int opens = 0;
    std::vector<std::uint32_t> sent;
};
