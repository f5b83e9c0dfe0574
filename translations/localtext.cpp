#include "translations/localtext.h"

#include "platform/text/localecodeset.h"

#include <cerrno>
#include <iconv.h>

#include <memory>

namespace i18n {

std::string encodedFor(const QString& text, std::string_view codeset)
{
    std::string utf8 = text.toStdString();
    if (plat::text::takenAsUtf8(codeset))
        return utf8;
    const std::string target = std::string(codeset) + "//TRANSLIT";
    const iconv_t converter = iconv_open(target.c_str(), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return utf8;
    const std::unique_ptr<void, int (*)(iconv_t)> owner(converter, iconv_close);
    std::string out(utf8.size() * 4 + 16, '\0');
    char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1))
            continue;
        if (errno != EILSEQ || outLeft == 0)
            break;
        // A character not even transliteration can give: a question mark.
        *to++ = '?';
        --outLeft;
        do {
            ++in;
            --inLeft;
        } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
    out.resize(out.size() - outLeft);
    return out;
}

std::string localBytes(const QString& text)
{
    static const std::string codeset = plat::text::localeCodeset();
    return encodedFor(text, codeset);
}

}  // namespace i18n
