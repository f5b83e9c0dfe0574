#pragma once

#include <QImage>

// The piano key pictures: a flat body with a raised edge one point wide,
// each at `scale` times its size (the edge `scale` pixels wide).
namespace artgen {

QImage whiteKeyPicture(int scale = 1);  // 33 x 126, silver with white and grey edges
QImage blackKeyPicture(int scale = 1);  // 17 x 81, black with white and silver edges

}  // namespace artgen
