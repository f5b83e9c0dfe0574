#pragma once

#include <optional>
#include <string_view>

namespace songgen {

// General MIDI program (0..127) for a name such as "music_box" or "flute";
// case and the choice of '_', '-' or ' ' between words do not matter.
std::optional<int> programForInstrument(std::string_view name);

// The name programForInstrument knows a program by.
std::string_view instrumentName(int program);

}  // namespace songgen
