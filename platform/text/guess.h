#pragma once

#include <QString>

#include <string_view>

namespace plat::text {

// Text of a file that may be in either encoding the program meets, with
// nothing that says which: UTF-8 when the bytes are strictly UTF-8,
// Windows-1251 (the Russian files from Windows) otherwise. A UTF-8 byte
// order mark settles it: the rest is UTF-8, damaged bytes becoming U+FFFD.
QString decodeUtf8OrCp1251(std::string_view bytes);

}  // namespace plat::text
