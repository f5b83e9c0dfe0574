#include "tools/songgen/vlq.h"

#include <stdexcept>

namespace songgen {

std::vector<std::uint8_t> encodeVlq(std::uint32_t value)
{
    if (value > kMaxVlq)
        throw std::out_of_range("value does not fit a MIDI variable-length quantity");
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(value & 0x7F)};
    value >>= 7;
    while (value != 0) {
        bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    return bytes;
}

}  // namespace songgen
