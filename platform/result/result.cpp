/*
 * Translates an ErrorKind into its numeric code and its English sentence through two separate
 * switches, and finds the kind behind a code by searching the first of them. errorText() builds on
 * errorSentence() by filling in the SoundFont path. The functions keep no state. A new kind needs
 * a case in both switches, and the search in errorKindOf() has to reach it.
 */
#include "platform/result/result.h"

#include "platform/files/soundfontpath.h"

namespace plat {

// Each kind needs a code of its own, because errorKindOf() returns the first kind whose code
// matches.
MMResult resultCode(ErrorKind kind)
{
    // Without a default label, compilers that check switches over enums can warn when a kind has
    // no case.
    switch (kind) {
    case ErrorKind::BadDevice: return MM_BAD_DEVICE;
    case ErrorKind::InvalidHandle: return MM_INVALID_HANDLE;
    case ErrorKind::InvalidParam: return MM_INVALID_PARAM;
    case ErrorKind::NoSoundFont: return MM_NO_SOUNDFONT;
    case ErrorKind::NoAudio: return MM_NO_AUDIO;
    case ErrorKind::SynthFailed: return MM_SYNTH_FAILED;
    case ErrorKind::UnknownCommand: return MM_MEDIA_UNKNOWN_COMMAND;
    case ErrorKind::BadName: return MM_MEDIA_BAD_NAME;
    case ErrorKind::NoFile: return MM_MEDIA_NO_FILE;
    case ErrorKind::CannotRead: return MM_MEDIA_CANNOT_READ;
    case ErrorKind::TooLarge: return MM_MEDIA_TOO_LARGE;
    case ErrorKind::BadFile: return MM_MEDIA_BAD_FILE;
    case ErrorKind::NotPlaying: return MM_MEDIA_NOT_PLAYING;
    case ErrorKind::PlayerFailed: return MM_MEDIA_PLAYER_FAILED;
    }
    // Reached only by a value that is no enumerator. It still yields an error code, so a failure
    // cannot pass for MM_OK.
    return MM_INVALID_PARAM;
}

// The pointers refer to string literals, so they stay valid for the whole run and must not be
// freed.
const char* errorSentence(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::BadDevice:
        return PLAT_ERROR_TEXT("MidiError", "There is no MIDI output with that device number.");
    case ErrorKind::InvalidHandle:
        return PLAT_ERROR_TEXT("MidiError", "The MIDI output handle is not open.");
    case ErrorKind::InvalidParam:
        return PLAT_ERROR_TEXT("MidiError", "An invalid parameter was passed to the MIDI output.");
    case ErrorKind::NoSoundFont:
        // The %1 is returned as it stands; a caller that shows this sentence without errorText()
        // has to fill it in.
        return PLAT_ERROR_TEXT("MidiError", "No sound: the General MIDI SoundFont %1 is missing or unreadable. "
                                            "Install it with: sudo apt install fluid-soundfont-gm");
    case ErrorKind::NoAudio:
        return PLAT_ERROR_TEXT("MidiError",
                               "No sound: no audio output could be opened (no PulseAudio or PipeWire server, "
                               "no ALSA sound card). Start the desktop's sound or plug in a sound card; the keys "
                               "sound as soon as there is one.");
    case ErrorKind::SynthFailed:
        return PLAT_ERROR_TEXT("MidiError",
                               "No sound: the built-in synthesizer could not be started (not enough memory?).");
    case ErrorKind::UnknownCommand:
        return "The media command is not understood: only \"play NAME\" and \"stop NAME\" are.";
    case ErrorKind::BadName:
        return "The media command needs the plain name of a file in the data folder.";
    case ErrorKind::NoFile:
        return "The song file was not found in the data folder.";
    case ErrorKind::CannotRead:
        return "The song file cannot be read (not a regular file, or no permission).";
    case ErrorKind::TooLarge:
        return "The song file is too large to be a song.";
    case ErrorKind::BadFile:
        return "The song file is not a standard MIDI file, or it is damaged.";
    case ErrorKind::NotPlaying:
        return "No song of that name is playing.";
    case ErrorKind::PlayerFailed:
        return "The song player could not be created (not enough memory?).";
    }
    // A non-null pointer even for a value outside the enumerators, since errorText() constructs a
    // std::string from it.
    return "";
}

std::string errorText(ErrorKind kind)
{
    std::string text = errorSentence(kind);
    // Replaces the two characters of the first marker; sentences without one pass through
    // unchanged.
    if (const std::size_t at = text.find("%1"); at != std::string::npos)
        text.replace(at, 2, kDefaultSoundFont);
    return text;
}

std::optional<ErrorKind> errorKindOf(MMResult code)
{
    // Relies on the enumerators running from 0 without gaps and on PlayerFailed being the last; a
    // kind added after it would never be found. Code 258, for example, matches at k = 8, which is
    // NoFile.
    for (int k = 0; k <= static_cast<int>(ErrorKind::PlayerFailed); ++k) {
        const auto kind = static_cast<ErrorKind>(k);
        if (resultCode(kind) == code)
            return kind;
    }
    // MM_OK ends here as well, because no kind maps to 0.
    return std::nullopt;
}

}  // namespace plat
