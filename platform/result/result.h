#pragma once

#include "platform/result/mmresult.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

// How the platform layer reports a failure: a kind the caller can act on,
// the sentence a user is shown for it, and the detail (which file, what the
// library said) for logs and tests. The MIDI and media calls turn a kind into
// their numeric result code only at their own edge.
namespace plat {

enum class ErrorKind {
    BadDevice,        // no device with that number
    InvalidHandle,    // a handle never opened or already released
    InvalidParam,     // a null pointer or unsupported flags
    NoSoundFont,      // the General MIDI SoundFont is missing or unreadable
    NoAudio,          // no audio server or sound card could be opened
    SynthFailed,      // the synthesizer itself could not be created
    UnknownCommand,   // a media command other than play and stop
    BadName,          // not a plain file name in the data folder
    NoFile,           // no file by that name
    CannotRead,       // not a regular file, no permission, or a read error
    TooLarge,         // larger than any file of its kind should be
    BadFile,          // not a standard MIDI file, or a damaged one
    NotPlaying,       // stop of a song that is not playing
    PlayerFailed,     // the synthesizer could not make a song player
};

// Marks a sentence for translation without the platform calling Qt: the
// program's lupdate reads PLAT_ERROR_TEXT as QT_TRANSLATE_NOOP, and the
// program translates the sentence in that context where it shows it.
#define PLAT_ERROR_TEXT(context, text) text

// What the MIDI calls say of success.
inline constexpr const char* kSuccessSentence =
    PLAT_ERROR_TEXT("MidiError", "The operation completed successfully.");

MMResult resultCode(ErrorKind kind);
// The sentence a user is shown, in English: the one table of them. The MIDI
// output's are marked for translation in the "MidiError" context; the song
// player's are not, since the window never shows them. NoSoundFont's has %1
// where the SoundFont's path goes.
const char* errorSentence(ErrorKind kind);
// The sentence with the path filled in: the MIDI and media calls' texts.
std::string errorText(ErrorKind kind);
// The kind behind a result code; none for success and unknown codes.
std::optional<ErrorKind> errorKindOf(MMResult code);

struct Error {
    ErrorKind kind;
    std::string detail;

    MMResult code() const { return resultCode(kind); }
    std::string text() const { return errorText(kind); }
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const T& value() const& { return std::get<0>(state_); }
    const Error& error() const { return std::get<1>(state_); }
    MMResult code() const { return ok() ? MM_OK : error().code(); }

private:
    std::variant<T, Error> state_;
};

// The result of an operation that gives nothing back but success.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }
    MMResult code() const { return ok() ? MM_OK : error_->code(); }

private:
    std::optional<Error> error_;
};

inline Error fail(ErrorKind kind, std::string detail = {})
{
    return Error{kind, std::move(detail)};
}

}  // namespace plat
