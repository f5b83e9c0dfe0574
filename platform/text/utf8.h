#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace plat::text {

// Strict UTF-8: overlong forms, surrogates, code points above U+10FFFF,
// stray continuation bytes and cut-off sequences are all errors. Being
// strict is what lets a Windows-1251 file be told apart from a UTF-8 one.
// A byte order mark is a character here, as anywhere else in the text.
std::optional<QString> decodeUtf8Strict(std::string_view bytes);

// The same decoding, but each byte that does not start a well-formed
// sequence becomes U+FFFD, for text that says it is UTF-8 and is damaged.
QString decodeUtf8Lenient(std::string_view bytes);

// The bytes without the first bytes of a UTF-8 sequence their end cuts
// through (three at most), for a file read only in part.
std::string_view withoutCutSequence(std::string_view bytes);

}  // namespace plat::text
