#pragma once

#include "lessons/songtune.h"

#include <cstdint>
#include <optional>
#include <string>

// The song side of a lesson as the window sees it: the accompaniment, held
// at the tune's next step, and the tune the child's keys play. The tune's
// notes themselves sound on the keyboard's own output, so the keys and the
// song share it and nothing waits for the song to be started.
class LessonSound {
public:
    virtual ~LessonSound() = default;

    // Reads `song` and starts its accompaniment (the song without its tune)
    // held at its very start. The tune and its instrument; nothing when the
    // song cannot be read or has no tune, and then nothing was started.
    virtual std::optional<songs::Tune> start(const std::string& song) = 0;
    // The accompaniment plays the song's events before song time `us` and
    // waits there with nothing left sounding; lesson::kNoLimit lets it
    // play to its end.
    virtual void playUntil(std::int64_t us) = 0;
    // True once the accompaniment played its last event.
    virtual bool ended() const = 0;
    // Ends the accompaniment and silences what it sounded.
    virtual void stop() = 0;
};
