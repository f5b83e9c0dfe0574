#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Writes small standard MIDI files for the tests: the bytes of each event
// are given as they appear in the file, so broken files are as easy to make
// as sound ones.
namespace smf {

using Bytes = std::vector<std::uint8_t>;

class Track {
public:
    // Bytes as they are, without a delta time in front.
    Track& verbatim(std::initializer_list<std::uint8_t> bytes);
    // Any bytes after a delta time, e.g. running-status data or garbage.
    Track& raw(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes);
    Track& noteOn(std::uint32_t delta, int channel, int key, int velocity = 100);
    Track& noteOff(std::uint32_t delta, int channel, int key);
    Track& program(std::uint32_t delta, int channel, int program);
    Track& control(std::uint32_t delta, int channel, int controller, int value);
    Track& pitchBend(std::uint32_t delta, int channel, int value14);
    Track& tempo(std::uint32_t delta, std::uint32_t microsPerQuarter);
    Track& meta(std::uint32_t delta, int type, const Bytes& data);
    Track& sysex(std::uint32_t delta, const Bytes& data);
    Track& end(std::uint32_t delta = 0);

    // "MTrk", length and events.
    Bytes chunk() const;
    const Bytes& events() const { return events_; }

private:
    Bytes events_;
};

void appendVarLen(Bytes& out, std::uint32_t value);
void appendBe32(Bytes& out, std::uint32_t value);

// Header and the tracks' chunks.
Bytes file(const std::vector<Track>& tracks, int format = 1, int division = 480);

// Ticks per second at the default tempo (120 per minute) and division 480.
inline constexpr int kTicksPerSecond = 960;
inline constexpr std::uint32_t seconds(double s) { return static_cast<std::uint32_t>(s * kTicksPerSecond); }

// One note of the given key held for the given time on channel 0.
Bytes singleNote(int key, double holdSeconds, int program = 0, int channel = 0);

// `programs` instruments one after the other on channel 0 (General MIDI
// programs 0, 1, 2 ... in bank 0, then the drum kits on channel 10 beyond
// 128), each selected by a program change and heard in one note of
// `noteSeconds`.
Bytes programParade(int programs, double noteSeconds);

bool write(const std::string& path, const Bytes& bytes);

}  // namespace smf
