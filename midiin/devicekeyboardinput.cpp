/*
 * Passes word of waiting keys from the MIDI input thread to the listener: keysWaiting() queues the
 * handler stored by listen() on the context's event loop, and takeKey() then fetches the events
 * one by one.
 */
#include "midiin/devicekeyboardinput.h"

#include <QMetaObject>

void DeviceKeyboardInput::listen(QObject* context, std::function<void()> keysWaiting)
{
    std::lock_guard lock(mutex_);
    context_ = context;
    handler_ = std::move(keysWaiting);
}

void DeviceKeyboardInput::keysWaiting()
{
    std::lock_guard lock(mutex_);
    if (context_ && handler_)
        QMetaObject::invokeMethod(context_.data(), handler_, Qt::QueuedConnection);
}

bool DeviceKeyboardInput::takeKey(Key& key)
{
    plat::KeyEvent event;
    // Until attach() has been called this reads as no key waiting.
    if (!devices_ || !devices_->takeKey(event))
        return false;
    key = {event.note, event.velocity, event.on};
    return true;
}

void DeviceKeyboardInput::setSounding(bool sounding)
{
    if (devices_)
        devices_->setSounding(sounding);
}
