#include "mediaresult.h"

#include "platform/midiapi.h"

#include <array>

namespace plat {

std::string mediaErrorText(MMResult code)
{
    switch (code) {
    case MM_MEDIA_UNKNOWN_COMMAND:
        return "The media command is not understood: only \"play NAME\" and \"stop NAME\" are.";
    case MM_MEDIA_BAD_NAME:
        return "The media command needs the plain name of a file in the working directory.";
    case MM_MEDIA_NO_FILE:
        return "The song file was not found in the working directory.";
    case MM_MEDIA_CANNOT_READ:
        return "The song file cannot be read (not a regular file, or no permission).";
    case MM_MEDIA_TOO_LARGE:
        return "The song file is too large to be a song.";
    case MM_MEDIA_BAD_FILE:
        return "The song file is not a standard MIDI file, or it is damaged.";
    case MM_MEDIA_NOT_PLAYING:
        return "No song of that name is playing.";
    case MM_MEDIA_PLAYER_FAILED:
        return "The song player could not be created (not enough memory?).";
    case MM_MEDIA_NOT_READY:
        return "The program's song player is not running.";
    default:
        break;
    }
    if (code >= MM_MEDIA_UNKNOWN_COMMAND)
        return "Unknown media error " + std::to_string(code) + ".";
    // The synthesizer's own failures reach the caller through "play" too.
    std::array<char, 512> text{};
    midiOutGetErrorText(code, text.data(), static_cast<std::uint32_t>(text.size()));
    return text.data();
}

}  // namespace plat
