#include "platform/text/shownname.h"

#include "platform/text/localecodeset.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <iconv.h>

namespace plat::text {

namespace {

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
    // The set the program's own texts are written in, so that a name and
    // the line around it read alike; the C locale's plain ASCII takes names
    // as UTF-8, as Qt takes them.
    const std::string codeset = localeCodeset();
    return shownName(bytes, takenAsUtf8(codeset) ? "UTF-8" : codeset.c_str());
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
