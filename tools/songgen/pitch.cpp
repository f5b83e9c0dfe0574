#include "tools/songgen/pitch.h"

#include <cctype>

namespace songgen {

std::optional<int> parseNoteName(std::string_view text)
{
    if (text.size() < 2)
        return std::nullopt;
    static constexpr int kSemitoneOf[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (letter < 'A' || letter > 'G')
        return std::nullopt;
    int semitone = kSemitoneOf[letter - 'A'];
    std::size_t i = 1;
    for (; i < text.size() && (text[i] == '#' || text[i] == 'b'); ++i)
        semitone += text[i] == '#' ? 1 : -1;
    if (i + 1 != text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return std::nullopt;
    const int octave = text[i] - '0';
    const int key = (octave + 1) * 12 + semitone;
    if (key < 0 || key > 127)
        return std::nullopt;
    return key;
}

std::optional<std::uint32_t> parseDuration(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::uint32_t base = 0;
    switch (text[0]) {
    case 'w': base = kTicksPerQuarter * 4; break;
    case 'h': base = kTicksPerQuarter * 2; break;
    case 'q': base = kTicksPerQuarter; break;
    case 'e': base = kTicksPerQuarter / 2; break;
    case 's': base = kTicksPerQuarter / 4; break;
    case 't': base = kTicksPerQuarter / 8; break;
    default: return std::nullopt;
    }
    std::uint32_t ticks = base;
    std::uint32_t addition = base;
    std::size_t i = 1;
    for (; i < text.size() && text[i] == '.'; ++i) {
        if (addition % 2 != 0)
            return std::nullopt;
        addition /= 2;
        ticks += addition;
    }
    if (i < text.size() && text[i] == '3') {
        if (ticks % 3 != 0)
            return std::nullopt;
        ticks = ticks / 3 * 2;
        ++i;
    }
    if (i != text.size())
        return std::nullopt;
    return ticks;
}

}  // namespace songgen
