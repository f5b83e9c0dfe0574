// The help text's decoding, of a whole file and of the head of one cut at
// the size limit.

#include "mainwindow/textfiles/helptext.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString whole = textfiles::decodeHelpText(bytes);
    // Lines are joined by '\n' alone, and no byte becomes more than one
    // UTF-16 unit of text.
    if (whole.contains(u'\r') || whole.size() > static_cast<qsizetype>(size))
        std::abort();
    if (textfiles::decodeHelpHead(bytes, false) != whole)
        std::abort();

    const QString cut = textfiles::decodeHelpHead(bytes, true);
    if (!cut.endsWith(textfiles::helpCutNote()) || cut.contains(u'\r'))
        std::abort();
    return 0;
}
