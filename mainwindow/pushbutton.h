#pragma once

#include <QPushButton>

// A small push button in the classic look that Space and Enter click when
// it has the keyboard focus.
class PushButton : public QPushButton {
    Q_OBJECT
public:
    explicit PushButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
};
