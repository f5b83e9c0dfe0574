#pragma once

#include <cstdint>
#include <functional>

class QObject;

// What the window hears of the MIDI keyboards plugged in: their keys going
// down and up. Their notes sound by themselves, without the window; the
// window only says when they must not (a song plays, or a lesson plays the
// keys' notes itself) and lights the keys.
class KeyboardInput {
public:
    struct Key {
        std::uint8_t note = 0;
        std::uint8_t velocity = 0;
        bool on = false;
    };

    virtual ~KeyboardInput() = default;

    // `keysWaiting` is run on `context`'s thread whenever keys wait to be
    // taken, once until takeKey() has found none left.
    virtual void listen(QObject* context, std::function<void()> keysWaiting) = 0;
    // The next key that went down or up; false when none waits.
    virtual bool takeKey(Key& key) = 0;
    // Whether the keyboards' notes sound by themselves; a note that already
    // sounds still ends when its key comes up.
    virtual void setSounding(bool sounding) = 0;
};
