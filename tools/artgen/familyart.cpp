#include "tools/artgen/familyart.h"

#include "tools/artgen/raster.h"
#include "tools/artgen/shapes.h"

#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace artgen {

namespace {

constexpr const char* kStems[kFamilyCount] = {
    "family-piano",    "family-chromatic", "family-organ",    "family-guitar",
    "family-bass",     "family-strings",   "family-ensemble", "family-brass",
    "family-reed",     "family-pipe",      "family-lead",     "family-pad",
    "family-effects",  "family-ethnic",    "family-percussive", "family-sfx",
};

QPainterPath rect(double x, double y, double w, double h, double round = 0)
{
    QPainterPath p;
    if (round > 0)
        p.addRoundedRect(QRectF(x, y, w, h), round, round);
    else
        p.addRect(QRectF(x, y, w, h));
    return p;
}

QPainterPath oval(QPointF centre, double rx, double ry)
{
    QPainterPath p;
    p.addEllipse(centre, rx, ry);
    return p;
}

QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath p;
    p.addPolygon(QPolygonF(points));
    p.closeSubpath();
    return p;
}

// A line of even width, round at its ends.
QPainterPath stroke(const QPainterPath& line, double width)
{
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::RoundCap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(line);
}

QPainterPath line(QPointF from, QPointF to, double width)
{
    QPainterPath l(from);
    l.lineTo(to);
    return stroke(l, width);
}

QPainterPath rotated(const QPainterPath& p, double degrees, QPointF about = {28, 28})
{
    QTransform t;
    t.translate(about.x(), about.y());
    t.rotate(degrees);
    t.translate(-about.x(), -about.y());
    return t.map(p);
}

// The outline of a violin's family, upright, its body's middle at `c`.
QPainterPath fiddleBody(QPointF c, double s)
{
    QPainterPath body = oval(c + QPointF(0, -7 * s), 7.5 * s, 7 * s).united(oval(c + QPointF(0, 7 * s), 9.5 * s, 8.5 * s));
    body = body.united(rect(c.x() - 5.5 * s, c.y() - 4 * s, 11 * s, 8 * s));
    // The waist cut in on both sides.
    body = body.subtracted(oval(c + QPointF(-8.5 * s, 0.5 * s), 3 * s, 3.2 * s));
    body = body.subtracted(oval(c + QPointF(8.5 * s, 0.5 * s), 3 * s, 3.2 * s));
    for (double side : {-1.0, 1.0})
        body = body.subtracted(oval(c + QPointF(side * 4 * s, 2 * s), 0.9 * s, 3.6 * s));
    return body;
}

QPainterPath piano()
{
    // An upright piano: its case, the keyboard let into it, and its legs.
    QPainterPath p = rect(5, 8, 46, 30, 2);
    p = p.subtracted(rect(8, 24, 40, 11));
    for (int i = 0; i < 7; ++i)
        p = p.united(rect(8 + i * 40.0 / 7 - 0.6, 24, 1.3, 11));
    for (double x : {12.5, 18.2, 29.6, 35.3, 41.0})
        p = p.united(rect(x - 1.6, 24, 3.4, 6.5));
    p = p.united(rect(8, 38, 4, 10)).united(rect(44, 38, 4, 10));
    p = p.united(rect(3, 8, 50, 3, 1));
    return p;
}

QPainterPath chromatic()
{
    // A xylophone: bars getting shorter up the scale, a nail through each,
    // and a mallet across.
    QPainterPath p;
    for (int i = 0; i < 6; ++i) {
        const double x = 5 + i * 7.5;
        const double top = 16 + i * 2.2;
        const double bottom = 50 - i * 2.2;
        QPainterPath bar = rect(x, top, 6, bottom - top, 1.2);
        bar = bar.subtracted(oval({x + 3, top + 3.5}, 1.3, 1.3)).subtracted(oval({x + 3, bottom - 3.5}, 1.3, 1.3));
        p = p.united(bar);
    }
    p = p.united(line({14, 11}, {44, 4}, 2.2)).united(oval({12, 11.5}, 4, 4));
    return p;
}

QPainterPath organ()
{
    // Organ pipes, the tallest in the middle, each with its mouth, on a chest.
    QPainterPath p = rect(3, 42, 50, 9, 1);
    const double heights[7] = {18, 25, 32, 38, 32, 25, 18};
    for (int i = 0; i < 7; ++i) {
        const double x = 4.5 + i * 6.8;
        QPainterPath pipe = rect(x, 42 - heights[i], 5.2, heights[i] + 1);
        pipe = pipe.subtracted(polygon({{x + 1.2, 37}, {x + 4, 37}, {x + 2.6, 34}}));
        p = p.united(pipe);
    }
    return p.subtracted(rect(3, 41.2, 50, 0.9));
}

