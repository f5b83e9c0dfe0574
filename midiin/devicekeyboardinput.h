#pragma once

#include "midiin/keyboardinput.h"
#include "platform/mididevices/mididevices.h"

#include <QPointer>

#include <mutex>

// The window's keyboard input over the platform's MIDI devices: the MIDI
// input thread's word that keys wait becomes a call on the window's thread.
class DeviceKeyboardInput final : public KeyboardInput {
public:
    // Before devices.start(): the devices tell keysWaiting() from then on.
    DeviceKeyboardInput() = default;
    void attach(plat::MidiDevices& devices) { devices_ = &devices; }

    void listen(QObject* context, std::function<void()> keysWaiting) override;
    bool takeKey(Key& key) override;
    void setSounding(bool sounding) override;

    // For the devices' options: called on the MIDI input thread.
    void keysWaiting();

private:
    plat::MidiDevices* devices_ = nullptr;
    std::mutex mutex_;  // the MIDI input thread's call against listen()
    QPointer<QObject> context_;
    std::function<void()> handler_;
};
