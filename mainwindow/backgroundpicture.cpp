#include "mainwindow/backgroundpicture.h"

#include "logging/log.h"
#include "platform/files/datafile.h"
#include "platform/text/shownname.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

namespace {

struct Read {
    bool absent = false;
    QImage image;
    QString error;  // empty when read
};

Read failed(QString error)
{
    Read r;
    r.error = std::move(error);
    return r;
}

Read cannotOpen(const QString& path)
{
    return failed(QCoreApplication::translate("FileError", "Cannot open file %1").arg(QFileInfo(path).absoluteFilePath()));
}

// Reads the picture in `format` and no other: a reader allowed to guess
// also loads every image plugin installed, which the window's start would
// wait for. `upright` turns a photo as its camera noted it was held.
Read decodeAs(QIODevice& device, const QString& path, const QByteArray& format, bool upright = false)
{
    QImageReader reader(&device);
    reader.setFormat(format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(upright);
    // Headers that claim absurd sizes are refused by the reader itself too;
    // its limit is in whole MiB, rounded up so the largest picture passes.
    constexpr qint64 mib = 1024 * 1024;
    reader.setAllocationLimit(int((kMaxBackgroundPixels * 4 + mib - 1) / mib));
    const auto tooLarge = [&path](QSize size) {
        return failed(QCoreApplication::translate("FileError", "The picture %1 is too large: %2 x %3 pixels")
                          .arg(path)
                          .arg(size.width())
                          .arg(size.height()));
    };
    const auto exceeds = [](QSize size) { return qint64(size.width()) * size.height() > kMaxBackgroundPixels; };
    if (const QSize size = reader.size(); size.isValid() && exceeds(size))
        return tooLarge(size);
    Read result;
    if (!reader.read(&result.image) || result.image.isNull())
        return failed(QCoreApplication::translate("FileError", "The picture %1 cannot be read: %2")
                          .arg(path, reader.errorString()));
    // A header the size query cannot make sense of (a BMP stored top-down
    // reports a negative height) passes the check above; the picture it
    // decodes to is held to the same limit.
    if (exceeds(result.image.size()))
        return tooLarge(result.image.size());
    return result;
}

// The format a file's first bytes name, for the two a photo comes in: a
// teacher may well rename one "fon.bmp" without converting it.
QByteArray formatOfContent(const QByteArray& head)
{
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (head.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    return {};
}

// Read in the format the name gives, as always, so a real BMP costs no more
// than it did; only a file that format's reader refuses, and whose first
// bytes say it is a PNG or JPEG picture, is read as what it is.
Read decode(QIODevice& device, const QString& path)
{
    const qint64 start = device.pos();
    const QByteArray named = QFileInfo(path).suffix().toLower().toLatin1();
    Read result = decodeAs(device, path, named);
    if (result.error.isEmpty() || !device.seek(start))
        return result;
    const QByteArray actual = formatOfContent(device.peek(8));
    if (actual.isEmpty() || actual == named)
        return result;
    Read renamed = decodeAs(device, path, actual, true);
    if (renamed.error.isEmpty()) {
        qCWarning(lcFiles).noquote()
            << QCoreApplication::translate("Log", "%1 is a %2 picture under another name; it was read as one")
                   .arg(path, QString::fromLatin1(actual.toUpper()));
    }
    return renamed;
}

Read readPicture(const std::string& bytes)
{
    const QString path = plat::text::shownName(bytes);
    const plat::Result<plat::DataFile> opened = plat::DataFile::open(bytes);
    if (!opened) {
        if (opened.error().kind == plat::ErrorKind::NoFile) {
            Read none;
            none.absent = true;
            return none;
        }
        return cannotOpen(path);
    }
    const plat::DataFile& file = opened.value();
    if (file.size() > static_cast<std::uint64_t>(kMaxBackgroundFileBytes))
        return failed(QCoreApplication::translate("FileError", "The picture %1 is too large: %2 bytes")
                          .arg(path, QString::number(file.size())));
    QFile device;
    if (!device.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return cannotOpen(path);
    return decode(device, path);
}

}  // namespace

BackgroundPicture readBackgroundPicture(const QString& path, qreal ratio)
{
    return readBackgroundPicture(QFile::encodeName(path).toStdString(), ratio);
}

BackgroundPicture readBackgroundPicture(const std::string& path, qreal ratio)
{
    BackgroundPicture result;
    Read picture = readPicture(path);
    if (picture.absent)
        return result;
    if (!picture.error.isEmpty()) {
        result.state = BackgroundPicture::State::Failed;
        result.error = picture.error;
        return result;
    }
    result.state = BackgroundPicture::State::Loaded;
    const QSize size = picture.image.size();
    result.image = ScaledPicture(std::move(picture.image));
    const auto enough = [ratio](int scale) { return scale >= ratio || ScaledPicture::isScale(ratio, scale); };
    // As ScaledPicture::scaleFor chooses: the smallest drawing taken at or
    // above the ratio.
    bool chosen = enough(1);
    result.scalesRead = 1;
    for (int scale = 2; scale <= ScaledPicture::kLargestScale && !chosen; ++scale) {
        result.scalesRead = scale;
        const Read drawing = readPicture(ScaledPicture::fileAt(path, scale));
        if (!drawing.absent && drawing.error.isEmpty() && drawing.image.size() == size * scale
            && showsSamePicture(drawing.image, result.image.image())) {
            result.image.addScaled(scale, drawing.image);
            chosen = enough(scale);
        }
    }
    return result;
}

BackgroundPicture decodeBackgroundPicture(QIODevice& device, const QString& path)
{
    BackgroundPicture result;
    Read picture = decode(device, path);
    if (!picture.error.isEmpty()) {
        result.state = BackgroundPicture::State::Failed;
        result.error = picture.error;
        return result;
    }
    result.state = BackgroundPicture::State::Loaded;
    result.image = ScaledPicture(std::move(picture.image));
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
