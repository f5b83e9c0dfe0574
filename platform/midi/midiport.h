#pragma once

#include "platform/result/result.h"
#include "platform/midi/shortmessage.h"

namespace plat {

// What stands behind a MIDI output device number: the built-in synthesizer
// in the program, a recording port in tests.
class MidiOutPort {
public:
    virtual ~MidiOutPort() = default;
    // Called at every open of a handle on this port: success when messages
    // can be played, else the reason. A port that failed may succeed later.
    virtual Status open() = 0;
    virtual void send(ShortMessage message) = 0;
};

// A MIDI port outside the program that takes messages in place of the
// built-in synthesizer while it is there: a digital piano, an external
// synthesizer. Any thread, the render's too: it never waits.
class ExternalMidiOut {
public:
    virtual ~ExternalMidiOut() = default;
    // True when the port took the message; false while there is none, and
    // the caller plays it on the built-in synthesizer.
    virtual bool sendOut(ShortMessage message) = 0;
};

}  // namespace plat
