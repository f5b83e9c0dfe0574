#pragma once

#include "platform/songfile/songscan.h"
#include "lessons/melody.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What a lesson needs to know of a song before it starts: its tune and the
// instrument the tune is played with.
namespace songs {

struct Tune {
    melody::Part part;
    // Timed as the song player times the song's events, so that holding the
    // song at a step's time holds everything that comes with it.
    std::vector<melody::Step> steps;
    // The tune's instrument at its first note; 0 (piano) where the song sets none.
    int program = 0;
    int bankMsb = 0;
};

// The file's tune and its instrument, read as the song player reads the
// file; nothing when it cannot be played or has no tune to play along with.
std::optional<Tune> readTune(std::span<const std::uint8_t> file);
// The same from a song already read as the song player reads it.
std::optional<Tune> tuneOf(const plat::SongPlan& plan);

}  // namespace songs
