#include "mainwindow/panel.h"

#include "mainwindow/bevel.h"

#include <QPainter>

Panel::Panel(QWidget* parent) : QWidget(parent), color_(bevel::kFace)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Panel::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void Panel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color_);
    bevel::drawPanel(p, rect());
}