QPainterPath guitar()
{
    // A guitar, body and neck, leant to the right as a child holds it.
    QPainterPath p = oval({28, 38}, 11, 10).united(oval({28, 24}, 8.5, 8));
    p = p.united(rect(26, 3, 4, 20)).united(rect(25, 0, 6, 6, 1.5));
    p = p.subtracted(oval({28, 30}, 3.6, 3.6)).subtracted(rect(23, 40, 10, 2.4));
    return rotated(p, 35);
}

QPainterPath bass()
{
    // A double bass standing on its spike: a tall body, a long neck and a scroll.
    QPainterPath p = fiddleBody({28, 33}, 1.35);
    p = p.united(rect(26.6, 4, 2.8, 16)).united(oval({28, 4}, 3, 3.2));
    p = p.united(line({28, 46}, {28, 54}, 1.6));
    return p;
}

QPainterPath strings()
{
    // A violin leant to the left, and its bow across it.
    QPainterPath p = fiddleBody({28, 32}, 1.0);
    p = p.united(rect(26.8, 8, 2.4, 16)).united(oval({28, 8}, 2.4, 2.6));
    p = rotated(p, -28);
    p = p.united(line({9, 16}, {50, 44}, 1.8)).united(rect(5.5, 12.5, 5, 5, 1));
    return p;
}

QPainterPath ensemble()
{
    // Three singers side by side, mouths open: a choir.
    QPainterPath p;
    const QPointF heads[3] = {{12, 20}, {28, 15}, {44, 20}};
    for (const QPointF& head : heads) {
        QPainterPath one = oval(head, 5.5, 5.5);
        one = one.subtracted(oval(head + QPointF(0, 2.2), 1.5, 1.7));
        one = one.united(rect(head.x() - 8, head.y() + 7.5, 16, 50 - head.y() - 7.5, 6));
        p = p.united(one.subtracted(rect(head.x() - 9, head.y() + 6, 18, 1.5)));
    }
    // A gap between the singers, so each stands on its own.
    for (double x : {20.0, 36.0})
        p = p.subtracted(rect(x - 0.8, 26, 1.6, 30));
    return p;
}

QPainterPath brass()
{
    // A trumpet: mouthpiece, tube with its loop, three valves and the bell.
    QPainterPath p = rect(4, 24, 32, 4.5).united(rect(2, 22.5, 3, 7.5, 1));
    QPainterPath loop(QPointF(14, 28));
    loop.lineTo(14, 38);
    loop.lineTo(36, 38);
    loop.lineTo(36, 28);
    p = p.united(stroke(loop, 3.5));
    for (double x : {17.0, 22.5, 28.0})
        p = p.united(rect(x, 14, 3.6, 12)).united(rect(x - 0.8, 12, 5.2, 2.6, 1));
    QPainterPath bell(QPointF(35, 23.5));
    bell.cubicTo(42, 22, 48, 16, 53, 12);
    bell.lineTo(53, 41);
    bell.cubicTo(48, 37, 42, 30.5, 35, 29);
    bell.closeSubpath();
    return p.united(bell);
}

QPainterPath reed()
{
    // A saxophone: a tube widening from the crook down to its upturned bell,
    // with its keys.
    QPainterPath p;
    const auto at = [](double t) {
        // Down the body, round the bottom bend and up into the bell.
        const QPointF a(22, 10), b(22, 46), c(40, 52), d(42, 32);
        const double u = 1 - t;
        return a * u * u * u + b * 3 * u * u * t + c * 3 * u * t * t + d * t * t * t;
    };
    for (int i = 0; i <= 40; ++i) {
        const double t = i / 40.0;
        p = p.united(oval(at(t), 2.4 + 3.2 * t, 2.4 + 3.2 * t));
    }
    p = p.united(polygon({{35, 31}, {49, 31}, {46, 25}, {38, 25}}));
    p = p.united(line({22, 10}, {14, 4}, 2.6)).united(line({14, 4}, {9, 6}, 2));
    for (int i = 0; i < 4; ++i)
        p = p.subtracted(oval(at(0.18 + i * 0.12), 1.3, 1.3));
    return p;
}

QPainterPath pipe()
{
    // A recorder: the beak, the window, six finger holes and the flared foot.
    QPainterPath p = polygon({{24, 9}, {32, 9}, {33, 46}, {23, 46}});
    p = p.united(rect(23.5, 2, 9, 9, 3.5)).united(polygon({{23, 44}, {33, 44}, {36, 53}, {20, 53}}));
    p = p.subtracted(rect(26, 14, 4, 2.6));
    for (int i = 0; i < 6; ++i)
        p = p.subtracted(oval({28, 21.5 + i * 4}, 1.5, 1.5));
    return rotated(p, 30);
}

