#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textfiles {

// Walks the lines of a byte buffer without copying them, so a reader that
// needs only the first few lines of a huge file never touches the rest.
// A line ends at CR LF, LF or CR, in any mix. A final line end does not
// start another line, and an empty buffer has no lines at all.
class LineCursor {
public:
    explicit LineCursor(std::string_view bytes) : rest_(bytes) {}

    // The next line without its line end, or nothing when the bytes are used up.
    std::optional<std::string_view> next();

private:
    std::string_view rest_;
};

std::vector<std::string> splitLines(std::string_view bytes);

}  // namespace textfiles
