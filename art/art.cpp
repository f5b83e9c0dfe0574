#include "art/art.h"

#include <QIcon>
#include <QString>

namespace art {

QIcon windowIcon()
{
    QIcon icon;
    for (int side : kIconSides) {
        const QString file = side == 32 ? QString::fromLatin1(kIcon) : QStringLiteral(":/art/icon-%1.png").arg(side);
        icon.addFile(file, QSize(side, side));
    }
    return icon;
}

}  // namespace art
