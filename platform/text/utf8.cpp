#include "platform/text/utf8.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace plat::text {

namespace {

QByteArrayView viewOf(std::string_view bytes)
{
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

// The length of a UTF-8 sequence its lead byte announces; 1 for any other byte.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

}  // namespace

// Qt's UTF-8 is exactly as strict as this program needs (the tests compare
// it with the C library's for every short sequence), and so is its check,
// which stops at the first error where a decoding would go on to the end.
std::optional<QString> decodeUtf8Strict(std::string_view bytes)
{
    if (!viewOf(bytes).isValidUtf8())
        return std::nullopt;
    return decodeUtf8Lenient(bytes);
}

// Stateless, so nothing is carried from one text to the next; and a byte
// order mark at the start is kept, since the callers have taken off any
// that only said the text is UTF-8.
QString decodeUtf8Lenient(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(viewOf(bytes));
}

std::string_view withoutCutSequence(std::string_view bytes)
{
    const std::size_t n = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto b = static_cast<unsigned char>(bytes[n - back]);
        if ((b & 0xC0u) == 0x80u)
            continue;  // a continuation byte: its lead is further back
        return sequenceLength(b) > back ? bytes.substr(0, n - back) : bytes;
    }
    return bytes;
}

}  // namespace plat::text
