#pragma once

#include <cstdint>

// Result codes of the platform layer's MIDI and media calls. 0 is success;
// every other value has a text from midiOutGetErrorText / mediaErrorText.
namespace plat {

using MMResult = std::uint32_t;

enum : MMResult {
    MM_OK = 0,
    MM_BAD_DEVICE = 2,      // no device with that number
    MM_INVALID_HANDLE = 5,  // handle never opened or already released
    MM_INVALID_PARAM = 11,  // a null pointer or unsupported flags
    MM_NO_SOUNDFONT = 64,   // the General MIDI SoundFont is missing or unreadable
    MM_NO_AUDIO = 65,       // no audio server or sound card could be opened
    MM_SYNTH_FAILED = 66,   // the synthesizer itself could not be created
};

}  // namespace plat
