#include "tools/artgen/buttonart.h"

#include "tools/artgen/raster.h"
#include "tools/artgen/shapes.h"

#include <QTransform>

namespace artgen {

namespace {

// The whole drawing is moved so that its outline's box sits in the middle:
// the program centres the picture on the button, so the ink must be centred
// inside the picture too. A larger scale enlarges the placed outline, not the
// pixels, so every size is decided from the shape itself.
QImage centred(QPainterPath shape, QSize size, int scale)
{
    shape.setFillRule(Qt::WindingFill);
    const QPainterPath simple = shape.simplified();
    const QPointF middle(size.width() / 2.0, size.height() / 2.0);
    const QPainterPath placed = simple.translated(middle - simple.boundingRect().center());
    return twoColour(QTransform::fromScale(scale, scale).map(placed), size * scale);
}

}  // namespace

QImage songPicture(int scale)
{
    const NoteHead low{{0, 0}, 10.5, 7.5, 22};
    const NoteHead high{{34, -7}, 10.5, 7.5, 22};
    constexpr double stemWidth = 4.5;
    constexpr double beamThickness = 9.5;
    // The beam rises less steeply than the heads do, as engravers set it.
    const double lowTop = -49;
    const double highTop = -53;
    const QPointF lowFoot = headRightmost(low);
    const QPointF highFoot = headRightmost(high);

    QPainterPath shape;
    shape.addPath(headPath(low));
    shape.addPath(headPath(high));
    shape.addPath(upStem(low, stemWidth, lowTop + 1));
    shape.addPath(upStem(high, stemWidth, highTop + 1));
    shape.addPath(beam({lowFoot.x() - stemWidth, lowTop}, {highFoot.x(), highTop}, beamThickness));
    return centred(shape, {80, 80}, scale);
}

QImage stopPicture(int scale)
{
    // Two bold strokes cut square at top and bottom, like the letter in a
    // heavy sans-serif type rather than a pair of crossed lines.
    constexpr double left = 13;
    constexpr double right = 67;
    constexpr double top = 11;
    constexpr double bottom = 69;
    constexpr double stroke = 16;
    QPainterPath shape;
    shape.addPolygon(QPolygonF({{left, top}, {left + stroke, top}, {right, bottom}, {right - stroke, bottom}}));
    shape.addPolygon(QPolygonF({{right - stroke, top}, {right, top}, {left + stroke, bottom}, {left, bottom}}));
    return centred(shape, {80, 80}, scale);
}

QImage instrumentPicture(int scale)
{
    const NoteHead head{{0, 0}, 8.2, 5.9, 22};
    constexpr double stemWidth = 3.5;
    constexpr double stemTop = -36;
    const QPointF foot = headRightmost(head);
    const QPointF top(foot.x(), stemTop);

    // The flag leaves the stem's top, swells to the right and tapers into a
    // tip that curls back towards the stem.
    QPainterPath flag(top - QPointF(stemWidth, 0));
    flag.lineTo(top);
    flag.cubicTo(top + QPointF(1.5, 7), top + QPointF(12, 10), top + QPointF(12, 19));
    flag.cubicTo(top + QPointF(12, 23), top + QPointF(10.5, 27), top + QPointF(8, 30));
    flag.cubicTo(top + QPointF(8.5, 25), top + QPointF(8, 18.5), top + QPointF(0, 14));
    flag.lineTo(top + QPointF(-stemWidth, 14));
    flag.closeSubpath();

    QPainterPath shape;
    shape.addPath(headPath(head));
    shape.addPath(upStem(head, stemWidth, stemTop));
    shape.addPath(flag);
    return centred(shape, {56, 56}, scale);
}

}  // namespace artgen
