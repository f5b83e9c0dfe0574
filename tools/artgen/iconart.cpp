#include "tools/artgen/iconart.h"

#include "tools/artgen/raster.h"
#include "tools/artgen/shapes.h"

#include <algorithm>
#include <cmath>

namespace artgen {

namespace {

constexpr int kSide = 32;
constexpr double kLineGap = 3.0;      // pixels between staff lines
constexpr double kBottomLine = 18.5;  // pixel row (centre) of the lowest line
constexpr int kKeysTop = 24;          // first row of the key strip

// Blue ink over yellow paper, with three in-between shades so the clef's
// curves stay smooth at this size.
constexpr int kInkShades = 4;
// Palette order: paper, the in-between shades, ink, then the colours of the keys.
enum Colour : uint { Paper = 0, Ink = kInkShades, White, Black, Grey };

QList<QRgb> palette()
{
    const QRgb paper = qRgb(255, 226, 72);
    const QRgb ink = qRgb(24, 64, 200);
    QList<QRgb> colours;
    for (int i = 0; i <= kInkShades; ++i) {
        const auto mix = [i](int a, int b) { return (a * (kInkShades - i) + b * i) / kInkShades; };
        colours.append(qRgb(mix(qRed(paper), qRed(ink)), mix(qGreen(paper), qGreen(ink)),
                            mix(qBlue(paper), qBlue(ink))));
    }
    colours.append({qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(128, 128, 128)});
    return colours;
}

// A point given in staff spaces from the lowest line (x to the right, y up).
QPointF onStaff(double x, double y)
{
    return {2.0 + x * kLineGap, kBottomLine - y * kLineGap};
}

QPainterPath staffLines()
{
    QPainterPath lines;
    for (int i = 0; i < 5; ++i)
        lines.addRect(QRectF(1, std::floor(kBottomLine) - i * kLineGap, kSide - 2, 1));
    return lines;
}

// The head moved sideways so that a one-pixel stem fills a whole column
// instead of smearing over two half-shaded ones.
NoteHead withStemOnPixel(NoteHead head)
{
    const double right = headRightmost(head).x();
    head.centre.rx() += std::round(right) - right;
    return head;
}

QPainterPath beamedPair()
{
    const NoteHead first = withStemOnPixel({onStaff(4.7, 1.5), 2.45, 1.75, 22});
    const NoteHead second = withStemOnPixel({onStaff(7.5, 2.5), 2.45, 1.75, 22});
    constexpr double stem = 1.0;
    const double firstTop = 5.0;
    const double secondTop = 3.0;
    QPainterPath notes;
    notes.addPath(headPath(first));
    notes.addPath(headPath(second));
    notes.addPath(upStem(first, stem, firstTop));
    notes.addPath(upStem(second, stem, secondTop));
    notes.addPath(beam({headRightmost(first).x() - stem, firstTop}, {headRightmost(second).x(), secondTop}, 2.0));
    return notes;
}

void drawKeys(QImage& img)
{
    // White keys four pixels apart with grey gaps, a dark rim along the top,
    // and black keys over the gaps in the octave's pattern: two, then three.
    constexpr int keyWidth = 4;
    constexpr int blackDepth = 5;
    for (int x = 0; x < kSide; ++x)
        img.setPixel(x, kKeysTop, Black);
    for (int y = kKeysTop + 1; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            img.setPixel(x, y, x % keyWidth == keyWidth - 1 ? Grey : White);
    const int gapsWithBlackKey[] = {0, 1, 3, 4, 5};
    for (int gap : gapsWithBlackKey) {
        const int centre = gap * keyWidth + keyWidth - 1;
        for (int y = kKeysTop + 1; y <= kKeysTop + blackDepth; ++y)
            for (int x = centre - 1; x <= centre + 1; ++x)
                img.setPixel(x, y, Black);
    }
}

}  // namespace

QImage iconPicture()
{
    QImage img(kSide, kSide, QImage::Format_Indexed8);
    img.setColorTable(palette());
    // The staff is printed in a half shade so the clef and the notes, in full
    // ink, stay readable where they cross its lines.
    constexpr double staffStrength = 0.5;
    QPainterPath marks = trebleClef(onStaff(0, 0), kLineGap);
    marks.addPath(beamedPair());
    marks.setFillRule(Qt::WindingFill);
    const auto lines = coverage(staffLines(), img.size());
    const auto notation = coverage(marks.simplified(), img.size());
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const auto i = static_cast<std::size_t>(y * kSide + x);
            const double c = std::max(staffStrength * lines[i], notation[i]);
            img.setPixel(x, y, static_cast<uint>(std::clamp(std::lround(c * kInkShades), 0L, long{kInkShades})));
        }
    }
    drawKeys(img);
    return img;
}

}  // namespace artgen
