#pragma once

#include "platform/mmresult.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// The one message at start when no sound can be made. The synthesizer opens
// without a sound device, and whether one takes its audio is known only
// some seconds later, so the answer is asked for every `interval` until
// there is one. An answer other than success is shown once, through `show`
// (the window's own message, which activates the window again after it);
// then nothing more is asked or shown (the sound goes on trying by itself
// and needs nobody to press anything).
class SoundNotice : public QObject {
    Q_OBJECT
public:
    // None while undecided; MM_OK; or the code whose text says what is
    // missing and how to fix it.
    using Check = std::function<std::optional<plat::MMResult>()>;

    using Show = std::function<void(const QString& text)>;

    SoundNotice(Check check, Show show, std::chrono::milliseconds interval = std::chrono::milliseconds(250),
                QObject* parent = nullptr);

    // Asks once, as the timer does.
    void poll();
    bool settled() const { return settled_; }

private:
    Check check_;
    Show show_;
    QTimer timer_;
    bool settled_ = false;
};
