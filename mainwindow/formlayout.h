#pragma once

#include <span>

// The stored layout of the main window: every control with its parent,
// geometry and settings, in creation order (later siblings lie on top).
namespace formlayout {

enum class Kind { Label, Image, PushButton, Panel, SpeedButton, Memo };

// What a control is for; the window takes its controls by role, not by name.
enum class Role {
    Title,             // the program's name at the top right
    BackgroundSample,  // a corner of the background picture
    CloseButton,       // "Х": ends the program
    HelpButton,        // "?": shows the help panel
    MainPanel,         // holds the three rows below, centred on the screen
    SongRow,
    InstrumentRow,
    Keyboard,          // the panel of the 36 keys
    HelpPanel,
    HelpTitle,
    HelpCloseButton,   // "X" on the help panel
    HelpText,
    SongButton,        // six, Tag 1-6 names the song file
    StopButton,
    InstrumentButton,  // twelve, Tag is the MIDI program
    Key,               // thirty-six, Tag 1-36 from the left, note Tag + 40
};

struct Control {
    const char* name;
    const char* parent;  // "Form1" for the window itself
    Kind kind;
    Role role;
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

// The keyboard, from its rule: 36 keys from F2 (Tag 1, MIDI note 41) up.
// White keys stand every 32 pixels, 33 wide so that neighbours share their
// border; the last one is 25 wide and draws its picture from its left edge.
// Black keys are 17 wide, centred over the join of the two white keys they
// stand between, and lie on top of them.
inline constexpr int kKeyCount = 36;
inline constexpr int kKeyNoteOffset = 40;
inline constexpr int kKeyTop = 8;
inline constexpr int kKeyboardLeft = 8;
inline constexpr int kWhiteKeyStep = 32;
inline constexpr int kWhiteKeyWidth = 33;
inline constexpr int kLastWhiteKeyWidth = 25;
inline constexpr int kWhiteKeyHeight = 129;
inline constexpr int kBlackKeyWidth = 17;
inline constexpr int kBlackKeyHeight = 81;

constexpr bool isBlackKey(int tag)
{
    switch ((tag + kKeyNoteOffset) % 12) {
    case 1: case 3: case 6: case 8: case 10: return true;
    default: return false;
    }
}

// The stored layout for key `tag` (1-36).
Control keyControl(int tag);

// Where the close button, the help button, the title and the main panel go
// on a screen of `width` x `height`: the top-right controls against its
// right edge, the main panel in its middle. The same rule at start and
// whenever the screen changes size.
struct Placement {
    int closeLeft = 0;
    int helpLeft = 0;
    int titleLeft = 0;
    int panelLeft = 0;
    int panelTop = 0;
    friend bool operator==(const Placement&, const Placement&) = default;
};
Placement placementFor(int width, int height);

inline constexpr const char* kFormCaption = "Звонкуша";
inline constexpr int kFormFontPixels = 11;
// The face Debian ships with Cyrillic closest to the classic sans serif.
inline constexpr const char* kFontFamily = "DejaVu Sans";

}  // namespace formlayout
