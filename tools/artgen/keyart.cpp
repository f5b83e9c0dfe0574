#include "tools/artgen/keyart.h"

#include <QColor>

namespace artgen {

namespace {

// Light falls from the top left: the top row and the left column are lit,
// the right column and the bottom row are in shade. Where they meet, the lit
// edge wins, so the bottom-left pixel is white - the colour the program
// takes as transparent.
QImage bevelledKey(QSize size, QRgb body, QRgb light, QRgb shade)
{
    QImage img(size, QImage::Format_Indexed8);
    img.setColorTable({body, light, shade});
    const int right = size.width() - 1;
    const int bottom = size.height() - 1;
    for (int y = 0; y <= bottom; ++y) {
        for (int x = 0; x <= right; ++x) {
            uint index = 0;
            if (x == 0 || y == 0)
                index = 1;
            else if (x == right || y == bottom)
                index = 2;
            img.setPixel(x, y, index);
        }
    }
    return img;
}

}  // namespace

QImage whiteKeyPicture()
{
    return bevelledKey({33, 126}, qRgb(192, 192, 192), qRgb(255, 255, 255), qRgb(128, 128, 128));
}

QImage blackKeyPicture()
{
    return bevelledKey({17, 81}, qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(192, 192, 192));
}

}  // namespace artgen
