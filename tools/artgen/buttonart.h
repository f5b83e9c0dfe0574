#pragma once

#include <QImage>

// The black-on-white pictures of the song, stop and instrument buttons, each
// at `scale` times its size for screens with that many pixels per point.
namespace artgen {

QImage songPicture(int scale = 1);        // 80 x 80, a pair of beamed eighth notes
QImage stopPicture(int scale = 1);        // 80 x 80, a bold X
QImage instrumentPicture(int scale = 1);  // 56 x 56, one eighth note with its flag

}  // namespace artgen
