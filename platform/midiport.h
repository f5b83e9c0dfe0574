#pragma once

#include "mmresult.h"

#include <cstdint>

namespace plat {

// What stands behind a MIDI output device number: the built-in synthesizer
// in the program, a recording port in tests.
class MidiOutPort {
public:
    virtual ~MidiOutPort() = default;
    // Called at every open of a handle on this port; MM_OK when messages can
    // be played, else the reason. A port that failed may succeed later.
    virtual MMResult open() = 0;
    virtual void send(std::uint32_t msg) = 0;
};

}  // namespace plat
