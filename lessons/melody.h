#pragma once

#include "platform/midi/shortmessage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The tune of a song: the part a child plays along with. Found in the notes
// of any standard MIDI file as a musician finds it (the README tells the
// rule, so a teacher can follow it when she prepares her own songs).
namespace melody {

// The keyboard's notes; the tune is moved into them.
inline constexpr int kLowestKey = 41;   // F2
inline constexpr int kHighestKey = 76;  // E5
// Notes starting this close together are pressed together.
inline constexpr std::int64_t kChordWindowUs = 30'000;
// A step followed by the next one sooner than this is an ornament (a grace
// note, a trill): too short to be heard as a note, let alone pressed.
inline constexpr std::int64_t kOrnamentUs = 80'000;
// The most keys a step asks for: one hand's chord.
inline constexpr std::size_t kMaxStepKeys = 3;
// How far below a step's top note its other keys may lie: one hand's span.
inline constexpr int kHandSpan = 12;
// A song sings its words in time with its tune's notes: a syllable sung
// within this of a note's start is that note's.
inline constexpr std::int64_t kSyllableWindowUs = 50'000;
// Fewer syllables than this say nothing of where the tune is.
inline constexpr std::size_t kMinSyllables = 8;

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
    // Each track's instrument name, the same way; may be shorter than the
    // tracks.
    std::vector<std::string> instrumentNames;
    // When the song's syllables are sung, ascending.
    std::vector<std::int64_t> lyricUs;
    // Each channel's General MIDI program at its first note; -1 where the
    // song sets none.
    std::array<int, 16> programs = unknownPrograms();
    std::vector<FileNote> notes;

    static constexpr std::array<int, 16> unknownPrograms()
    {
        std::array<int, 16> p{};
        p.fill(-1);
        return p;
    }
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
    Step() = default;
    Step(std::int64_t at, std::int64_t end, std::vector<int> stepKeys, std::vector<int> graceKeys = {})
        : atUs(at), endUs(end), keys(std::move(stepKeys)), grace(std::move(graceKeys))
    {
    }

    std::int64_t atUs = 0;   // when its first note starts in the song
    std::int64_t endUs = 0;  // when its last note ends
    std::vector<int> keys;   // on the keyboard, ascending, each once; at most kMaxStepKeys
    // The ornaments after it, sounded with it and never pressed; on the
    // keyboard, in the order the song plays them.
    std::vector<int> grace;
    bool operator==(const Step&) const = default;
};

struct Melody {
    Part part;
    std::vector<Step> steps;
};

// True for a track named as the tune: its name contains "melody" or
// "мелодия" in any case, written in UTF-8 or in Windows-1251.
bool namesMelody(std::string_view trackName);

// The tune's part, as a musician finds it, drums never:
// 1. the track whose name (or instrument's name) marks the tune most
//    plainly (tuneNameScore above 0; the first of equals), on its channel
//    with the most notes;
// 2. else the channel whose notes start with the song's sung syllables, in
//    a song with lyrics;
// 3. else the skyline: the channel that most often holds the highest note
//    sounding when a note starts, whatever the note's octave;
// 4. the channel with the most notes on the keyboard only where those say
//    nothing.
// Channels whose every note is in tracks named as accompaniment (chords,
// bass, backing...), and channels playing a bass instrument, are never the
// tune. Nothing for a song that has no
// other: only accompaniment and drums, or no note at all.
std::optional<Part> findPart(const SongNotes& song);

// Moves a note by whole octaves onto the keyboard.
int ontoKeyboard(int key);

// The part's notes as steps a child can play, in the order they are played:
// notes starting within kChordWindowUs are one step; where the part is two
// voices (a piano's two hands on one channel) only the upper one is kept, a
// note starting under a higher one still held being the lower voice's; a
// step keeps its top note and the notes within a hand's span below it, at
// most kMaxStepKeys of them; and a step followed by the next sooner than
// kOrnamentUs becomes a grace of the step before it.
std::vector<Step> stepsOf(const SongNotes& song, const Part& part);

// General MIDI's basses, programs 32 to 39: accompaniment, whatever the
// track's name.
inline constexpr bool isBassProgram(int program) { return program >= 32 && program <= 39; }

// Both at once; nothing when the song has no tune to play.
std::optional<Melody> findMelody(const SongNotes& song);

}  // namespace melody
