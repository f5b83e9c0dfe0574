#pragma once

#include "platform/mmresult.h"

#include <string>

// Result codes of the media command call, above the range of the MIDI calls.
namespace plat {

enum : MMResult {
    MM_MEDIA_UNKNOWN_COMMAND = 256,  // no verb, or a verb other than play and stop
    MM_MEDIA_BAD_NAME = 257,         // empty, or not a plain file name in the working directory
    MM_MEDIA_NO_FILE = 258,          // no file by that name
    MM_MEDIA_CANNOT_READ = 259,      // not a regular file, no permission, or a read error
    MM_MEDIA_TOO_LARGE = 260,        // larger than any song the program ships
    MM_MEDIA_BAD_FILE = 261,         // not a standard MIDI file, or a damaged one
    MM_MEDIA_NOT_PLAYING = 262,      // stop of a name that is not playing
    MM_MEDIA_PLAYER_FAILED = 263,    // the synthesizer could not make a player (out of memory)
    MM_MEDIA_NOT_READY = 264,        // no media system exists in the process
};

// A sentence for any code the media call returns, including the synthesizer
// start-up failures it passes on.
std::string mediaErrorText(MMResult code);

}  // namespace plat
