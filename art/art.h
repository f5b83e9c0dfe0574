#pragma once

#include <QIcon>

#include <iterator>

// The program's pictures, compiled in as Qt resources. Linking the `art`
// library is all it takes: its resources register themselves at start-up.
namespace art {

inline constexpr const char* kSong = ":/art/song.png";              // song buttons, 80 x 80
inline constexpr const char* kStop = ":/art/stop.png";              // stop button, 80 x 80
inline constexpr const char* kInstrument = ":/art/instrument.png";  // instrument buttons, 56 x 56
inline constexpr const char* kWhiteKey = ":/art/whitekey.png";      // white keys, 33 x 126
inline constexpr const char* kBlackKey = ":/art/blackkey.png";      // black keys, 17 x 81
inline constexpr const char* kIcon = ":/art/icon.png";              // window icon, 32 x 32

// An instrument button's picture with --pictures, one for each family of
// eight General MIDI programs, 56 x 56 like kInstrument: the family of
// program P is kInstrumentFamilies[P / 8].
inline constexpr const char* kInstrumentFamilies[16] = {
    ":/art/family-piano.png",    ":/art/family-chromatic.png", ":/art/family-organ.png",
    ":/art/family-guitar.png",   ":/art/family-bass.png",      ":/art/family-strings.png",
    ":/art/family-ensemble.png", ":/art/family-brass.png",     ":/art/family-reed.png",
    ":/art/family-pipe.png",     ":/art/family-lead.png",      ":/art/family-pad.png",
    ":/art/family-effects.png",  ":/art/family-ethnic.png",    ":/art/family-percussive.png",
    ":/art/family-sfx.png",
};

// Each button picture is also drawn at these scales, for screens with that
// many pixels per point, beside it as "song@2x.png" and so on.
inline constexpr int kScales[] = {2, 3, 4};

// The window icon is also drawn at these sizes, as ":/art/icon-16.png" and
// so on; kIcon is its 32-pixel one.
inline constexpr int kIconSides[] = {16, 32, 48, 64, 128, 256};
inline constexpr int kLargestIconSide = std::end(kIconSides)[-1];

// All sizes of the window icon up to largestSide pixels, so a scaled desktop
// or a dock asking for a large one gets one drawn at that size, not an
// enlarged small one. Given an icon made here before, only the sizes it
// lacks are read and added.
QIcon windowIcon(int largestSide = kLargestIconSide, QIcon icon = QIcon());

}  // namespace art
