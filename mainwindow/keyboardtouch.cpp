#include "mainwindow/keyboardtouch.h"

#include "mainwindow/speedbutton.h"

#include <QEvent>
#include <QTouchEvent>
#include <QWidget>

KeyboardTouch::KeyboardTouch(QWidget* keyboard, KeyHandler keyDown, KeyHandler keyUp)
    : QObject(keyboard), keyboard_(keyboard), keyDown_(std::move(keyDown)), keyUp_(std::move(keyUp))
{
    keyboard_->setAttribute(Qt::WA_AcceptTouchEvents);
    keyboard_->installEventFilter(this);
}

bool KeyboardTouch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != keyboard_)
        return false;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        touch(static_cast<QTouchEvent*>(event));
        event->accept();
        return true;
    case QEvent::TouchCancel:
        releaseAll();
        event->accept();
        return true;
    // The end of a touch never comes when a dialog or another window takes
    // the screen in the middle of it.
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        releaseAll();
        return false;
    default:
        return false;
    }
}

void KeyboardTouch::touch(QTouchEvent* event)
{
    for (const QEventPoint& point : event->points()) {
        const int id = point.id();
        switch (point.state()) {
        case QEventPoint::Pressed: {
            if (auto it = fingerKeys_.find(id); it != fingerKeys_.end())
                letGo(it->second);  // a press for a finger we still hold: its release was lost
            SpeedButton* key = keyAt(point.position());
            fingerKeys_[id] = key;
            hold(key);
            break;
        }
        case QEventPoint::Updated: {
            auto it = fingerKeys_.find(id);
            if (it == fingerKeys_.end())
                break;
            SpeedButton* key = keyAt(point.position());
            if (key != it->second) {
                letGo(it->second);
                it->second = key;
                hold(key);
            }
            break;
        }
        case QEventPoint::Released: {
            auto it = fingerKeys_.find(id);
            if (it == fingerKeys_.end())
                break;
            SpeedButton* key = it->second;
            fingerKeys_.erase(it);
            letGo(key);
            break;
        }
        default:
            break;
        }
    }
    // A sequence that ends leaves no finger behind, whatever points it named.
    if (event->type() == QEvent::TouchEnd)
        releaseAll();
}

SpeedButton* KeyboardTouch::keyAt(QPointF inKeyboard) const
{
    // childAt finds the topmost child: the black keys lie over the white ones.
    return qobject_cast<SpeedButton*>(keyboard_->childAt(inKeyboard.toPoint()));
}

void KeyboardTouch::hold(SpeedButton* key)
{
    if (!key)
        return;
    if (holders_[key]++ == 0) {
        key->setTouched(true);
        keyDown_(key);
    }
}

void KeyboardTouch::letGo(SpeedButton* key)
{
    if (!key)
        return;
    auto it = holders_.find(key);
    if (it == holders_.end())
        return;
    if (--it->second == 0) {
        holders_.erase(it);
        key->setTouched(false);
        keyUp_(key);
    }
}

void KeyboardTouch::releaseAll()
{
    fingerKeys_.clear();
    const std::map<SpeedButton*, int> held = std::exchange(holders_, {});
    for (const auto& [key, count] : held) {
        key->setTouched(false);
        keyUp_(key);
    }
}
