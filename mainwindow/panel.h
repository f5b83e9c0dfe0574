#pragma once

#include <QColor>
#include <QWidget>

// A plain container with a raised one-pixel bevel.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor color_;
};