QPainterPath lead()
{
    // A synthesizer: knobs above its keys, and the sharp wave it plays.
    QPainterPath p = rect(3, 28, 50, 20, 2);
    p = p.subtracted(rect(6, 37, 44, 8));
    for (int i = 0; i < 8; ++i)
        p = p.united(rect(6 + i * 44.0 / 8 - 0.6, 37, 1.3, 8));
    for (double x : {10.0, 17.0, 24.0})
        p = p.subtracted(oval({x, 32.5}, 2.3, 2.3));
    p = p.subtracted(rect(31, 31, 16, 3));
    QPainterPath saw(QPointF(6, 20));
    for (int i = 0; i < 4; ++i) {
        saw.lineTo(6 + i * 11 + 11, 6);
        saw.lineTo(6 + i * 11 + 11, 20);
    }
    return p.united(stroke(saw, 2.6));
}

QPainterPath pad()
{
    // Soft waves laid over one another, the long sounds of a pad.
    QPainterPath p;
    for (int row = 0; row < 3; ++row) {
        QPainterPath wave;
        for (int i = 0; i <= 48; ++i) {
            const double x = 4 + i;
            const double y = 14 + row * 14 + 5 * std::sin((i / 48.0) * 2 * std::numbers::pi * 1.5 + row);
            if (i == 0)
                wave.moveTo(x, y);
            else
                wave.lineTo(x, y);
        }
        p = p.united(stroke(wave, 3.6));
    }
    return p;
}

QPainterPath effects()
{
    // Sparkles: one large star and two small ones.
    return star({24, 30}, 19, 7.5, 5).united(star({45, 12}, 8, 3.2, 4)).united(star({46, 44}, 6, 2.4, 4));
}

QPainterPath ethnic()
{
    // A balalaika: its three-cornered body, the round sound hole, the long neck.
    QPainterPath body(QPointF(28, 24));
    body.cubicTo(34, 30, 42, 40, 44, 48);
    body.quadTo(28, 54, 12, 48);
    body.cubicTo(14, 40, 22, 30, 28, 24);
    body.closeSubpath();
    QPainterPath p = body.united(rect(26.5, 2, 3, 26)).united(polygon({{25, 0}, {31, 0}, {30.5, 6}, {25.5, 6}}));
    p = p.subtracted(oval({28, 40}, 3.4, 3.4));
    return rotated(p, 30);
}

QPainterPath percussive()
{
    // A drum with its cords and two sticks crossed above it.
    QPainterPath p = rect(7, 26, 42, 20).united(oval({28, 46}, 21, 6));
    QPainterPath head = oval({28, 26}, 21, 6).subtracted(oval({28, 26}, 18.6, 4.2));
    p = p.subtracted(oval({28, 26}, 21, 6)).united(head);
    QPainterPath zigzag(QPointF(9, 33));
    for (int i = 0; i < 6; ++i) {
        zigzag.lineTo(12.5 + i * 7, 45);
        zigzag.lineTo(16 + i * 7, 33);
    }
    p = p.subtracted(stroke(zigzag, 1.6));
    p = p.united(line({10, 4}, {38, 22}, 2.6)).united(line({46, 4}, {18, 22}, 2.6));
    return p;
}

QPainterPath sfx()
{
    // A loudspeaker and the sound coming out of it.
    QPainterPath p = rect(5, 21, 9, 14, 1).united(polygon({{13, 21}, {26, 10}, {26, 46}, {13, 35}}));
    for (int i = 0; i < 3; ++i) {
        const double r = 8 + i * 7;
        QPainterPath arc;
        arc.arcMoveTo(QRectF(26 - r, 28 - r, 2 * r, 2 * r), -40);
        arc.arcTo(QRectF(26 - r, 28 - r, 2 * r, 2 * r), -40, 80);
        p = p.united(stroke(arc, 3));
    }
    return p;
}

// As the other button pictures are placed: the outline's box in the middle
// of the picture, every scale decided from the outline itself. The button is
// narrower than the picture (49 points), so the drawing is kept clear of its
// raised edge: at most 44 x 50 points.
QImage centred(QPainterPath shape, int scale)
{
    const QSize size(56, 56);
    QPainterPath simple = shape.simplified();
    const QRectF box = simple.boundingRect();
    const double fit = std::min({1.0, 44 / box.width(), 50 / box.height()});
    simple = QTransform::fromScale(fit, fit).map(simple);
    const QPointF middle(size.width() / 2.0, size.height() / 2.0);
    const QPainterPath placed = simple.translated(middle - simple.boundingRect().center());
    return twoColour(QTransform::fromScale(scale, scale).map(placed), size * scale);
}

}  // namespace

const char* familyStem(int family)
{
    return kStems[family];
}

QImage familyPicture(int family, int scale)
{
    using Draw = QPainterPath (*)();
    constexpr Draw draws[kFamilyCount] = {piano, chromatic, organ,   guitar,  bass,   strings,
                                          ensemble, brass,  reed,    pipe,    lead,   pad,
                                          effects,  ethnic, percussive, sfx};
    return centred(draws[family](), scale);
}

}  // namespace artgen
