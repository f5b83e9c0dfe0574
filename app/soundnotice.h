#pragma once

#include "platform/result/mmresult.h"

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
// then nothing more is shown (the sound goes on trying by itself and needs
// nobody to press anything). Should the sound reach a device while the
// message is still open, the message is taken back: on a kiosk nobody may
// be there to close it, and it would stand in front of keys that sound.
class SoundNotice : public QObject {
    Q_OBJECT
public:
    // None while undecided; MM_OK; or the code whose text says what is
    // missing and how to fix it.
    using Check = std::function<std::optional<plat::MMResult>()>;

    using Show = std::function<void(const QString& text)>;
    using Recovered = std::function<bool()>;
    using Withdraw = std::function<void()>;

    SoundNotice(Check check, Show show, std::chrono::milliseconds interval = std::chrono::milliseconds(250),
                QObject* parent = nullptr);

    // While the message is open, `recovered` is asked every interval; once
    // it says yes, `withdraw` closes the message.
    void withdrawWhen(Recovered recovered, Withdraw withdraw);

    // Asks once, as the timer does.
    void poll();
    bool settled() const { return settled_; }

private:
    Check check_;
    Show show_;
    Recovered recovered_;
    Withdraw withdraw_;
    QTimer timer_;
    bool settled_ = false;
};
