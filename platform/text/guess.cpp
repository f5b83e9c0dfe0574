#include "platform/text/guess.h"

#include "platform/text/cp1251.h"
#include "platform/text/utf8.h"

#include <algorithm>

namespace plat::text {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

QString decodeUtf8OrCp1251(std::string_view bytes)
{
    if (bytes.starts_with(kUtf8Bom))
        return decodeUtf8Lenient(bytes.substr(kUtf8Bom.size()));
    if (!isAscii(bytes)) {
        if (auto text = decodeUtf8Strict(bytes))
            return *std::move(text);
    }
    return cp1251ToUnicode(bytes);
}

}  // namespace plat::text
