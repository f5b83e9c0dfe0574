#pragma once

#include <QString>

#include <string_view>

namespace textfiles {

// Windows-1251, the code page the data files have always been written in.
// Our own table rather than a conversion library, so the program does not
// depend on which converters the system's Qt was built with. Byte 0x98 has
// no character in this code page and becomes U+FFFD, which shows as a
// visible mark instead of an invisible control code.
char16_t cp1251ToChar(unsigned char byte);
QString cp1251ToUnicode(std::string_view bytes);

}  // namespace textfiles
