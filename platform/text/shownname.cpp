#include "platform/text/shownname.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace plat::text {

namespace {

// The locale's character set, read without changing the program's locale
// (Qt sets it when the application is made; a line may come before).
std::string localeCharset()
{
    std::string charset;
    if (const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        if (const char* name = ::nl_langinfo_l(CODESET, locale))
            charset = name;
        ::freelocale(locale);
    }
    // The C locale's plain ASCII: names are then taken as UTF-8, as Qt
    // takes them.
    if (charset.empty() || charset == "ANSI_X3.4-1968" || charset == "ASCII")
        return "UTF-8";
    return charset;
}

struct IconvCloser {
    iconv_t cd;
    ~IconvCloser()
    {
        if (cd != reinterpret_cast<iconv_t>(-1))
            ::iconv_close(cd);
    }
};

void appendEscaped(std::string& out, unsigned char byte)
{
    std::array<char, 5> escaped{};
    std::snprintf(escaped.data(), escaped.size(), "\\x%02X", byte);
    out += escaped.data();
}

}  // namespace

QString shownName(std::string_view bytes)
{
    return shownName(bytes, localeCharset().c_str());
}

QString shownName(std::string_view bytes, const char* charset)
{
    const IconvCloser converter{::iconv_open("UTF-8", charset)};
    std::string out;
    if (converter.cd == reinterpret_cast<iconv_t>(-1)) {
        // A character set iconv does not know: ASCII as it is, the rest escaped.
        for (const char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                appendEscaped(out, static_cast<unsigned char>(c));
        }
        return QString::fromUtf8(out);
    }
    std::array<char, 256> buffer{};
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outAt = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t done = ::iconv(converter.cd, &in, &inLeft, &outAt, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        // A byte that is no character here (EILSEQ), or a sequence the
        // name's end cuts (EINVAL): shown as its value, and on from the next.
        appendEscaped(out, static_cast<unsigned char>(*in));
        ++in;
        --inLeft;
        ::iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
    }
    return QString::fromUtf8(out);
}

}  // namespace plat::text
