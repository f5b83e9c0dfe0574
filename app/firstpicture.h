#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Calls `then` once, right after `window` has painted itself for the first
// time, back in the event loop so that the picture is done: for work that
// may wait until the user sees the window, and should not slow it down.
class FirstPicture : public QObject {
    Q_OBJECT
public:
    FirstPicture(QWidget* window, std::function<void()> then);
    bool done() const { return done_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::function<void()> then_;
    bool done_ = false;
};
