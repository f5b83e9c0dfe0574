#include "mainwindow/pushbutton.h"

#include "mainwindow/bevel.h"

#include <QKeyEvent>
#include <QPainter>

PushButton::PushButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setAutoDefault(false);
}

void PushButton::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QPushButton::keyPressEvent(e);
}

void PushButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const bool sunken = isDown();
    p.fillRect(r, bevel::kFace);
    bevel::drawButton(p, r, sunken);
    p.setFont(font());
    p.setPen(isEnabled() ? Qt::black : bevel::kShadow);
    const QRect textRect = r.translated(sunken ? 1 : 0, sunken ? 1 : 0);
    p.drawText(textRect, Qt::AlignCenter, text());
    if (hasFocus()) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        p.drawRect(r.adjusted(3, 3, -4, -4));
    }
}
