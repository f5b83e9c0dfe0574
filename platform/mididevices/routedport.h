#pragma once

#include "platform/midi/midiport.h"

namespace plat {

// The MIDI output device the keys and the instruments play through when
// an output port is asked for: every message goes to that port while it is
// connected, and to the built-in synthesizer while it is not (missing at
// start, or gone), so the keys always sound somewhere. The built-in one is
// opened all the same, to be ready to take over.
class RoutedPort final : public MidiOutPort {
public:
    RoutedPort(MidiOutPort& builtin, ExternalMidiOut& external) : builtin_(builtin), external_(external) {}

    Status open() override { return builtin_.open(); }
    void send(ShortMessage message) override
    {
        if (!external_.sendOut(message))
            builtin_.send(message);
    }

private:
    MidiOutPort& builtin_;
    ExternalMidiOut& external_;
};

}  // namespace plat
