#pragma once

#include "platform/result.h"
#include "platform/shortmessage.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace plat {

inline constexpr int kMidiChannels = 16;

// The most tracks a song may have. FluidSynth 2.3's file reader takes the
// track count's low byte as a signed char, so a count of 128 or more reads
// as billions and the song loads nothing; 127 is the most it plays.
inline constexpr unsigned kMaxSongTracks = 127;

// An instrument as a program change selects it: the bank select values in
// effect then (-1 where the song set none) and the program.
struct ProgramChoice {
    int bankMsb = -1;
    int bankLsb = -1;
    int program = 0;
    friend bool operator==(const ProgramChoice&, const ProgramChoice&) = default;
};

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
    // Every instrument the channel plays over the whole song, the one it
    // starts with first, each once; empty when it plays no note. All of them
    // are loaded before the song starts, so a program change in the middle
    // of the song finds its samples in memory.
    std::vector<ProgramChoice> instruments;
};

struct SongPlan {
    std::array<ChannelSetup, kMidiChannels> channels{};
    // Tick of the song's last event: from here on it sounds nothing new.
    std::int64_t endTick = 0;
    // The file as the player is handed it: header and tracks with every
    // status byte written out (a file may leave it out after a meta or
    // system exclusive event, which the player would not read), unknown
    // chunks and bytes after a track's end left out.
    std::vector<std::uint8_t> playable;
};

// Checks a whole standard MIDI file and plans the channels. It reads files
// as common MIDI readers do: running status carries across meta and system
// exclusive events. What cannot be read (or what the player cannot count to)
// is a BadFile error with the reason.
Result<SongPlan> scanSong(std::span<const std::uint8_t> file);

}  // namespace plat
