#pragma once

#include "tools/songgen/song.h"

#include <cstdint>
#include <string>
#include <vector>

namespace songgen {

// A format 1 Standard MIDI File at 480 ticks a quarter: a first track with
// the title, time signature and tempo changes, then one track per voice
// that opens with its name and program change and closes every note it
// starts. All tracks end at the song's last tick.
std::vector<std::uint8_t> writeSmf(const Song& song);

// writeSmf into a file; false with *error when it cannot be written.
bool writeSmfFile(const Song& song, const std::string& path, std::string* error);

}  // namespace songgen
