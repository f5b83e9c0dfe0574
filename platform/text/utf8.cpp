#include "platform/text/utf8.h"

#include <QByteArrayView>
#include <QStringDecoder>

namespace plat::text {

namespace {

QByteArrayView viewOf(std::string_view bytes)
{
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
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

}  // namespace plat::text
