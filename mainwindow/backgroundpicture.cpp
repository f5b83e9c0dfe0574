#include "mainwindow/backgroundpicture.h"

#include "platform/datafile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

BackgroundPicture failed(QString error)
{
    BackgroundPicture result;
    result.state = BackgroundPicture::State::Failed;
    result.error = std::move(error);
    return result;
}

}  // namespace

BackgroundPicture readBackgroundPicture(const QString& path)
{
    const plat::Result<plat::DataFile> opened = plat::DataFile::open(QFile::encodeName(path).toStdString());
    if (!opened) {
        if (opened.error().kind == plat::ErrorKind::NoFile)
            return {};
        return failed(QStringLiteral("Cannot open file %1").arg(QFileInfo(path).absoluteFilePath()));
    }
    const plat::DataFile& file = opened.value();
    if (file.size() > static_cast<std::uint64_t>(kMaxBackgroundFileBytes))
        return failed(QStringLiteral("The picture %1 is too large: %2 bytes").arg(path).arg(file.size()));
    QFile device;
    if (!device.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return failed(QStringLiteral("Cannot open file %1").arg(QFileInfo(path).absoluteFilePath()));
    return decodeBackgroundPicture(device, path);
}

BackgroundPicture decodeBackgroundPicture(QIODevice& device, const QString& path)
{
    QImageReader reader(&device);
    reader.setAutoTransform(false);
    // Headers that claim absurd sizes are refused by the reader itself too;
    // its limit is in whole MiB, rounded up so the largest picture passes.
    constexpr qint64 mib = 1024 * 1024;
    reader.setAllocationLimit(int((kMaxBackgroundPixels * 4 + mib - 1) / mib));
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxBackgroundPixels) {
        return failed(QStringLiteral("The picture %1 is too large: %2 x %3 pixels")
                          .arg(path)
                          .arg(size.width())
                          .arg(size.height()));
    }
    BackgroundPicture result;
    if (!reader.read(&result.image) || result.image.isNull())
        return failed(QStringLiteral("The picture %1 cannot be read: %2").arg(path, reader.errorString()));
    result.state = BackgroundPicture::State::Loaded;
    return result;
}
