#include "app/firstpicture.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

FirstPicture::FirstPicture(QWidget* window, std::function<void()> then)
    : window_(window), then_(std::move(then))
{
    window_->installEventFilter(this);
}

bool FirstPicture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Paint && !done_) {
        done_ = true;
        window_->removeEventFilter(this);
        // The paint event is about to be handled: the call comes after it.
        QTimer::singleShot(0, this, [this] { then_(); });
    }
    return QObject::eventFilter(watched, event);
}
