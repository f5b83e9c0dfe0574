#pragma once

#include <QString>

#include <string_view>

namespace plat::text {

// Windows-1251, the code page the data files have always been written in.
// Our own table rather than a conversion library: Qt's own decoders are the
// Unicode forms and Latin-1 (other code pages only where the system's Qt was
// built with ICU), and the program should not depend on that. Byte 0x98 has
// no character in this code page and becomes U+FFFD, which shows as a
// visible mark instead of the invisible control code U+0098 that ICU's
// table gives.
char16_t cp1251ToChar(unsigned char byte);
QString cp1251ToUnicode(std::string_view bytes);

}  // namespace plat::text
