#pragma once

#include <QPainterPath>
#include <QPointF>

#include <vector>

// Outlines of the marks the pictures are made of, in pixel units, y downwards.
namespace artgen {

// A filled oval tilted up to the right, as engraved note heads are.
struct NoteHead {
    QPointF centre;
    double rx;
    double ry;
    double tiltDegrees;  // positive lifts the right end
};

QPainterPath headPath(const NoteHead& head);

// The head's rightmost point, where an upward stem is joined on.
QPointF headRightmost(const NoteHead& head);

// An upward stem whose right edge runs through the head's rightmost point.
QPainterPath upStem(const NoteHead& head, double width, double topY);

// A beam of even vertical thickness hung below the line from leftTop to rightTop.
QPainterPath beam(QPointF leftTop, QPointF rightTop, double thickness);

// A smooth open curve through all the points (Catmull-Rom, drawn as cubics).
QPainterPath smoothCurve(const std::vector<QPointF>& points);

// A star with the given number of points, the first one pointing up.
QPainterPath star(QPointF centre, double outerRadius, double innerRadius, int points);

}  // namespace artgen

namespace artgen {

// A treble clef for a staff whose lowest line runs through bottomLineLeft
// with the given distance between lines; the clef starts at that x.
QPainterPath trebleClef(QPointF bottomLineLeft, double lineGap);

}  // namespace artgen
