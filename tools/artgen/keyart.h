#pragma once

#include <QImage>

// The piano key pictures: a flat body with a one-pixel raised edge.
namespace artgen {

QImage whiteKeyPicture();  // 33 x 126, silver with white and grey edges
QImage blackKeyPicture();  // 17 x 81, black with white and silver edges

}  // namespace artgen
