#include "tools/artgen/shapes.h"

#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace artgen {

namespace {

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

QTransform tiltAbout(const NoteHead& head)
{
    QTransform t;
    t.translate(head.centre.x(), head.centre.y());
    t.rotate(-head.tiltDegrees);
    t.translate(-head.centre.x(), -head.centre.y());
    return t;
}

}  // namespace

QPainterPath headPath(const NoteHead& head)
{
    QPainterPath oval;
    oval.addEllipse(head.centre, head.rx, head.ry);
    return tiltAbout(head).map(oval);
}

QPointF headRightmost(const NoteHead& head)
{
    // On the tilted oval x(t) = rx cos t cos a + ry sin t sin a (y downwards,
    // a the tilt), whose largest value is at tan t = ry sin a / (rx cos a).
    const double a = radians(head.tiltDegrees);
    const double t = std::atan2(head.ry * std::sin(a), head.rx * std::cos(a));
    const QPointF onOval(head.rx * std::cos(t), head.ry * std::sin(t));
    return tiltAbout(head).map(head.centre + onOval);
}

QPainterPath upStem(const NoteHead& head, double width, double topY)
{
    const QPointF foot = headRightmost(head);
    QPainterPath stem;
    stem.addRect(QRectF(QPointF(foot.x() - width, topY), foot));
    return stem;
}

QPainterPath beam(QPointF leftTop, QPointF rightTop, double thickness)
{
    QPainterPath p(leftTop);
    p.lineTo(rightTop);
    p.lineTo(rightTop + QPointF(0, thickness));
    p.lineTo(leftTop + QPointF(0, thickness));
    p.closeSubpath();
    return p;
}

QPainterPath smoothCurve(const std::vector<QPointF>& points)
{
    QPainterPath p;
    if (points.empty())
        return p;
    p.moveTo(points.front());
    const std::size_t n = points.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const QPointF before = points[i == 0 ? 0 : i - 1];
        const QPointF from = points[i];
        const QPointF to = points[i + 1];
        const QPointF after = points[i + 2 < n ? i + 2 : n - 1];
        p.cubicTo(from + (to - before) / 6.0, to - (after - from) / 6.0, to);
    }
    return p;
}

QPainterPath star(QPointF centre, double outerRadius, double innerRadius, int points)
{
    QPainterPath p;
    for (int i = 0; i < 2 * points; ++i) {
        const double r = i % 2 == 0 ? outerRadius : innerRadius;
        const double a = radians(-90.0 + 180.0 * i / points);
        const QPointF corner = centre + QPointF(r * std::cos(a), r * std::sin(a));
        if (i == 0)
            p.moveTo(corner);
        else
            p.lineTo(corner);
    }
    p.closeSubpath();
    return p;
}

}  // namespace artgen

namespace artgen {

QPainterPath trebleClef(QPointF bottomLineLeft, double lineGap)
{
    // Points in staff spaces, x to the right and y up from the lowest line.
    // One stroke, as the sign is written by hand: from the curl at the foot
    // up the stem to the top loop, down across the stem and round the
    // second line, spiralling in to end on it.
    const double spine[][2] = {
        {0.5, -1.15}, {0.8, -1.6},  {1.3, -1.55}, {1.55, -1.0}, {1.5, 0.0},   {1.42, 1.5},
        {1.45, 3.0},  {1.6, 4.3},   {1.8, 5.25},  {2.15, 5.8},  {2.45, 5.35}, {2.3, 4.55},
        {1.7, 3.8},   {0.95, 3.0},  {0.45, 2.0},  {0.5, 0.7},   {1.1, -0.12}, {1.95, -0.1},
        {2.55, 0.75}, {2.35, 1.7},  {1.6, 2.0},   {1.0, 1.55},  {1.05, 0.95},
    };
    const auto place = [&](double x, double y) { return bottomLineLeft + QPointF(x, -y) * lineGap; };
    std::vector<QPointF> points;
    for (const auto& p : spine)
        points.push_back(place(p[0], p[1]));
    QPainterPathStroker pen;
    pen.setWidth(0.38 * lineGap);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    QPainterPath clef = pen.createStroke(smoothCurve(points));
    QPainterPath ball;
    ball.addEllipse(place(0.45, -1.1), 0.43 * lineGap, 0.43 * lineGap);
    clef.addPath(ball);
    clef.setFillRule(Qt::WindingFill);
    return clef.simplified();
}

}  // namespace artgen
