// The instrument table's reading: the integer syntax of one line, the whole
// table (whole or cut short, as a file past the size limit is) and the error
// box's text for the line that stopped it.

#include "mainwindow/textfiles/instrtable.h"
#include "mainwindow/textfiles/integer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // A number read back from its own decimal text is the same number.
    if (const auto value = textfiles::parseInteger(bytes)) {
        if (textfiles::parseInteger(std::to_string(*value)) != value)
            std::abort();
    }

    for (const bool cut : {false, true}) {
        const textfiles::InstrumentTable table = textfiles::parseInstrumentTable(bytes, cut);
        if (table.valid < 0 || table.valid > textfiles::kInstrumentCount)
            std::abort();
        // Reading stops only at a bad line, and always before the twelfth is done.
        if (table.badLine.has_value() != (table.valid < textfiles::kInstrumentCount))
            std::abort();
        if (table.badLine) {
            const QString message = textfiles::invalidIntegerMessage(*table.badLine);
            if (!message.endsWith(QStringLiteral("' is not a valid integer value")))
                std::abort();
        }
    }
    return 0;
}
