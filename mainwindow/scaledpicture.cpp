#include "mainwindow/scaledpicture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <utility>

ScaledPicture::ScaledPicture(QImage picture)
{
    drawings_[0] = std::move(picture);
}

bool ScaledPicture::isScale(qreal ratio, int scale)
{
    return qAbs(ratio - scale) < 1e-4;
}

std::string ScaledPicture::fileAt(const std::string& path, int scale)
{
    if (scale == 1)
        return path;
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    const std::string at = "@" + std::to_string(scale) + "x";
    // No extension, or a hidden file's leading dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot <= slash + 1) || dot == 0)
        return path + at;
    return path.substr(0, dot) + at + path.substr(dot);
}

QString ScaledPicture::fileAt(const QString& path, int scale)
{
    return QFile::decodeName(fileAt(QFile::encodeName(path).toStdString(), scale).c_str());
}

namespace {

// Read in the format its name says and no other: a reader allowed to guess
// from the content first loads every image plugin installed (and the
// libraries behind them), which costs the window's start-up milliseconds.
QImage readDrawing(const QString& path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace

ScaledPicture ScaledPicture::load(const QString& path)
{
    ScaledPicture picture{readDrawing(path)};
    if (picture.isNull())
        return picture;
    for (int scale = 2; scale <= kLargestScale; ++scale) {
        const QString file = fileAt(path, scale);
        if (QFileInfo::exists(file))
            picture.addScaled(scale, readDrawing(file));
    }
    return picture;
}

bool ScaledPicture::addScaled(int scale, const QImage& drawing)
{
    if (isNull() || scale < 2 || scale > kLargestScale || drawing.size() != size() * scale)
        return false;
    drawings_[static_cast<std::size_t>(scale - 1)] = drawing;
    return true;
}

bool ScaledPicture::hasScale(int scale) const
{
    return scale >= 1 && scale <= kLargestScale && !drawings_[static_cast<std::size_t>(scale - 1)].isNull();
}

const QImage& ScaledPicture::at(int scale) const
{
    return hasScale(scale) ? drawings_[static_cast<std::size_t>(scale - 1)] : drawings_[0];
}

int ScaledPicture::scaleFor(qreal ratio) const
{
    int largest = 1;
    for (int scale = 1; scale <= kLargestScale; ++scale) {
        if (!hasScale(scale))
            continue;
        if (scale >= ratio || isScale(ratio, scale))
            return scale;
        largest = scale;
    }
    return largest;
}

QImage ScaledPicture::forRatio(qreal ratio) const
{
    if (isNull())
        return {};
    const int scale = scaleFor(ratio);
    return fitted(at(scale), scale, size(), ratio);
}

QImage ScaledPicture::fitted(QImage drawing, int scale, QSize points, qreal ratio)
{
    if (isScale(ratio, scale)) {
        drawing.setDevicePixelRatio(scale);
        return drawing;
    }
    const QSize pixels(std::max(1, qRound(points.width() * ratio)), std::max(1, qRound(points.height() * ratio)));
    QImage resized = drawing.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    resized.setDevicePixelRatio(ratio);
    return resized;
}
