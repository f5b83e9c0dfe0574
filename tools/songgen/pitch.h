#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace songgen {

inline constexpr std::uint32_t kTicksPerQuarter = 480;

// "C4" is middle C (MIDI 60); a letter A..G, then any number of '#' or 'b',
// then an octave 0..9. Nothing outside MIDI 0..127 is accepted.
std::optional<int> parseNoteName(std::string_view text);

// A duration letter w h q e s t (whole to thirty-second), optionally
// followed by dots, each adding half of the previous addition, and by '3'
// for a triplet (two thirds of the length). Returns ticks.
std::optional<std::uint32_t> parseDuration(std::string_view text);

}  // namespace songgen
