#pragma once

#include <string>
#include <string_view>

namespace plat::text {

// The character set of the user's locale (LC_ALL, else LC_CTYPE, else
// LANG), as nl_langinfo(CODESET) names it; where the locale is not
// installed, or is the C locale, the part of its name after the dot
// ("ru_RU.KOI8-R": "KOI8-R"); empty when neither tells. Read without
// changing the program's locale, so any thread may ask. The program's own
// texts are written in it, and the names of files are shown by it.
std::string localeCodeset();

// Whether a text in `codeset` is taken as UTF-8: UTF-8 itself by any of
// its names, and also plain ASCII (the C locale, or no locale at all) and
// none named, where UTF-8 is the better guess.
bool takenAsUtf8(std::string_view codeset);

}  // namespace plat::text
