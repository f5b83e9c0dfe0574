#pragma once

#include "lessons/songtune.h"

#include <cstdint>
#include <optional>
#include <string>

// The song side of a lesson: the accompaniment, held at the tune's next
// step, and the tune the child's keys play. The tune's notes themselves
// sound on the keyboard's own output, so the keys and the song share it and
// nothing waits for the song to be started.
class LessonSound {
public:
    // What the song side tells its lesson, on the thread that started it.
    class Listener {
    public:
        virtual ~Listener() = default;
        // The song of the last start was read: its tune and instrument, the
        // accompaniment (the song without its tune) held at its very start;
        // nothing when the song cannot be read or has no tune, and then
        // nothing plays.
        virtual void songRead(std::optional<songs::Tune> tune) = 0;
        // The accompaniment played its last event.
        virtual void songEnded() = 0;
    };

    virtual ~LessonSound() = default;

    // Who hears of the songs from now on; null for nobody.
    virtual void setListener(Listener* listener) = 0;
    // Starts reading `song`, off the caller's thread, and returns; the
    // listener hears songRead once, unless stop() comes first (a stand-in
    // may tell it before start returns).
    virtual void start(const std::string& song) = 0;
    // The accompaniment plays the song's events before song time `us` and
    // waits there with nothing left sounding; lesson::kNoLimit lets it
    // play to its end.
    virtual void playUntil(std::int64_t us) = 0;
    // Ends the accompaniment, or the start under way, and silences what it
    // sounded.
    virtual void stop() = 0;
    // The speed the accompaniment plays at, in percent of the song's own
    // (--tempo): it tells when the song reaches a step.
    virtual int tempoPercent() const { return 100; }
};
