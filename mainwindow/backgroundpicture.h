#pragma once

#include <QImage>
#include <QString>

// The picture the window's background is tiled with.
struct BackgroundPicture {
    enum class State { Absent, Loaded, Failed };
    State state = State::Absent;
    QImage image;   // when loaded
    QString error;  // when failed: a sentence naming the file
};

// A picture larger than this is refused before it is decoded.
inline constexpr qint64 kMaxBackgroundPixels = 8192LL * 8192LL;

// A missing file is no error: the window is then drawn in the face colour.
BackgroundPicture readBackgroundPicture(const QString& path);
