#pragma once

#include "mainwindow/scaledpicture.h"

#include <QImage>
#include <QString>

class QIODevice;

// The picture the window's background is tiled with.
struct BackgroundPicture {
    enum class State { Absent, Loaded, Failed };
    State state = State::Absent;
    ScaledPicture image;  // when loaded
    QString error;        // when failed: a sentence naming the file
    // The largest scale whose drawing was looked for; the ones above it were
    // not needed for the screen the picture was read for.
    int scalesRead = ScaledPicture::kLargestScale;
};

// A picture larger than this is refused before it is decoded. A tile needs
// no more than the screen, and 3840 x 2400 covers a 4K screen whole; decoded
// it takes 35 MiB, which with the largest help text keeps the piano under
// 160 MB. The larger drawings beside a picture are held to it too.
inline constexpr qint64 kMaxBackgroundPixels = 3840LL * 2400LL;
// A file larger than this is refused before it is read: the largest picture
// allowed, stored uncompressed at 32 bits a pixel, with room for headers.
inline constexpr qint64 kMaxBackgroundFileBytes = kMaxBackgroundPixels * 4 + 64 * 1024;

// A missing file is no error: the window is then drawn in the face colour.
// The picture is read in the format its name gives; a PNG or JPEG picture
// under a BMP name (a photo renamed without being converted) is read as what
// its first bytes say, held to the same limits.
// A FIFO, a device or anything else that is no regular file is refused
// without waiting on it, as a file that cannot be opened.
// The larger drawings of the picture beside it ("fon@2x.bmp" and so on) are
// taken along when they show the same picture; one that cannot be read, has
// the wrong size or shows another picture is passed over, and the picture
// is then enlarged smoothly on a scaled screen.
// Given the screen's `ratio` of pixels per point, the larger drawings are
// read only up to the one ScaledPicture::forRatio then chooses, so an
// ordinary screen reads the picture alone: each drawing read costs the
// window's start a decode and a comparison.
// `path` is as the system gives it, in bytes: a folder's name in another
// encoding than the locale's is still opened (and shown as best it can be).
BackgroundPicture readBackgroundPicture(const std::string& path, qreal ratio = ScaledPicture::kLargestScale);
// The same for a path Qt gave.
BackgroundPicture readBackgroundPicture(const QString& path, qreal ratio = ScaledPicture::kLargestScale);

// Decodes a picture from a device, refusing one whose header claims more
// than kMaxBackgroundPixels; `path` names it in the error.
BackgroundPicture decodeBackgroundPicture(QIODevice& device, const QString& path);

// Whether `drawing`, shrunk to the size of `picture`, shows that picture: a
// folder copied from the demo set keeps the demo's larger tiles beside a
// background the teacher has replaced, and those must not show instead.
bool showsSamePicture(const QImage& drawing, const QImage& picture);
