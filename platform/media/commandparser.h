#pragma once

#include "platform/result/result.h"

#include <cstddef>
#include <string>

namespace plat {

// The longest file name the file system takes.
inline constexpr std::size_t kMaxSongNameLength = 255;

struct MediaCommand {
    enum class Verb { Play, Stop };
    Verb verb = Verb::Play;
    std::string name;
};

// Splits "play NAME" / "stop NAME". The verb (either case) is followed by
// exactly one space and a plain file name of the working directory: no
// directory part, no "." or "..", no spaces, quotes or control characters.
// The text after the verb is only ever a file name, so nothing in it can act
// as a further command or option.
Result<MediaCommand> parseMediaCommand(const char* command);

}  // namespace plat
