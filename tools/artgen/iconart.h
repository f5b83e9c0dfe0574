#pragma once

#include <QByteArray>
#include <QImage>

// The program's icon: a treble clef and two beamed notes on a staff, blue on
// yellow, above a strip of piano keys.
namespace artgen {

// The icon drawn at `side` pixels (a multiple of 8), in at most sixteen
// colours up to 32 pixels and more shades of ink above. The 32-pixel one is
// the window icon.
QImage iconPicture(int side = 32);

// The same drawing as a scalable SVG document.
QByteArray iconSvg();

}  // namespace artgen
