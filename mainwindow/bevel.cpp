#include "mainwindow/bevel.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRect>

namespace bevel {

void drawPanel(QPainter& p, const QRect& r, bool sunken)
{
    const QColor& topLeft = sunken ? kShadow : kHighlight;
    const QColor& bottomRight = sunken ? kHighlight : kShadow;
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
}

void drawButton(QPainter& p, const QRect& r, bool sunken)
{
    if (sunken) {
        p.setPen(kShadow);
        p.drawLine(r.left(), r.top(), r.right(), r.top());
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.setPen(kHighlight);
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        return;
    }
    p.setPen(kHighlight);
    p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
    p.setPen(kDarkShadow);
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.setPen(kShadow);
    p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
    p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
}

const QBrush& checkerBrush()
{
    static const QBrush brush = [] {
        QImage img(2, 2, QImage::Format_RGB32);
        img.setPixel(0, 0, kHighlight.rgb());
        img.setPixel(1, 1, kHighlight.rgb());
        img.setPixel(1, 0, kFace.rgb());
        img.setPixel(0, 1, kFace.rgb());
        return QBrush(QPixmap::fromImage(img));
    }();
    return brush;
}

}  // namespace bevel
