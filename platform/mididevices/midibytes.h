#pragma once

#include "platform/midi/shortmessage.h"

#include <cstdint>
#include <optional>

namespace plat {

// Reads the bytes of a MIDI stream, as a keyboard sends them, into the
// channel messages they carry. Whatever else the stream holds is passed
// over without a trace: real-time bytes (clock, active sensing) wherever
// they fall, system exclusive messages however long, the system common
// messages with their data, and data bytes that belong to no status (a
// stream joined halfway, a damaged cable). Running status is honoured.
class MidiByteParser {
public:
    // The message `byte` completes, if any.
    std::optional<ShortMessage> feed(std::uint8_t byte);
    // Forgets a message begun, as at the start of a new stream.
    void reset() { *this = {}; }

private:
    std::uint8_t status_ = 0;  // the running status, 0 for none
    std::uint8_t first_ = 0;
    bool haveFirst_ = false;
    bool inExclusive_ = false;
    int skip_ = 0;  // data bytes of a system common message still to pass over
};

}  // namespace plat
