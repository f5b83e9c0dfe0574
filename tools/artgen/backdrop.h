#pragma once

#include <QImage>

// The window's background tile for the demo data ("fon.bmp").
namespace artgen {

// 96 x 96, pale lavender scattered with small pastel stars and notes; it
// repeats without a visible seam when tiled from the top-left corner. At a
// scale above 1 the same tile is drawn with that many pixels per point.
QImage backgroundTile(int scale = 1);

}  // namespace artgen
