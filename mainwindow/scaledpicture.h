#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <array>
#include <string>

// A picture together with the same picture drawn at two, three or four times
// its size, for screens that show more than one pixel per point (a scaled
// desktop, or the program's zoom). The 1x picture gives its size in points;
// a larger drawing is used instead of enlarging its pixels, which would show
// as blocks.
class ScaledPicture {
public:
    static constexpr int kLargestScale = 4;

    ScaledPicture() = default;
    explicit ScaledPicture(QImage picture);

    // Whether a screen's ratio is that whole scale. Ratios come out of
    // products of scale factors, so 2.0000001 is 2.
    static bool isScale(qreal ratio, int scale);

    // The name of the drawing at `scale` beside the picture at `path`:
    // "song.png" at 2 is "song@2x.png".
    static QString fileAt(const QString& path, int scale);
    // The same for a path as the system gives it, in bytes.
    static std::string fileAt(const std::string& path, int scale);

    // The picture at `path` and every larger drawing of it found beside it;
    // null when the picture itself cannot be read.
    static ScaledPicture load(const QString& path);

    // Keeps `drawing` as the picture drawn at `scale` (2 to kLargestScale)
    // when it is exactly that many times the picture's size; says whether it
    // was kept.
    bool addScaled(int scale, const QImage& drawing);

    bool isNull() const { return drawings_[0].isNull(); }
    const QImage& image() const { return drawings_[0]; }
    QSize size() const { return drawings_[0].size(); }
    bool hasScale(int scale) const;
    const QImage& at(int scale) const;

    // The drawing to start from on a screen with `ratio` pixels per point:
    // the smallest one at or above the ratio, the largest one above them all.
    int scaleFor(qreal ratio) const;

    // The picture for a screen with `ratio` pixels per point: the drawing at
    // that scale as it is when there is one, else the one scaleFor chooses
    // smoothly resized to the screen's pixels. Its device pixel ratio is set,
    // so a painter draws it at the picture's size in points.
    QImage forRatio(qreal ratio) const;

    // `drawing`, made at `scale`, fitted to a screen with `ratio` pixels per
    // point for a picture of `points`: untouched at its own scale, smoothly
    // resized otherwise, never enlarged by repeating pixels.
    static QImage fitted(QImage drawing, int scale, QSize points, qreal ratio);

private:
    std::array<QImage, kLargestScale> drawings_;  // [scale - 1]
};
