#pragma once

#include "platform/midi/shortmessage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tune of a song: the part a child plays along with. Found in the notes
// of any standard MIDI file by one rule a teacher can follow when she
// prepares her own songs (the README tells it).
namespace melody {

// The keyboard's notes; the tune is moved into them.
inline constexpr int kLowestKey = 41;   // F2
inline constexpr int kHighestKey = 76;  // E5
// Notes starting this close together are pressed together.
inline constexpr std::int64_t kChordWindowUs = 30'000;

// A note of the file, timed from the song's start.
struct FileNote {
    int track = 0;
    int channel = 0;  // 0-15
    int key = 0;      // MIDI note number
    std::int64_t onUs = 0;
    std::int64_t offUs = 0;
};

struct SongNotes {
    // Each track's name as the file holds it (any encoding); empty when it
    // has none.
    std::vector<std::string> trackNames;
    std::vector<FileNote> notes;
};

// Which notes of the file are the tune.
struct Part {
    int track = -1;  // -1: the channel in every track
    int channel = 0;
    bool operator==(const Part&) const = default;
    bool contains(const FileNote& n) const { return n.channel == channel && (track < 0 || n.track == track); }
};

// One thing the child plays: a note, or a chord of notes starting together.
struct Step {
    std::int64_t atUs = 0;   // when its first note starts in the song
    std::int64_t endUs = 0;  // when its last note ends
    std::vector<int> keys;   // on the keyboard, ascending, each once
    bool operator==(const Step&) const = default;
};

struct Melody {
    Part part;
    std::vector<Step> steps;
};

// True for a track named as the tune: its name contains "melody" or
// "мелодия" in any case, written in UTF-8 or in Windows-1251.
bool namesMelody(std::string_view trackName);

// The tune's part: the first track named as the tune that has notes (its
// channel with the most notes, should it hold several); otherwise the
// channel, drums excepted, with the most notes on the keyboard, the one
// with the higher mean pitch on a tie. Nothing for a song without a note
// off the drums.
std::optional<Part> findPart(const SongNotes& song);

// Moves a note by whole octaves onto the keyboard.
int ontoKeyboard(int key);

// The part's notes as steps, in the order they are played.
std::vector<Step> stepsOf(const SongNotes& song, const Part& part);

// Both at once; nothing when the song has no tune to play.
std::optional<Melody> findMelody(const SongNotes& song);

}  // namespace melody
