#pragma once

#include "midiin/keyboardinput.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <vector>

// Stands in for the MIDI keyboards: the test plays keys on it, which reach
// the window as the devices' thread hands them over (queued, then a call on
// the window's thread), and it keeps every word of the window on whether
// the keyboards may sound.
class RecordingKeyboardInput : public KeyboardInput {
public:
    void listen(QObject* context, std::function<void()> keysWaiting) override
    {
        context_ = context;
        keysWaiting_ = std::move(keysWaiting);
    }
    bool takeKey(Key& key) override
    {
        if (waiting.empty())
            return false;
        key = waiting.front();
        waiting.pop_front();
        return true;
    }
    void setSounding(bool s) override { sounding.push_back(s); }

    void play(std::uint8_t note, std::uint8_t velocity, bool on)
    {
        waiting.push_back({note, velocity, on});
        if (context_ && keysWaiting_)
            QMetaObject::invokeMethod(context_.data(), keysWaiting_, Qt::QueuedConnection);
    }

    std::deque<Key> waiting;
    std::vector<bool> sounding;  // every setSounding, in order

private:
    QPointer<QObject> context_;
    std::function<void()> keysWaiting_;
};
