// The background picture's guard: whatever its header claims, a picture
// larger than the limit is refused before it is decoded, and a damaged one
// is an error, never a crash. A PNG or JPEG picture under the name fon.bmp
// is read as what it is, within the same limit.

#include "mainwindow/backgroundpicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

// Every renamed picture read would say so in the log, thousands of times a
// second.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("zvonkushka.files.warning=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const BackgroundPicture picture = decodeBackgroundPicture(device, QStringLiteral("fon.bmp"));
    switch (picture.state) {
    case BackgroundPicture::State::Loaded:
        if (picture.image.image().isNull()
            || qint64(picture.image.image().width()) * picture.image.image().height() > kMaxBackgroundPixels)
            std::abort();
        break;
    case BackgroundPicture::State::Failed:
        if (!picture.error.contains(QStringLiteral("fon.bmp")))
            std::abort();
        break;
    case BackgroundPicture::State::Absent:
        std::abort();  // a device is never a missing file
    }
    return 0;
}
