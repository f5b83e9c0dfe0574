#pragma once

// The program's pictures, compiled in as Qt resources. Linking the `art`
// library is all it takes: its resources register themselves at start-up.
namespace art {

inline constexpr const char* kSong = ":/art/song.png";              // song buttons, 80 x 80
inline constexpr const char* kStop = ":/art/stop.png";              // stop button, 80 x 80
inline constexpr const char* kInstrument = ":/art/instrument.png";  // instrument buttons, 56 x 56
inline constexpr const char* kWhiteKey = ":/art/whitekey.png";      // white keys, 33 x 126
inline constexpr const char* kBlackKey = ":/art/blackkey.png";      // black keys, 17 x 81
inline constexpr const char* kIcon = ":/art/icon.png";              // window icon, 32 x 32

}  // namespace art
