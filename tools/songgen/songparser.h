#pragma once

#include "tools/songgen/song.h"

#include <string>
#include <string_view>

namespace songgen {

// Reads the note notation described in demo/songs/README.md. Throws
// SongError naming fileName and the line of the first problem found.
Song parseSong(std::string_view text, const std::string& fileName);

// parseSong on the contents of a file; a missing file is a SongError at line 0.
Song readSongFile(const std::string& path);

}  // namespace songgen
