#pragma once

#include "platform/result/result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Far above any song the program ships (a few KB each), low enough that
// reading and timing a song before it starts stays short.
inline constexpr std::size_t kMaxSongFileBytes = 1024 * 1024;

// Reads a whole regular file, given by its path or by a name in the working
// directory. Never blocks on a FIFO or device a name might point to.
Result<std::vector<std::uint8_t>> readSongFile(const std::string& name, std::size_t limit = kMaxSongFileBytes);

}  // namespace plat
