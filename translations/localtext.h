#pragma once

#include <QString>

#include <string>
#include <string_view>

// The program's own texts as bytes for the terminal and the log: in the
// character set of the user's locale (LC_ALL, else LC_CTYPE, else LANG), so
// that a terminal set to KOI8-R or Windows-1251 shows the Russian help and
// log as it shows every other program's. UTF-8 where the locale says UTF-8,
// and also where it says plain ASCII (the C locale, or no locale at all),
// where UTF-8 is the better guess. A character the set lacks («, —) comes
// out as its nearest ASCII ("<<", "-").
namespace i18n {

// `text` in `codeset` (a name iconv knows; empty, UTF-8 or ASCII: UTF-8).
std::string encodedFor(const QString& text, std::string_view codeset);

// The same in the locale's character set (plat::text::localeCodeset),
// found once.
std::string localBytes(const QString& text);

}  // namespace i18n
