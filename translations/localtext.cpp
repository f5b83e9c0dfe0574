#include "translations/localtext.h"

#include <cerrno>
#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace i18n {

namespace {

// UTF-8 and its names, and the names of ASCII (glibc's C locale says
// ANSI_X3.4-1968).
bool keepsUtf8(std::string_view codeset)
{
    std::string name(codeset);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
        return static_cast<char>(std::toupper(c));
    });
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
    return name.empty() || name == "UTF8" || name == "ASCII" || name == "ANSIX3.41968" || name == "USASCII" ||
           name == "646";
}

std::string codesetOfName(const char* name)
{
    if (!name)
        return {};
    std::string_view value(name);
    const auto dot = value.find('.');
    if (dot == std::string_view::npos)
        return {};
    value.remove_prefix(dot + 1);
    return std::string(value.substr(0, value.find('@')));
}

const char* firstSet(const char* a, const char* b, const char* c)
{
    for (const char* value : {a, b, c})
        if (value && *value)
            return value;
    return nullptr;
}

}  // namespace

std::string localeCodeset()
{
    // A locale object of its own: the process's locale (Qt's setlocale) is
    // neither needed nor changed, and any thread may ask.
    if (const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        std::string codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        if (!keepsUtf8(codeset))
            return codeset;
    }
    return codesetOfName(firstSet(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
}

std::string encodedFor(const QString& text, std::string_view codeset)
{
    std::string utf8 = text.toStdString();
    if (keepsUtf8(codeset))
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
    static const std::string codeset = localeCodeset();
    return encodedFor(text, codeset);
}

}  // namespace i18n
