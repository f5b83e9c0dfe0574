#include "platform/text/utf8.h"

namespace textfiles {

namespace {

constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// The code point of the well-formed sequence at bytes[i], advancing i past
// it, or kNoCharacter (with i untouched) when there is none.
char32_t decodeOne(std::string_view bytes, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return kNoCharacter;
    }
    if (bytes.size() - i < length)
        return kNoCharacter;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0u) != 0x80u)
            return kNoCharacter;
        cp = (cp << 6) | (next & 0x3Fu);
    }
    if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kNoCharacter;
    i += length;
    return cp;
}

void put(QChar*& out, char32_t cp)
{
    if (cp < 0x10000) {
        *out++ = QChar(static_cast<char16_t>(cp));
        return;
    }
    *out++ = QChar(QChar::highSurrogate(cp));
    *out++ = QChar(QChar::lowSurrogate(cp));
}

// Never more UTF-16 units than bytes: a four-byte sequence gives two units.
std::optional<QString> decode(std::string_view bytes, bool lenient)
{
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* const begin = text.data();
    QChar* out = begin;
    for (std::size_t i = 0; i < bytes.size();) {
        const char32_t cp = decodeOne(bytes, i);
        if (cp != kNoCharacter) {
            put(out, cp);
        } else if (lenient) {
            *out++ = QChar(QChar::ReplacementCharacter);
            ++i;
        } else {
            return std::nullopt;
        }
    }
    text.truncate(out - begin);
    return text;
}

}  // namespace

std::optional<QString> decodeUtf8Strict(std::string_view bytes)
{
    return decode(bytes, false);
}

QString decodeUtf8Lenient(std::string_view bytes)
{
    return *decode(bytes, true);
}

}  // namespace textfiles
