#pragma once

#include "mainwindow/scaledpicture.h"

#include <QImage>
#include <QString>

// The picture the window's background is tiled with.
struct BackgroundPicture {
    enum class State { Absent, Loaded, Failed };
    State state = State::Absent;
    ScaledPicture image;  // when loaded
    QString error;        // when failed: a sentence naming the file
};

// A picture larger than this is refused before it is decoded.
inline constexpr qint64 kMaxBackgroundPixels = 8192LL * 8192LL;

// A missing file is no error: the window is then drawn in the face colour.
// The larger drawings of the picture beside it ("fon@2x.bmp" and so on) are
// taken along when they show the same picture; one that cannot be read, has
// the wrong size or shows another picture is passed over, and the picture
// is then enlarged smoothly on a scaled screen.
BackgroundPicture readBackgroundPicture(const QString& path);

// Whether `drawing`, shrunk to the size of `picture`, shows that picture: a
// folder copied from the demo set keeps the demo's larger tiles beside a
// background the teacher has replaced, and those must not show instead.
bool showsSamePicture(const QImage& drawing, const QImage& picture);
