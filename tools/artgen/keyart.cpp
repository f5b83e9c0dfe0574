#include "tools/artgen/keyart.h"

#include <QColor>

namespace artgen {

namespace {

// Light falls from the top left: the top rows and the left columns are lit,
// the right columns and the bottom rows are in shade. Where they meet, the lit
// edge wins, so the bottom-left pixel is white - the colour the program
// takes as transparent. The edges are `scale` pixels wide, so a larger
// picture is the same key in the same proportions.
QImage bevelledKey(QSize size, int scale, QRgb body, QRgb light, QRgb shade)
{
    QImage img(size * scale, QImage::Format_Indexed8);
    img.setColorTable({body, light, shade});
    const int right = img.width() - scale;
    const int bottom = img.height() - scale;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            uint index = 0;
            if (x < scale || y < scale)
                index = 1;
            else if (x >= right || y >= bottom)
                index = 2;
            img.setPixel(x, y, index);
        }
    }
    return img;
}

}  // namespace

QImage whiteKeyPicture(int scale)
{
    return bevelledKey({33, 126}, scale, qRgb(192, 192, 192), qRgb(255, 255, 255), qRgb(128, 128, 128));
}

QImage blackKeyPicture(int scale)
{
    return bevelledKey({17, 81}, scale, qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(192, 192, 192));
}

}  // namespace artgen
