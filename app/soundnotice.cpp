#include "app/soundnotice.h"

#include "midiout/midiout.h"

SoundNotice::SoundNotice(Check check, Show show, std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), check_(std::move(check)), show_(std::move(show))
{
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &SoundNotice::poll);
    timer_.start();
}

void SoundNotice::poll()
{
    if (settled_)
        return;
    const std::optional<plat::MMResult> answer = check_();
    if (!answer)
        return;
    // Settled before the dialog opens: its own event loop runs the timer.
    settled_ = true;
    timer_.stop();
    if (*answer == plat::MM_OK)
        return;
    show_(QString::fromStdString(MidiErrorText(*answer)));
}
