#pragma once

#include <span>

// The stored layout of the main window: every control with its parent,
// geometry and settings, in creation order (later siblings lie on top).
namespace formlayout {

enum class Kind { Label, Image, PushButton, Panel, SpeedButton, Memo };

struct Control {
    const char* name;
    const char* parent;  // "Form1" for the window itself
    Kind kind;
    int left, top, width, height;
    int tag = 0;
    int group = 0;
    bool down = false;
    const char* picture = nullptr;  // resource path of the button's picture
    const char* caption = nullptr;  // UTF-8
    int fontPixels = 0;             // 0: the window's font
    bool bold = false;
    bool italic = false;
    int margin = -1;                // -1: picture centred
    bool visible = true;
    bool shadowColour = false;      // panel drawn in the button-shadow colour
};

std::span<const Control> controls();

inline constexpr const char* kFormCaption = "Звонкуша";
inline constexpr int kFormFontPixels = 11;
// The face Debian ships with Cyrillic closest to the classic sans serif.
inline constexpr const char* kFontFamily = "DejaVu Sans";

}  // namespace formlayout
