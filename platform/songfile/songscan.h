#pragma once

#include "platform/result/result.h"
#include "platform/midi/shortmessage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {

inline constexpr int kMidiChannels = 16;

// The most tracks a song may have: the limit of the file player songs were
// played with before, kept so that a song that played then plays now and
// the other way round.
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

// A channel message of the song, timed from its start.
struct SongEvent {
    std::int64_t us = 0;    // microseconds, through the song's tempo changes
    std::int64_t tick = 0;  // as the file counts
    std::uint16_t track = 0;
    ShortMessage message;   // status byte always written out
    friend bool operator==(const SongEvent&, const SongEvent&) = default;
};

struct SongPlan {
    std::array<ChannelSetup, kMidiChannels> channels{};
    // Tick of the song's last event: from here on it sounds nothing new.
    std::int64_t endTick = 0;
    std::int64_t endUs = 0;  // the same in microseconds
    // Every channel message of every track, in the order they are played:
    // by time, then by track, then as the track has them. Meta and system
    // exclusive events are left out (a General MIDI reset in a file would
    // reset the keyboard's channel too); tempo changes are in the times.
    std::vector<SongEvent> events;
    // Each track's name (its first track name event, as the file spells it,
    // any encoding); empty where it has none.
    std::vector<std::string> trackNames;
    // Each track's first instrument name event, the same way.
    std::vector<std::string> instrumentNames;
    // When the song's words are sung, one time a syllable: its lyric events,
    // or in a karaoke file, which writes its words as text events after
    // headers beginning with '@', those text events. They tell a singer's
    // part from the accompaniment.
    std::vector<std::int64_t> lyricUs;
};

// Reads a whole standard MIDI file into the events the song player plays and
// plans the channels. It reads files as common MIDI readers do: running
// status carries across meta and system exclusive events. What cannot be
// read (or what the player cannot count to) is a BadFile error with the
// reason.
Result<SongPlan> scanSong(std::span<const std::uint8_t> file);

// Moves everything the song sends on channel `from` to the lowest channel it
// sends nothing on, never the drums' (a part moved there would sound as
// drums), together with the channel's setup, so that someone else can play
// on `from` undisturbed. The channel the part is on now: `from` itself when
// the song does not use it; nothing, and the plan unchanged, when the song
// leaves no other channel free.
std::optional<int> moveChannel(SongPlan& plan, int from);

}  // namespace plat
