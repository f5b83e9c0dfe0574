#include "mainwindow/backgroundpicture.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

namespace {

struct Read {
    QImage image;
    QString error;  // empty when read
};

Read readPicture(const QString& path)
{
    Read result;
    QImageReader reader(path);
    reader.setAutoTransform(false);
    // Headers that claim absurd sizes are refused by the reader itself too.
    reader.setAllocationLimit(int(kMaxBackgroundPixels * 4 / (1024 * 1024)));
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxBackgroundPixels) {
        result.error = QStringLiteral("The picture %1 is too large: %2 x %3 pixels")
                           .arg(path)
                           .arg(size.width())
                           .arg(size.height());
        return result;
    }
    if (!reader.read(&result.image) || result.image.isNull()) {
        result.error = QStringLiteral("The picture %1 cannot be read: %2").arg(path, reader.errorString());
        result.image = QImage();
    }
    return result;
}

}  // namespace

BackgroundPicture readBackgroundPicture(const QString& path)
{
    BackgroundPicture result;
    if (!QFileInfo::exists(path))
        return result;
    const Read picture = readPicture(path);
    if (!picture.error.isEmpty()) {
        result.state = BackgroundPicture::State::Failed;
        result.error = picture.error;
        return result;
    }
    result.state = BackgroundPicture::State::Loaded;
    result.image = ScaledPicture(picture.image);
    for (int scale = 2; scale <= ScaledPicture::kLargestScale; ++scale) {
        const QString file = ScaledPicture::fileAt(path, scale);
        if (!QFileInfo::exists(file))
            continue;
        const Read drawing = readPicture(file);
        if (drawing.error.isEmpty() && drawing.image.size() == picture.image.size() * scale
            && showsSamePicture(drawing.image, picture.image))
            result.image.addScaled(scale, drawing.image);
    }
    return result;
}

bool showsSamePicture(const QImage& drawing, const QImage& picture)
{
    // Shrunk smoothly, a finer drawing of the same outlines differs from the
    // 1x picture by a few levels along the edges. Another picture differs by
    // its whole contrast wherever the two disagree, so even a plain tile of
    // the demo's paper colour is told from the demo's tile.
    constexpr int kLevels = 24;
    const QImage small = drawing.convertToFormat(QImage::Format_RGB32)
                             .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage original = picture.convertToFormat(QImage::Format_RGB32);
    qint64 off = 0;
    for (int y = 0; y < original.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(original.constScanLine(y));
        for (int x = 0; x < original.width(); ++x) {
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
            off += d > kLevels ? 1 : 0;
        }
    }
    // At most one pixel in a hundred may be far off.
    return off * 100 <= qint64(original.width()) * original.height();
}
