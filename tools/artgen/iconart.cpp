#include "tools/artgen/iconart.h"

#include "tools/artgen/raster.h"
#include "tools/artgen/shapes.h"

#include <QRect>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace artgen {

namespace {

// The drawing is laid out in the units of the 32-pixel icon; every size is
// drawn anew from it at its own size, with the parts that must stay crisp
// (staff lines, stems, keys) put on whole pixels of that size.
constexpr int kBaseSide = 32;
constexpr double kLineGap = 3.0;   // units between staff lines
constexpr int kBottomLineTop = 18; // unit row of the lowest line's top edge
constexpr int kKeysTop = 24;       // unit row where the key strip begins
constexpr int kKeyWidth = 4;       // units per white key, its grey gap included

const QRgb kPaper = qRgb(255, 226, 72);
const QRgb kInk = qRgb(24, 64, 200);

// The palette holds paper, the in-between shades and ink, then these.
enum KeyColour { White, Black, Grey };

// The colour `part` of `whole` of the way from a to b.
QRgb mix(QRgb a, QRgb b, int part, int whole)
{
    const auto channel = [=](int x, int y) { return (x * (whole - part) + y * part) / whole; };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

class Layout {
public:
    explicit Layout(int side) : side_(side), scale_(static_cast<double>(side) / kBaseSide) {}

    int side() const { return side_; }
    double px(double units) const { return units * scale_; }
    int snapped(double units) const { return static_cast<int>(std::lround(units * scale_)); }
    // A stroke that is one unit wide stays at least one pixel wide.
    int thickness(double units) const { return std::max(1, snapped(units)); }
    double lineGap() const { return px(kLineGap); }
    int lineTop(int line) const { return snapped(kBottomLineTop - line * kLineGap); }

    // A point given in staff spaces from the lowest line (x to the right, y up).
    QPointF onStaff(double x, double y) const
    {
        const double bottomLine = lineTop(0) + thickness(1) / 2.0;
        return {px(2.0) + x * lineGap(), bottomLine - y * lineGap()};
    }

    // A rectangle given in units, with its edges on whole pixels.
    QRect pixels(double left, double top, double right, double bottom) const
    {
        const int l = snapped(left);
        const int t = snapped(top);
        return QRect(l, t, std::max(1, snapped(right) - l), std::max(1, snapped(bottom) - t));
    }

private:
    int side_;
    double scale_;
};

QPainterPath staffLines(const Layout& at)
{
    QPainterPath lines;
    const int inset = at.snapped(1);
    for (int i = 0; i < 5; ++i)
        lines.addRect(QRectF(inset, at.lineTop(i), at.side() - 2 * inset, at.thickness(1)));
    return lines;
}

// The head moved sideways so that the stem fills whole pixel columns
// instead of smearing over half-shaded ones.
NoteHead withStemOnPixel(NoteHead head)
{
    const double right = headRightmost(head).x();
    head.centre.rx() += std::round(right) - right;
    return head;
}

QPainterPath beamedPair(const Layout& at)
{
    const NoteHead first = withStemOnPixel({at.onStaff(4.7, 1.5), at.px(2.45), at.px(1.75), 22});
    const NoteHead second = withStemOnPixel({at.onStaff(7.5, 2.5), at.px(2.45), at.px(1.75), 22});
    const double stem = at.thickness(1);
    const double firstTop = at.px(5.0);
    const double secondTop = at.px(3.0);
    QPainterPath notes;
    notes.addPath(headPath(first));
    notes.addPath(headPath(second));
    notes.addPath(upStem(first, stem, firstTop));
    notes.addPath(upStem(second, stem, secondTop));
    notes.addPath(
        beam({headRightmost(first).x() - stem, firstTop}, {headRightmost(second).x(), secondTop}, at.px(2.0)));
    return notes;
}

// The clef and the notes, as one outline without overlaps.
QPainterPath notation(const Layout& at)
{
    QPainterPath marks = trebleClef(at.onStaff(0, 0), at.lineGap());
    marks.addPath(beamedPair(at));
    marks.setFillRule(Qt::WindingFill);
    return marks.simplified();
}

struct KeyPart {
    QRect area;
    KeyColour colour;
};

// White keys with grey gaps under a dark rim, and black keys over the gaps
// in the octave's pattern: two, then three. Later parts cover earlier ones.
std::vector<KeyPart> keyStrip(const Layout& at)
{
    const int rimBottom = at.snapped(kKeysTop) + at.thickness(1);
    std::vector<KeyPart> parts;
    parts.push_back({QRect(0, at.snapped(kKeysTop), at.side(), at.thickness(1)), Black});
    parts.push_back({QRect(0, rimBottom, at.side(), at.side() - rimBottom), White});
    const int keys = kBaseSide / kKeyWidth;
    for (int k = 0; k < keys; ++k) {
        const int right = at.snapped((k + 1) * kKeyWidth);
        const int gap = at.thickness(1);
        parts.push_back({QRect(right - gap, rimBottom, gap, at.side() - rimBottom), Grey});
    }
    constexpr int gapsWithBlackKey[] = {0, 1, 3, 4, 5};
    constexpr double blackDepth = 5;
    for (int gap : gapsWithBlackKey) {
        const double centre = gap * kKeyWidth + kKeyWidth - 0.5;
        QRect area = at.pixels(centre - 1.5, 0, centre + 1.5, 0);
        area.setTop(rimBottom);
        area.setHeight(std::max(1, at.snapped(kKeysTop + 1 + blackDepth) - rimBottom));
        parts.push_back({area, Black});
    }
    return parts;
}

QRgb keyRgb(KeyColour c)
{
    switch (c) {
    case White:
        return qRgb(255, 255, 255);
    case Black:
        return qRgb(0, 0, 0);
    case Grey:
        return qRgb(128, 128, 128);
    }
    return qRgb(0, 0, 0);
}

// The staff is printed in a half shade so the clef and the notes, in full
// ink, stay readable where they cross its lines.
constexpr double kStaffStrength = 0.5;

// Ink shades from paper (0) to ink: few on the small icons so the clef's
// curves stay smooth without a blur, more on the large ones.
int inkShades(int side)
{
    return side <= kBaseSide ? 4 : 32;
}

QString number(double v)
{
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

QString svgPathData(const QPainterPath& path)
{
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            d += QStringLiteral("M%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::LineToElement:
            d += QStringLiteral("L%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::CurveToElement:
            d += QStringLiteral("C%1 %2").arg(number(e.x), number(e.y));
            break;
        case QPainterPath::CurveToDataElement:
            d += QStringLiteral(" %1 %2").arg(number(e.x), number(e.y));
            break;
        }
    }
    return d;
}

QString svgColour(QRgb c)
{
    return QStringLiteral("#%1").arg(c & 0xffffff, 6, 16, QLatin1Char('0'));
}

}  // namespace

QImage iconPicture(int side)
{
    const Layout at(side);
    const int shades = inkShades(side);
    QList<QRgb> colours;
    for (int i = 0; i <= shades; ++i)
        colours.append(mix(kPaper, kInk, i, shades));
    const auto firstKeyColour = static_cast<uint>(colours.size());
    for (KeyColour c : {White, Black, Grey})
        colours.append(keyRgb(c));
    QImage img(side, side, QImage::Format_Indexed8);
    img.setColorTable(colours);

    const auto lines = coverage(staffLines(at), img.size());
    const auto marks = coverage(notation(at), img.size());
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const auto i = static_cast<std::size_t>(y * side + x);
            const double c = std::max(kStaffStrength * lines[i], marks[i]);
            img.setPixel(x, y, static_cast<uint>(std::clamp(std::lround(c * shades), 0L, long{shades})));
        }
    }
    for (const KeyPart& part : keyStrip(at)) {
        const QRect area = part.area.intersected(img.rect());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                img.setPixel(x, y, firstKeyColour + static_cast<uint>(part.colour));
    }
    return img;
}

QByteArray iconSvg()
{
    // Laid out at the largest size, where the outlines the drawing is
    // simplified to have the most points, so curves stay round when scaled.
    constexpr int kSvgSide = 256;
    const Layout at(kSvgSide);
    const QString side = QString::number(kSvgSide);
    QString svg;
    svg += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    svg += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
               .arg(side);
    svg += QStringLiteral("<rect width=\"%1\" height=\"%1\" fill=\"%2\"/>\n").arg(side, svgColour(kPaper));
    svg += QStringLiteral("<path fill=\"%1\" d=\"%2\"/>\n")
               .arg(svgColour(mix(kPaper, kInk, 1, 2)), svgPathData(staffLines(at)));
    const QPainterPath marks = notation(at);
    svg += QStringLiteral("<path fill=\"%1\" fill-rule=\"%2\" d=\"%3\"/>\n")
               .arg(svgColour(kInk), marks.fillRule() == Qt::OddEvenFill ? QStringLiteral("evenodd")
                                                                         : QStringLiteral("nonzero"),
                    svgPathData(marks));
    for (const KeyPart& part : keyStrip(at)) {
        const QRect& r = part.area;
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height())
                   .arg(svgColour(keyRgb(part.colour)));
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

}  // namespace artgen
