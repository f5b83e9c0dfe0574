#pragma once

#include "mainwindow/look.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace keyface {

// Whether MIDI note `note` is a black key.
bool isBlack(int note);

// The name a key shows for `note`, in the application's language (through
// the translations, context "KeyNames"); empty for a black key, which is
// left blank as teachers leave it, and for KeyNames::None.
QString noteName(int note, KeyNames names);

// The key's face in the seven-colour scheme of children's lessons, by the
// note's degree from До: red, orange, yellow, green, light blue, blue,
// violet. Soft on a white key, so that a black name reads on every one; a
// black key takes the darker shade of the white key below it.
QColor noteColour(int note);

// WCAG 2.1 relative luminance (0 black to 1 white) and the contrast ratio
// of two colours (1 to 21), the figures success criterion 1.4.11 asks 3:1 of.
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& a, const QColor& b);

// The ink of a key's marks and name on a face of `face`: black or white,
// whichever stands out more from it.
QColor inkOn(const QColor& face);

// Where a lit key shows the mark that tells its state without its colour,
// in the key's own points, for a key of `key` points:
// - a song's light (and the magic lesson's step): a round dot below the
//   black keys, clear of the name;
// - the lesson's key to press: a frame along the key's edges.
// Both keep off the key's middle, where the light's colour shows.
QRectF songDot(const QSizeF& key, bool blackKey);
QRectF pressFrame(const QSizeF& key, bool blackKey);
// The frame's width in points.
qreal pressFrameWidth(bool blackKey);
// The box a white key's name is drawn in.
QRectF nameBox(const QSizeF& key);

}  // namespace keyface
