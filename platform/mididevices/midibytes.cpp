#include "platform/mididevices/midibytes.h"

namespace plat {
namespace {

constexpr std::uint8_t kRealTimeFirst = 0xF8;
constexpr std::uint8_t kExclusiveEnd = 0xF7;
constexpr std::uint8_t kSystemFirst = 0xF0;

// The data bytes after a system common status.
int systemCommonLength(std::uint8_t status)
{
    switch (status) {
    case 0xF1: return 1;  // time code quarter frame
    case 0xF2: return 2;  // song position
    case 0xF3: return 1;  // song select
    default: return 0;    // tune request, and the undefined F4 and F5
    }
}

}  // namespace

std::optional<ShortMessage> MidiByteParser::feed(std::uint8_t byte)
{
    if (byte >= kRealTimeFirst)
        return std::nullopt;  // may stand anywhere, even inside another message
    if (byte & ShortMessage::kStatusBit) {
        haveFirst_ = false;
        skip_ = 0;
        inExclusive_ = byte == ShortMessage::kSystemExclusive;
        if (byte >= kSystemFirst) {
            // A system message cancels the running status.
            status_ = 0;
            if (byte != kExclusiveEnd && !inExclusive_)
                skip_ = systemCommonLength(byte);
        } else {
            status_ = byte;
        }
        return std::nullopt;
    }
    if (inExclusive_)
        return std::nullopt;
    if (skip_ > 0) {
        --skip_;
        return std::nullopt;
    }
    if (status_ == 0)
        return std::nullopt;  // a data byte of no message
    if (ShortMessage::dataLength(status_) == 1)
        return ShortMessage{status_, byte, 0};
    if (!haveFirst_) {
        first_ = byte;
        haveFirst_ = true;
        return std::nullopt;
    }
    haveFirst_ = false;
    return ShortMessage{status_, first_, byte};
}

}  // namespace plat
