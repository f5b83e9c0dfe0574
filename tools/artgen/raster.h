#pragma once

#include <QImage>
#include <QPainterPath>
#include <QSize>

#include <vector>

// Turning outlines into pixels without a smoothing edge.
namespace artgen {

// How much of each pixel (row by row, 0 to 1) the shape covers, measured by
// drawing it oversampled and averaging the samples of each pixel.
std::vector<double> coverage(const QPainterPath& shape, QSize size);

// Black where the shape covers more than half of a pixel, white elsewhere.
// Deciding per pixel by area keeps curves round and mirrored shapes mirrored,
// which QPainter's own aliased fill does not promise.
QImage twoColour(const QPainterPath& shape, QSize size);

}  // namespace artgen
