#pragma once

#include "platform/result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace plat {

inline constexpr int kMidiChannels = 16;
// The most tracks a song may have. FluidSynth 2.3's file reader takes the
// track count's low byte as a signed char, so a count of 128 or more reads
// as billions and the song loads nothing; 127 is the most it plays.
inline constexpr unsigned kMaxSongTracks = 127;

// What a channel must be set to before a song starts, so that the song's own
// program changes at its start find the instrument already selected and load
// nothing in the audio thread.
struct ChannelSetup {
    bool used = false;    // the song sends anything at all on it
    bool sounds = false;  // the song plays notes on it
    // Bank select and program in effect at the channel's first note, -1 where
    // the song sets none before it (the channel then starts from General MIDI
    // defaults).
    int bankMsb = -1;
    int bankLsb = -1;
    int program = -1;
};

struct SongPlan {
    std::array<ChannelSetup, kMidiChannels> channels{};
    // Tick of the song's last event: from here on it sounds nothing new.
    std::int64_t endTick = 0;
};

// Checks a whole standard MIDI file as FluidSynth's player will read it, but
// stricter (a file it would misread is refused), and plans the channels.
// A file that is not one to play is a BadFile error with the reason.
Result<SongPlan> scanSong(std::span<const std::uint8_t> file);

}  // namespace plat
