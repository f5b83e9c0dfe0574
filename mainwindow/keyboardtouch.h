#pragma once

#include <QObject>

#include <array>
#include <functional>
#include <map>

class QTouchEvent;
class QWidget;
class SpeedButton;

// Plays the keyboard with fingers: every touch point holds the key under it
// (a black key over a white one, as for the mouse), a finger that slides
// onto another key lets the first go and holds the new one, and lifting it,
// a cancelled touch or the window losing the touch lets go. Two fingers on
// one key hold it once. Installed on the keyboard's panel, which takes the
// touches for all its keys, so that no touch is also turned into a mouse
// press.
class KeyboardTouch : public QObject {
    Q_OBJECT
public:
    using KeyHandler = std::function<void(SpeedButton* key)>;

    KeyboardTouch(QWidget* keyboard, KeyHandler keyDown, KeyHandler keyUp);

    // Lets go of every key a finger holds.
    void releaseAll();
    int fingers() const { return static_cast<int>(fingerKeys_.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void touch(QTouchEvent* event);
    SpeedButton* keyAt(QPointF inKeyboard) const;
    void hold(SpeedButton* key);
    void letGo(SpeedButton* key);

    QWidget* keyboard_;
    KeyHandler keyDown_;
    KeyHandler keyUp_;
    std::map<int, SpeedButton*> fingerKeys_;  // touch point id -> key under it (null: none)
    std::map<SpeedButton*, int> holders_;     // key -> fingers on it
};
