#pragma once

#include <QString>

#include <string_view>

namespace plat::text {

// A name as the system gives it, a path's bytes in whatever encoding the
// folder was made with (a Windows-1251 name on a school's share), as text
// to show in the log and in messages: decoded by the locale's character
// set (UTF-8 where the locale names none), and each byte that does not
// decode written as \xNN, so that the name can still be told and typed.
// The bytes themselves are what files are opened by, never this.
QString shownName(std::string_view bytes);
// The same in the character set `charset` (as iconv names it).
QString shownName(std::string_view bytes, const char* charset);

}  // namespace plat::text
