/*
 * Drives one play-along lesson at a time: a start asks the sound port for a song, and its answer
 * either builds the lesson or hands the song back to the window for listening. Keys, timer and
 * song end then each go into the lesson and on to afterStep, which sets the next wake-up or
 * reports the end.
 */
#include "lessons/lessoncontroller.h"

#include <algorithm>
#include <limits>
#include <utility>

LessonController::LessonController(SongMode mode, bool songLights, LessonSound& sound, Window& window,
                                   std::function<std::int64_t()> clockMs)
    : mode_(mode), songLights_(songLights), sound_(sound), window_(window), clockMs_(std::move(clockMs))
{
    clock_.start();
    timer_.setObjectName("LessonTimer");
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
    sound_.setListener(this);
}

LessonController::~LessonController()
{
    sound_.setListener(nullptr);
}

std::int64_t LessonController::nowMs() const
{
    return clockMs_ ? clockMs_() : clock_.elapsed();
}

void LessonController::start(const std::string& song)
{
    stop();
    // Set before the port starts, since songRead may arrive before that call returns and is
    // dropped while this is empty.
    reading_ = song;
    sound_.start(song);
}

void LessonController::stop()
{
    timer_.stop();
    const bool running = lesson_ || !reading_.empty();
    reading_.clear();
    if (lesson_) {
        lesson_->stop();
        lesson_.reset();
    }
    finished_ = false;
    if (running)
        sound_.stop();
}

void LessonController::songRead(std::optional<songs::Tune> tune)
{
    if (reading_.empty())
        return;
    // Emptied before the window is called, so a stop() from there finds no start under way and
    // leaves the sound port alone.
    const std::string song = std::exchange(reading_, {});
    if (!tune) {
        window_.playToListen(song);
        return;
    }
    // Comes before the lesson takes the steps out of the tune, and before its constructor lights
    // the first keys.
    window_.lessonBegins(song, *tune);
    finished_ = false;
    lesson_ = std::make_unique<lesson::Lesson>(mode_, std::move(tune->steps), static_cast<lesson::Output&>(*this),
                                                nowMs(), songLights_, sound_.tempoPercent());
    afterStep();
}

void LessonController::songEnded()
{
    if (!lesson_)
        return;
    lesson_->songEnded(nowMs());
    afterStep();
}

bool LessonController::press(int key)
{
    if (!lesson_)
        return false;
    lesson_->press(key, nowMs());
    afterStep();
    return true;
}

bool LessonController::release(int key)
{
    if (!lesson_)
        return false;
    lesson_->release(key, nowMs());
    afterStep();
    return true;
}

void LessonController::tick()
{
    if (!lesson_)
        return;
    const std::int64_t now = nowMs();
    if (now >= lesson_->nextTickMs())
        lesson_->tick(now);
    afterStep();
}

void LessonController::afterStep()
{
    if (!lesson_)
        return;
    if (finished_ || lesson_->finished()) {
        timer_.stop();
        // The window's stop button's work ends this lesson; nothing of it
        // is touched after.
        window_.lessonFinished();
        return;
    }
    // An overdue tick waits 0 ms; one due at 60000 with the clock at 1200 waits 58800. kNoLimit is
    // cut to what the timer's int holds, and an early wake-up only sets the timer again.
    const std::int64_t wait = std::clamp<std::int64_t>(lesson_->nextTickMs() - nowMs(), 0,
                                                       std::numeric_limits<int>::max());
    timer_.start(static_cast<int>(wait));
}
