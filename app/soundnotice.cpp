#include "app/soundnotice.h"

#include "midiout/midiout.h"

SoundNotice::SoundNotice(Check check, Show show, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), check_(std::move(check)), show_(std::move(show))
{
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &SoundNotice::poll);
    timer_.start();
}

void SoundNotice::withdrawWhen(Recovered recovered, Withdraw withdraw)
{
    recovered_ = std::move(recovered);
    withdraw_ = std::move(withdraw);
}

void SoundNotice::poll()
{
    if (settled_)
        return;
    const std::optional<plat::MMResult> answer = check_();
    if (!answer)
        return;
    settled_ = true;
    timer_.stop();
    if (*answer == plat::MM_OK)
        return;
    // Qt never fires a timer again inside its own handler, and this one is
    // still inside it while the message is open: a timer of its own asks.
    QTimer watch;
    watch.setInterval(timer_.interval());
    if (recovered_) {
        connect(&watch, &QTimer::timeout, this, [this, &watch] {
            if (!recovered_())
                return;
            watch.stop();
            withdraw_();
        });
        watch.start();
    }
    show_(MidiErrorMessage(*answer));
}
