#include "mainwindow/backgroundpicture.h"

#include <QFileInfo>
#include <QImageReader>

BackgroundPicture readBackgroundPicture(const QString& path)
{
    BackgroundPicture result;
    if (!QFileInfo::exists(path))
        return result;
    QImageReader reader(path);
    reader.setAutoTransform(false);
    // Headers that claim absurd sizes are refused by the reader itself too.
    reader.setAllocationLimit(int(kMaxBackgroundPixels * 4 / (1024 * 1024)));
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxBackgroundPixels) {
        result.state = BackgroundPicture::State::Failed;
        result.error = QStringLiteral("The picture %1 is too large: %2 x %3 pixels")
                           .arg(path)
                           .arg(size.width())
                           .arg(size.height());
        return result;
    }
    if (!reader.read(&result.image) || result.image.isNull()) {
        result.state = BackgroundPicture::State::Failed;
        result.error = QStringLiteral("The picture %1 cannot be read: %2").arg(path, reader.errorString());
        result.image = QImage();
        return result;
    }
    result.state = BackgroundPicture::State::Loaded;
    return result;
}
