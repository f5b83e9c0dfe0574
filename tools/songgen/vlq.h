#pragma once

#include <cstdint>
#include <vector>

namespace songgen {

// The largest value a MIDI variable-length quantity can hold (four bytes).
inline constexpr std::uint32_t kMaxVlq = 0x0FFFFFFF;

// Big-endian groups of seven bits, every byte but the last with its top bit
// set, as delta times and meta lengths are stored in a MIDI file.
std::vector<std::uint8_t> encodeVlq(std::uint32_t value);

}  // namespace songgen
