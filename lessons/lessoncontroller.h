#pragma once

#include "lessons/lesson.h"
#include "lessons/lessonsound.h"
#include "songs/songmode.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// A lesson as the window runs it: a song button's song read and held
// through the lesson's sound port, the state machine of lesson.h moved on by
// the keys, by its own timer (its celebration, the minute without play) and
// by the accompaniment's end, which the port reports. The window forwards
// its presses, releases and buttons, and lends it the keys.
class LessonController final : private lesson::Output, private LessonSound::Listener {
public:
    // What a lesson does to the window.
    class Window {
    public:
        virtual ~Window() = default;
        // The tune's notes, on the keyboard's output.
        virtual void noteOn(int key) = 0;
        virtual void noteOff(int key) = 0;
        virtual void light(int key, lesson::Light light) = 0;
        // The lesson of `song` begins: the keys take the tune's instrument.
        virtual void lessonBegins(const std::string& song, const songs::Tune& tune) = 0;
        // `song` cannot be played along with (no tune, or not read): it is
        // played as a song button plays it to listen.
        virtual void playToListen(const std::string& song) = 0;
        // The lesson ended by itself, at the song's end or after a minute
        // without play: the piano is left as the stop button leaves it.
        virtual void lessonFinished() = 0;
    };

    // `songLights` is false with --plain-keys. `clockMs` times the lesson,
    // milliseconds of a steady clock; this object's own when empty.
    LessonController(SongMode mode, bool songLights, LessonSound& sound, Window& window,
                     std::function<std::int64_t()> clockMs = {});
    ~LessonController() override;
    LessonController(const LessonController&) = delete;
    LessonController& operator=(const LessonController&) = delete;

    // Ends what ran and starts reading `song`; the lesson begins, its first
    // key lit, once the song is read.
    void start(const std::string& song);
    // Ends the lesson, or the start under way, and its accompaniment; the
    // keys it sounds end and its lights go out.
    void stop();
    // A key of the keyboard, by MIDI note. False outside a lesson: the key
    // plays as the keyboard's.
    bool press(int key);
    bool release(int key);
    // Moves the lesson on by the clock; its timer calls it when due.
    void tick();

    // The lesson running now; null outside one and while its song is read.
    const lesson::Lesson* current() const { return lesson_.get(); }
    // Wakes the lesson when its clock has something to do next.
    const QTimer& timer() const { return timer_; }

private:
    // lesson::Output
    void noteOn(int key) override { window_.noteOn(key); }
    void noteOff(int key) override { window_.noteOff(key); }
    void light(int key, lesson::Light light) override { window_.light(key, light); }
    void playSongUntil(std::int64_t us) override { sound_.playUntil(us); }
    // Ended from inside the lesson's own call: the stop button's work waits
    // until that call has returned.
    void finish() override { finished_ = true; }

    // LessonSound::Listener
    void songRead(std::optional<songs::Tune> tune) override;
    void songEnded() override;

    // After the lesson was told of a key, the clock or the song: the window
    // is told if it finished, else the timer is set for its next wake-up.
    void afterStep();
    std::int64_t nowMs() const;

    SongMode mode_;
    bool songLights_;
    LessonSound& sound_;
    Window& window_;
    std::function<std::int64_t()> clockMs_;
    QElapsedTimer clock_;
    QTimer timer_;
    std::string reading_;  // the song whose reading is under way; empty when none
    std::unique_ptr<lesson::Lesson> lesson_;
    bool finished_ = false;  // the lesson asked to end: the window is told after its call
};
