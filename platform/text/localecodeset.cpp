#include "platform/text/localecodeset.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <langinfo.h>
#include <locale.h>

namespace plat::text {

namespace {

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

bool takenAsUtf8(std::string_view codeset)
{
    std::string name(codeset);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) {
        return static_cast<char>(std::toupper(c));
    });
    name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
    name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
    // glibc's C locale says ANSI_X3.4-1968.
    return name.empty() || name == "UTF8" || name == "ASCII" || name == "ANSIX3.41968" || name == "USASCII" ||
           name == "646";
}

std::string localeCodeset()
{
    // A locale object of its own: the process's locale (Qt's setlocale) is
    // neither needed nor changed.
    if (const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        std::string codeset = ::nl_langinfo_l(CODESET, locale);
        ::freelocale(locale);
        if (!takenAsUtf8(codeset))
            return codeset;
    }
    return codesetOfName(firstSet(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
}

}  // namespace plat::text
