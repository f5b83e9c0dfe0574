#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace textfiles {

// A whole line read as a 32-bit integer, the way the instrument table has
// always been written: optional leading spaces (the space character only),
// then either an optionally signed decimal number, or a hexadecimal one
// introduced by "$", "x", "X", "0x" or "0X" (no sign allowed there).
// Nothing may follow the digits, not even a space.
//
// Decimal values must lie in -2147483648..2147483647. Hexadecimal values
// are read as an unsigned 32-bit pattern, so "$FFFFFFFF" is -1 and
// "$80000000" is -2147483648, the same as the old files expect; more than
// eight significant hex digits (leading zeros do not count) overflow.
std::optional<std::int32_t> parseInteger(std::string_view text);

}  // namespace textfiles
