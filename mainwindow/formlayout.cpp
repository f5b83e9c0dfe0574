#include "formlayout.h"

#include <array>

namespace formlayout {
namespace {

// Keys: 21 white keys every 32 pixels with a one-pixel overlap, the last one
// narrower and drawn from its left edge; black keys over the joins. A key's
// Tag is its number from the left; its note is Tag + 40.
const std::array kControls = std::to_array<Control>({
    {.name = "Label1", .parent = "Form1", .kind = Kind::Label, .left = 576, .top = 2, .width = 89, .height = 17, .caption = "Звонкушка", .fontPixels = 13, .bold = true, .italic = true},
    {.name = "Image1", .parent = "Form1", .kind = Kind::Image, .left = 440, .top = 0, .width = 25, .height = 25},
    {.name = "Button1", .parent = "Form1", .kind = Kind::PushButton, .left = 680, .top = 2, .width = 17, .height = 17, .caption = "Х", .bold = true},
    {.name = "Button2", .parent = "Form1", .kind = Kind::PushButton, .left = 664, .top = 2, .width = 17, .height = 17, .caption = "?", .bold = true},
    {.name = "Panel4", .parent = "Form1", .kind = Kind::Panel, .left = 0, .top = 24, .width = 697, .height = 345, .shadowColour = true},
    {.name = "Panel1", .parent = "Panel4", .kind = Kind::Panel, .left = 8, .top = 8, .width = 681, .height = 97},
    {.name = "Panel2", .parent = "Panel4", .kind = Kind::Panel, .left = 8, .top = 112, .width = 681, .height = 73},
    {.name = "Panel3", .parent = "Panel4", .kind = Kind::Panel, .left = 8, .top = 192, .width = 681, .height = 145},
    {.name = "Panel5", .parent = "Form1", .kind = Kind::Panel, .left = 96, .top = 48, .width = 449, .height = 305, .visible = false},
    {.name = "Label2", .parent = "Panel5", .kind = Kind::Label, .left = 16, .top = 8, .width = 65, .height = 16, .caption = "Помощь", .fontPixels = 13, .bold = true, .italic = true},
    {.name = "Button3", .parent = "Panel5", .kind = Kind::PushButton, .left = 424, .top = 8, .width = 17, .height = 17, .caption = "X", .bold = true},
    {.name = "Memo1", .parent = "Panel5", .kind = Kind::Memo, .left = 8, .top = 32, .width = 433, .height = 265},
    {.name = "SpeedButton1", .parent = "Panel1", .kind = Kind::SpeedButton, .left = 8, .top = 8, .width = 89, .height = 81, .tag = 1, .group = 2, .picture = ":/art/song.png"},
    {.name = "SpeedButton2", .parent = "Panel1", .kind = Kind::SpeedButton, .left = 104, .top = 8, .width = 89, .height = 81, .tag = 2, .group = 2, .picture = ":/art/song.png"},
    {.name = "SpeedButton3", .parent = "Panel1", .kind = Kind::SpeedButton, .left = 200, .top = 8, .width = 89, .height = 81, .tag = 3, .group = 2, .picture = ":/art/song.png"},
    {.name = "SpeedButton4", .parent = "Panel1", .kind = Kind::SpeedButton, .left = 296, .top = 8, .width = 89, .height = 81, .tag = 4, .group = 2, .picture = ":/art/song.png"},
    {.name = "SpeedButton5", .parent = "Panel1", .kind = Kind::SpeedButton, .left = 392, .top = 8, .width = 89, .height = 81, .tag = 5, .group = 2, .picture = ":/art/song.png"},
    {.name = "SpeedButton6", .parent = "Panel1", .kind = Kind::SpeedButton, .left = 488, .top = 8, .width = 89, .height = 81, .tag = 6, .group = 2, .picture = ":/art/song.png"},
    {.name = "SpeedButton7", .parent = "Panel1", .kind = Kind::SpeedButton, .left = 584, .top = 8, .width = 89, .height = 81, .tag = 7, .group = 2, .down = true, .picture = ":/art/stop.png"},
    {.name = "SpeedButton44", .parent = "Panel2", .kind = Kind::SpeedButton, .left = 8, .top = 8, .width = 49, .height = 57, .tag = 1, .group = 1, .down = true, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton45", .parent = "Panel2", .kind = Kind::SpeedButton, .left = 64, .top = 8, .width = 49, .height = 57, .tag = 2, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton46", .parent = "Panel2", .kind = Kind::SpeedButton, .left = 120, .top = 8, .width = 49, .height = 57, .tag = 3, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton47", .parent = "Panel2", .kind = Kind::SpeedButton, .left = 176, .top = 8, .width = 49, .height = 57, .tag = 4, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton48", .parent = "Panel2", .kind = Kind::SpeedButton, .left = 232, .top = 8, .width = 49, .height = 57, .tag = 5, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton49", .parent = "Panel2", .kind = Kind::SpeedButton, .left = 288, .top = 8, .width = 49, .height = 57, .tag = 6, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton50", .parent = "Panel2", .kind = Kind::SpeedButton, .left = 344, .top = 8, .width = 49, .height = 57, .tag = 7, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton51", .parent = "Panel2", .kind = Kind::SpeedButton, .left = 400, .top = 8, .width = 49, .height = 57, .tag = 8, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton52", .parent = "Panel2", .kind = Kind::SpeedButton, .left = 456, .top = 8, .width = 49, .height = 57, .tag = 9, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton53", .parent = "Panel2", .kind = Kind::SpeedButton, .left = 512, .top = 8, .width = 49, .height = 57, .tag = 10, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton54", .parent = "Panel2", .kind = Kind::SpeedButton, .left = 568, .top = 8, .width = 49, .height = 57, .tag = 11, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton55", .parent = "Panel2", .kind = Kind::SpeedButton, .left = 624, .top = 8, .width = 49, .height = 57, .tag = 12, .group = 1, .down = false, .picture = ":/art/instrument.png"},
    {.name = "SpeedButton8", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 8, .top = 8, .width = 33, .height = 129, .tag = 1, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton9", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 40, .top = 8, .width = 33, .height = 129, .tag = 3, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton10", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 72, .top = 8, .width = 33, .height = 129, .tag = 5, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton11", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 104, .top = 8, .width = 33, .height = 129, .tag = 7, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton12", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 136, .top = 8, .width = 33, .height = 129, .tag = 8, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton13", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 168, .top = 8, .width = 33, .height = 129, .tag = 10, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton14", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 200, .top = 8, .width = 33, .height = 129, .tag = 12, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton15", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 232, .top = 8, .width = 33, .height = 129, .tag = 13, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton16", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 264, .top = 8, .width = 33, .height = 129, .tag = 15, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton17", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 296, .top = 8, .width = 33, .height = 129, .tag = 17, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton18", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 328, .top = 8, .width = 33, .height = 129, .tag = 19, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton19", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 360, .top = 8, .width = 33, .height = 129, .tag = 20, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton20", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 392, .top = 8, .width = 33, .height = 129, .tag = 22, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton21", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 424, .top = 8, .width = 33, .height = 129, .tag = 24, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton22", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 456, .top = 8, .width = 33, .height = 129, .tag = 25, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton23", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 488, .top = 8, .width = 33, .height = 129, .tag = 27, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton24", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 520, .top = 8, .width = 33, .height = 129, .tag = 29, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton25", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 552, .top = 8, .width = 33, .height = 129, .tag = 31, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton26", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 584, .top = 8, .width = 33, .height = 129, .tag = 32, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton27", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 616, .top = 8, .width = 33, .height = 129, .tag = 34, .picture = ":/art/whitekey.png"},
    {.name = "SpeedButton28", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 648, .top = 8, .width = 25, .height = 129, .tag = 36, .picture = ":/art/whitekey.png", .margin = 0},
    {.name = "SpeedButton29", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 32, .top = 8, .width = 17, .height = 81, .tag = 2, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton30", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 64, .top = 8, .width = 17, .height = 81, .tag = 4, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton31", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 96, .top = 8, .width = 17, .height = 81, .tag = 6, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton32", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 160, .top = 8, .width = 17, .height = 81, .tag = 9, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton33", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 192, .top = 8, .width = 17, .height = 81, .tag = 11, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton34", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 256, .top = 8, .width = 17, .height = 81, .tag = 14, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton35", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 288, .top = 8, .width = 17, .height = 81, .tag = 16, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton36", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 320, .top = 8, .width = 17, .height = 81, .tag = 18, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton37", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 384, .top = 8, .width = 17, .height = 81, .tag = 21, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton38", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 416, .top = 8, .width = 17, .height = 81, .tag = 23, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton39", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 480, .top = 8, .width = 17, .height = 81, .tag = 26, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton40", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 512, .top = 8, .width = 17, .height = 81, .tag = 28, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton41", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 544, .top = 8, .width = 17, .height = 81, .tag = 30, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton42", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 608, .top = 8, .width = 17, .height = 81, .tag = 33, .picture = ":/art/blackkey.png"},
    {.name = "SpeedButton43", .parent = "Panel3", .kind = Kind::SpeedButton, .left = 640, .top = 8, .width = 17, .height = 81, .tag = 35, .picture = ":/art/blackkey.png"},
});

}  // namespace

std::span<const Control> controls()
{
    return kControls;
}

}  // namespace formlayout
