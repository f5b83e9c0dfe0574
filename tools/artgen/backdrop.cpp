#include "tools/artgen/backdrop.h"

#include "tools/artgen/shapes.h"

#include <QPainter>

namespace artgen {

namespace {

constexpr int kSide = 96;

enum class Motif { Star, Note };

struct Placed {
    Motif motif;
    QPointF at;
    double size;
    QRgb colour;
};

QPainterPath smallNote(QPointF at, double size)
{
    const NoteHead head{at, 0.32 * size, 0.23 * size, 22};
    const double width = 0.14 * size;
    const double top = at.y() - 1.25 * size;
    const QPointF stemTop(headRightmost(head).x(), top);
    QPainterPath flag(stemTop);
    flag.cubicTo(stemTop + QPointF(0.1, 0.3) * size, stemTop + QPointF(0.5, 0.35) * size,
                 stemTop + QPointF(0.42, 0.85) * size);
    flag.cubicTo(stemTop + QPointF(0.38, 0.55) * size, stemTop + QPointF(0.2, 0.5) * size,
                 stemTop + QPointF(0, 0.45) * size);
    flag.closeSubpath();
    QPainterPath note = headPath(head);
    note.addPath(upStem(head, width, top));
    note.addPath(flag);
    note.setFillRule(Qt::WindingFill);
    return note;
}

QPainterPath outline(const Placed& p)
{
    return p.motif == Motif::Star ? star(p.at, p.size, 0.45 * p.size, 5) : smallNote(p.at, p.size);
}

}  // namespace

QImage backgroundTile(int scale)
{
    const QRgb paper = qRgb(243, 239, 250);
    const QRgb pink = qRgb(249, 220, 232);
    const QRgb butter = qRgb(250, 236, 196);
    const QRgb sky = qRgb(212, 228, 250);
    const QRgb lilac = qRgb(220, 210, 242);
    const QRgb mint = qRgb(206, 236, 222);
    // A loose three-by-three grid, nudged by hand so no row or column lines up;
    // some motifs sit across the tile's edge on purpose, drawn on both sides.
    const Placed motifs[] = {
        {Motif::Star, {14, 12}, 5.5, butter}, {Motif::Note, {50, 22}, 11, lilac}, {Motif::Star, {82, 2}, 4.5, pink},
        {Motif::Note, {20, 56}, 10, mint},    {Motif::Star, {58, 46}, 4, sky},    {Motif::Star, {93, 44}, 6, butter},
        {Motif::Star, {6, 84}, 4.5, sky},     {Motif::Star, {40, 80}, 6, pink},   {Motif::Note, {78, 90}, 10, lilac},
    };
    QImage img(kSide * scale, kSide * scale, QImage::Format_RGB32);
    img.fill(paper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The motifs are placed in the units of the 96-pixel tile; a larger tile
    // draws the same outlines finer.
    if (scale != 1)
        p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    for (const Placed& m : motifs) {
        const QPainterPath shape = outline(m);
        for (int dy = -kSide; dy <= kSide; dy += kSide)
            for (int dx = -kSide; dx <= kSide; dx += kSide)
                p.fillPath(shape.translated(dx, dy), QColor(m.colour));
    }
    p.end();
    return img.convertToFormat(QImage::Format_RGB888);
}

}  // namespace artgen
