#pragma once

#include <QImage>

// The program's icon.
namespace artgen {

// 32 x 32 in at most sixteen colours: a treble clef and two beamed notes on a
// staff, blue on yellow, above a strip of piano keys.
QImage iconPicture();

}  // namespace artgen
