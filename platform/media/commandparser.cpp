#include "platform/media/commandparser.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace plat {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Bytes that would let a name reach outside the working directory, be read
// as more than one word, or hide in a log: separators of both path styles,
// blanks, quotes and control characters. Non-ASCII bytes (UTF-8 names) pass.
bool isNameByte(unsigned char c)
{
    return c > 0x20 && c != 0x7F && c != '/' && c != '\\' && c != '"';
}

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxSongNameLength || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) { return isNameByte(static_cast<unsigned char>(c)); });
}

}  // namespace

Result<MediaCommand> parseMediaCommand(const char* command)
{
    if (!command)
        return fail(ErrorKind::InvalidParam);
    // Never read further than a valid command can reach, even when the text
    // is not terminated where the caller thinks.
    constexpr std::size_t longest = 4 + 1 + kMaxSongNameLength;
    const std::string_view text(command, strnlen(command, longest + 1));

    const std::size_t space = text.find(' ');
    const std::string_view verb = text.substr(0, space);
    MediaCommand::Verb v;
    if (equalsIgnoringCase(verb, "play"))
        v = MediaCommand::Verb::Play;
    else if (equalsIgnoringCase(verb, "stop"))
        v = MediaCommand::Verb::Stop;
    else
        return fail(ErrorKind::UnknownCommand, std::string(verb));

    const std::string_view name = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    if (!isPlainFileName(name))
        return fail(ErrorKind::BadName, std::string(name));
    return MediaCommand{v, std::string(name)};
}

}  // namespace plat
