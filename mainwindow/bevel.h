#pragma once

#include <QBrush>
#include <QColor>

class QPainter;
class QRect;

// The classic raised and sunken look of buttons and panels.
namespace bevel {

inline const QColor kFace{192, 192, 192};
inline const QColor kHighlight{255, 255, 255};
inline const QColor kShadow{128, 128, 128};
inline const QColor kDarkShadow{0, 0, 0};

// One-pixel light edge top-left, dark edge bottom-right (reversed if sunken).
void drawPanel(QPainter& p, const QRect& r, bool sunken = false);
// A button's two-pixel frame: outer light/black, inner face/grey.
void drawButton(QPainter& p, const QRect& r, bool sunken);
// The face-and-highlight checker that marks a button that stays down.
const QBrush& checkerBrush();

}  // namespace bevel
