#include "tools/artgen/raster.h"

#include <QPainter>

namespace artgen {

namespace {
constexpr int kOversample = 16;
}

std::vector<double> coverage(const QPainterPath& shape, QSize size)
{
    QImage big(size * kOversample, QImage::Format_Grayscale8);
    big.fill(Qt::white);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(kOversample, kOversample);
        p.fillPath(shape, Qt::black);
    }
    std::vector<double> out(static_cast<std::size_t>(size.width() * size.height()));
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            int ink = 0;
            for (int sy = 0; sy < kOversample; ++sy) {
                const uchar* line = big.constScanLine(y * kOversample + sy);
                for (int sx = 0; sx < kOversample; ++sx)
                    ink += 255 - line[x * kOversample + sx];
            }
            out[static_cast<std::size_t>(y * size.width() + x)] =
                ink / (255.0 * kOversample * kOversample);
        }
    }
    return out;
}

QImage twoColour(const QPainterPath& shape, QSize size)
{
    QImage img(size, QImage::Format_Mono);
    img.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    const auto cover = coverage(shape, size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, cover[static_cast<std::size_t>(y * size.width() + x)] > 0.5 ? 0 : 1);
    return img;
}

}  // namespace artgen
