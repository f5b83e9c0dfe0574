#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textfiles {

inline constexpr int kInstrumentCount = 12;

// What "instr.ini" says about the twelve instrument buttons: line i holds
// the MIDI program of button i. Missing lines mean program 0; lines after
// the twelfth are ignored. Reading stops at the first line that is not an
// integer, and only the buttons before it take new values.
struct InstrumentTable {
    // How many leading buttons got a value (all twelve when the file is good).
    int valid = 0;
    // Meaningful for the first `valid` entries only.
    std::array<std::int32_t, kInstrumentCount> programs{};
    // The raw bytes of the line that stopped the reading, if one did.
    std::optional<std::string> badLine;

    // Overwrites the programs that were read and leaves the others as they were.
    void applyTo(std::array<std::int32_t, kInstrumentCount>& current) const;
};

// `cut`: the bytes are the head of a longer file, so their last line, the
// one no line end closes, is incomplete; should the table need it, it is
// the bad line whatever it holds.
InstrumentTable parseInstrumentTable(std::string_view bytes, bool cut = false);

// Twelve lines of numbers fit in a few hundred bytes; a file whose twelve
// lines go on past this is no instrument table, and reading stops there.
inline constexpr std::size_t kMaxInstrumentBytes = 1024 * 1024;

// Reads the table from a file; nothing when the file cannot be opened or
// read, or is no regular file (a FIFO or a device is refused without
// waiting on it). Only the first twelve lines count, so a huge file is read
// no further than their end, and never past kMaxInstrumentBytes.
std::optional<InstrumentTable> readInstrumentFile(const std::string& path);

// "'<line>' is not a valid integer value" for the error box. The line is
// decoded as Windows-1251; control characters show as \xNN so a stray NUL
// or tab can be seen; a line longer than kMessageLineLimit characters is
// cut there and ends with an ellipsis so the box stays readable.
inline constexpr int kMessageLineLimit = 60;
QString invalidIntegerMessage(std::string_view badLine);

}  // namespace textfiles
