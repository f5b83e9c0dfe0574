#pragma once

#include <QImage>

// The black-on-white pictures of the song, stop and instrument buttons.
namespace artgen {

QImage songPicture();        // 80 x 80, a pair of beamed eighth notes
QImage stopPicture();        // 80 x 80, a bold X
QImage instrumentPicture();  // 56 x 56, one eighth note with its flag

}  // namespace artgen
