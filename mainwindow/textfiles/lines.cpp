#include "mainwindow/textfiles/lines.h"

namespace textfiles {

std::optional<std::string_view> LineCursor::next()
{
    if (rest_.empty())
        return std::nullopt;
    // A plain loop: find_first_of tests every byte against a set and is
    // several times slower on a long line.
    std::size_t end = 0;
    while (end < rest_.size() && rest_[end] != '\r' && rest_[end] != '\n')
        ++end;
    if (end == rest_.size()) {
        const auto line = rest_;
        rest_ = {};
        return line;
    }
    const auto line = rest_.substr(0, end);
    const bool crlf = rest_[end] == '\r' && end + 1 < rest_.size() && rest_[end + 1] == '\n';
    rest_.remove_prefix(end + (crlf ? 2 : 1));
    return line;
}

std::vector<std::string> splitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    LineCursor cursor(bytes);
    while (const auto line = cursor.next())
        lines.emplace_back(*line);
    return lines;
}

}  // namespace textfiles
