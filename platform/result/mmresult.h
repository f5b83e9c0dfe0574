#pragma once

#include <cstdint>

// Result codes of the platform layer's MIDI and media calls. 0 is success;
// every other value stands for one plat::ErrorKind and has its text.
namespace plat {

using MMResult = std::uint32_t;

enum : MMResult {
    MM_OK = 0,
    MM_BAD_DEVICE = 2,
    MM_INVALID_HANDLE = 5,
    MM_INVALID_PARAM = 11,
    MM_NO_SOUNDFONT = 64,
    MM_NO_AUDIO = 65,
    MM_SYNTH_FAILED = 66,
    // The media command call's own codes, above the range of the MIDI calls.
    MM_MEDIA_UNKNOWN_COMMAND = 256,
    MM_MEDIA_BAD_NAME = 257,
    MM_MEDIA_NO_FILE = 258,
    MM_MEDIA_CANNOT_READ = 259,
    MM_MEDIA_TOO_LARGE = 260,
    MM_MEDIA_BAD_FILE = 261,
    MM_MEDIA_NOT_PLAYING = 262,
    MM_MEDIA_PLAYER_FAILED = 263,
};

}  // namespace plat
