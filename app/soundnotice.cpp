#include "app/soundnotice.h"

#include "mainwindow/dialogs.h"
#include "midiout/midiout.h"

SoundNotice::SoundNotice(Check check, FormDialogs& dialogs, std::function<void()> afterMessage,
                         std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), check_(std::move(check)), dialogs_(dialogs), afterMessage_(std::move(afterMessage))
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
    dialogs_.showMessage(QString::fromStdString(MidiErrorText(*answer)));
    if (afterMessage_)
        afterMessage_();
}
