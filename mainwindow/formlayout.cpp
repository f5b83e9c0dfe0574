#include "mainwindow/formlayout.h"

#include <array>
#include <string>
#include <vector>

namespace formlayout {
namespace {

// Everything but the keys, which follow from their rule.
const std::array kFixedControls = std::to_array<Control>({
    {.name = "Label1", .parent = "Form1", .kind = Kind::Label, .role = Role::Title, .left = 576, .top = 2, .width = 89, .height = 17, .caption = "Звонкушка", .fontPixels = 13, .bold = true, .italic = true},
    {.name = "Image1", .parent = "Form1", .kind = Kind::Image, .role = Role::BackgroundSample, .left = 440, .top = 0, .width = 25, .height = 25},
    {.name = "Button1", .parent = "Form1", .kind = Kind::PushButton, .role = Role::CloseButton, .left = 680, .top = 2, .width = 17, .height = 17, .caption = "Х", .bold = true},
    {.name = "Button2", .parent = "Form1", .kind = Kind::PushButton, .role = Role::HelpButton, .left = 664, .top = 2, .width = 17, .height = 17, .caption = "?", .bold = true},
    {.name = "Panel4", .parent = "Form1", .kind = Kind::Panel, .role = Role::MainPanel, .left = 0, .top = 24, .width = 697, .height = 345, .shadowColour = true},
    {.name = "Panel1", .parent = "Panel4", .kind = Kind::Panel, .role = Role::SongRow, .left = 8, .top = 8, .width = 681, .height = 97},
    {.name = "Panel2", .parent = "Panel4", .kind = Kind::Panel, .role = Role::InstrumentRow, .left = 8, .top = 112, .width = 681, .height = 73},
    {.name = "Panel3", .parent = "Panel4", .kind = Kind::Panel, .role = Role::Keyboard, .left = 8, .top = 192, .width = 681, .height = 145},
    {.name = "Panel5", .parent = "Form1", .kind = Kind::Panel, .role = Role::HelpPanel, .left = 96, .top = 48, .width = 449, .height = 305, .visible = false},
    {.name = "Label2", .parent = "Panel5", .kind = Kind::Label, .role = Role::HelpTitle, .left = 16, .top = 8, .width = 65, .height = 16, .caption = "Помощь", .fontPixels = 13, .bold = true, .italic = true},
    {.name = "Button3", .parent = "Panel5", .kind = Kind::PushButton, .role = Role::HelpCloseButton, .left = 424, .top = 8, .width = 17, .height = 17, .caption = "X", .bold = true},
    {.name = "Memo1", .parent = "Panel5", .kind = Kind::Memo, .role = Role::HelpText, .left = 8, .top = 32, .width = 433, .height = 265},
    {.name = "SpeedButton1", .parent = "Panel1", .kind = Kind::SpeedButton, .role = Role::SongButton, .left = 8, .top = 8, .width = 89, .height = 81, .tag = 1, .group = 2, .picture = ":/art/song.png"},
    {.name = "SpeedButton2", .parent = "Panel1", .kind = Kind::SpeedButton, .role = Role::SongButton, .left = 104, .top = 8, .width = 89, .height = 81, .tag = 2, .group = 2, .picture = ":/art/song.png"},
    {.name = "SpeedButton3", .parent = "Panel1", .kind = Kind::SpeedButton, .role = Role::SongButton, .left = 200, .top = 8, .width = 89, .height = 81, .tag = 3, .group = 2, .picture = ":/art/song.png"},
    {.name = "SpeedButton4", .parent = "Panel1", .kind = Kind::SpeedButton, .role = Role::SongButton, .left = 296, .top = 8, .width = 89, .height = 81, .tag = 4, .group = 2, .picture = ":/art/song.png"},
    {.name = "SpeedButton5", .parent = "Panel1", .kind = Kind::SpeedButton, .role = Role::SongButton, .left = 392, .top = 8, .width = 89, .height = 81, .tag = 5, .group = 2, .picture = ":/art/song.png"},
    {.name = "SpeedButton6", .parent = "Panel1", .kind = Kind::SpeedButton, .role = Role::SongButton, .left = 488, .top = 8, .width = 89, .height = 81, .tag = 6, .group = 2, .picture = ":/art/song.png"},
    {.name = "SpeedButton7", .parent = "Panel1", .kind = Kind::SpeedButton, .role = Role::StopButton, .left = 584, .top = 8, .width = 89, .height = 81, .tag = 7, .group = 2, .down = true, .picture = ":/art/stop.png"},
    {.name = "SpeedButton44", .parent = "Panel2", .kind = Kind::SpeedButton, .role = Role::InstrumentButton, .left = 8, .top = 8, .width = 49, .height = 57, .tag = 1, .group = 1, .down = true, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton45", .parent = "Panel2", .kind = Kind::SpeedButton, .role = Role::InstrumentButton, .left = 64, .top = 8, .width = 49, .height = 57, .tag = 2, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton46", .parent = "Panel2", .kind = Kind::SpeedButton, .role = Role::InstrumentButton, .left = 120, .top = 8, .width = 49, .height = 57, .tag = 3, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton47", .parent = "Panel2", .kind = Kind::SpeedButton, .role = Role::InstrumentButton, .left = 176, .top = 8, .width = 49, .height = 57, .tag = 4, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton48", .parent = "Panel2", .kind = Kind::SpeedButton, .role = Role::InstrumentButton, .left = 232, .top = 8, .width = 49, .height = 57, .tag = 5, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton49", .parent = "Panel2", .kind = Kind::SpeedButton, .role = Role::InstrumentButton, .left = 288, .top = 8, .width = 49, .height = 57, .tag = 6, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton50", .parent = "Panel2", .kind = Kind::SpeedButton, .role = Role::InstrumentButton, .left = 344, .top = 8, .width = 49, .height = 57, .tag = 7, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton51", .parent = "Panel2", .kind = Kind::SpeedButton, .role = Role::InstrumentButton, .left = 400, .top = 8, .width = 49, .height = 57, .tag = 8, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton52", .parent = "Panel2", .kind = Kind::SpeedButton, .role = Role::InstrumentButton, .left = 456, .top = 8, .width = 49, .height = 57, .tag = 9, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton53", .parent = "Panel2", .kind = Kind::SpeedButton, .role = Role::InstrumentButton, .left = 512, .top = 8, .width = 49, .height = 57, .tag = 10, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton54", .parent = "Panel2", .kind = Kind::SpeedButton, .role = Role::InstrumentButton, .left = 568, .top = 8, .width = 49, .height = 57, .tag = 11, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton55", .parent = "Panel2", .kind = Kind::SpeedButton, .role = Role::InstrumentButton, .left = 624, .top = 8, .width = 49, .height = 57, .tag = 12, .group = 1, .down = false, .picture = ":/art/instrument.png"},
});

int whiteKeysBefore(int tag)
{
    int n = 0;
    for (int t = 1; t < tag; ++t)
        n += isBlackKey(t) ? 0 : 1;
    return n;
}

// White keys are stored as SpeedButton8 onwards, black ones after them, each
// kind left to right: the order the keys were first laid out in.
const char* storedKeyName(int tag)
{
    static const std::array<std::string, kKeyCount> names = [] {
        std::array<std::string, kKeyCount> n;
        int white = 8;
        int black = white + whiteKeysBefore(kKeyCount + 1);
        for (int t = 1; t <= kKeyCount; ++t)
            n[t - 1] = "SpeedButton" + std::to_string(isBlackKey(t) ? black++ : white++);
        return n;
    }();
    return names[tag - 1].c_str();
}

}  // namespace

Control keyControl(int tag)
{
    const int whiteIndex = whiteKeysBefore(tag);
    const int join = kKeyboardLeft + kWhiteKeyStep * whiteIndex;
    Control key{.name = storedKeyName(tag), .parent = "Panel3", .kind = Kind::SpeedButton, .role = Role::Key,
                .left = 0, .top = kKeyTop, .width = 0, .height = 0, .tag = tag};
    if (isBlackKey(tag)) {
        key.left = join - kBlackKeyWidth / 2;
        key.width = kBlackKeyWidth;
        key.height = kBlackKeyHeight;
        key.picture = ":/art/blackkey.png";
    } else {
        key.left = join;
        key.width = tag == kKeyCount ? kLastWhiteKeyWidth : kWhiteKeyWidth;
        key.height = kWhiteKeyHeight;
        key.picture = ":/art/whitekey.png";
        if (tag == kKeyCount)
            key.margin = 0;
    }
    return key;
}

Placement placementFor(int width, int height)
{
    // Halves rounded down.
    return Placement{.closeLeft = width - 18,
                     .helpLeft = width - 34,
                     .titleLeft = width - 124,
                     .panelLeft = width / 2 - 350,
                     .panelTop = height / 2 - 172};
}

std::span<const Control> controls()
{
    static const std::vector<Control> all = [] {
        std::vector<Control> c(kFixedControls.begin(), kFixedControls.end());
        // Black keys after the white ones, so that they lie on top.
        for (bool black : {false, true}) {
            for (int tag = 1; tag <= kKeyCount; ++tag) {
                if (isBlackKey(tag) == black)
                    c.push_back(keyControl(tag));
            }
        }
        return c;
    }();
    return all;
}

}  // namespace formlayout
