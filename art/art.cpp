#include "art/art.h"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QString>

namespace art {

QIcon windowIcon(int largestSide, QIcon icon)
{
    const QList<QSize> present = icon.availableSizes();
    for (int side : kIconSides) {
        if (side > largestSide)
            break;
        if (present.contains(QSize(side, side)))
            continue;
        const QString file = side == 32 ? QString::fromLatin1(kIcon) : QStringLiteral(":/art/icon-%1.png").arg(side);
        // Read as PNG and nothing else: an icon given a file name, like any
        // reader left to guess, first loads every image plugin installed
        // while the window is waited for.
        QImageReader reader(file, "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

}  // namespace art
