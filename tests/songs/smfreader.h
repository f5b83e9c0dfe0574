#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A small, strict reader of Standard MIDI Files for checking what songgen
// writes: it refuses anything a player could misread instead of guessing.
namespace smf {

struct Event {
    std::uint32_t tick = 0;
    std::uint8_t status = 0;  // 0xFF for meta events
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint8_t metaType = 0;
    std::vector<std::uint8_t> metaData;

    int channel() const { return status & 0x0F; }
    int kind() const { return status & 0xF0; }
    bool isMeta() const { return status == 0xFF; }
    bool isNoteOn() const { return kind() == 0x90 && data2 > 0; }
    bool isNoteOff() const { return kind() == 0x80 || (kind() == 0x90 && data2 == 0); }
};

struct Track {
    std::vector<Event> events;
};

struct File {
    int format = 0;
    int ticksPerQuarter = 0;
    std::vector<Track> tracks;
};

// Reads a variable-length quantity at *pos, moving *pos past it.
std::optional<std::uint32_t> decodeVlq(std::span<const std::uint8_t> bytes, std::size_t* pos);

// Header, chunk lengths, running status and end-of-track are all checked;
// false with *error on the first fault.
bool read(std::span<const std::uint8_t> bytes, File* out, std::string* error);
bool readFile(const std::string& path, File* out, std::string* error);

struct PlayedNote {
    int track = 0;
    int channel = 0;
    int key = 0;
    std::uint32_t on = 0;
    std::uint32_t off = 0;
};

// Pairs every note-on with its note-off; false with *error for a note that
// is never released, a release without a note, or a note struck again on
// its channel while it still sounds.
bool pairNotes(const File& file, std::vector<PlayedNote>* out, std::string* error);

// The last tick of any track (its end-of-track event).
std::uint32_t lastTick(const File& file);

// Seconds from the start to tick, following every tempo event of the file.
double secondsAt(const File& file, std::uint32_t tick);

// Text of the first track-name meta event of a track, if any.
std::optional<std::string> trackName(const Track& track);

}  // namespace smf
