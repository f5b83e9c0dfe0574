#pragma once

#include "songs/melody.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What a lesson needs to know of a song before it starts: its tune and the
// instrument the tune is played with.
namespace songs {

struct Tune {
    melody::Part part;
    std::vector<melody::Step> steps;
    // The tune's instrument at its first note; 0 (piano) where the song sets none.
    int program = 0;
    int bankMsb = 0;
};

// Every note of a standard MIDI file, timed through its tempo changes, and
// the track names; nothing for a file that cannot be read. Read as common
// MIDI readers do: running status carries across meta and system exclusive
// events, a missing end of track ends the track where its chunk ends.
std::optional<melody::SongNotes> readSongNotes(std::span<const std::uint8_t> file);

// The file's tune and its instrument; nothing when the file cannot be read
// or has no tune to play along with.
std::optional<Tune> readTune(std::span<const std::uint8_t> file);

}  // namespace songs
