#pragma once

#include "lessons/lessonsound.h"

#include <string>

namespace plat {
class MediaSystem;
}

// A lesson's song from the song files of the media system's folder, on the
// platform's song player: the song plays without its tune, held at the
// tune's next step.
class MediaLessonSound final : public LessonSound {
public:
    explicit MediaLessonSound(plat::MediaSystem& media) : media_(media) {}
    std::optional<songs::Tune> start(const std::string& song) override;
    void playUntil(std::int64_t us) override;
    bool ended() const override;
    void stop() override;

private:
    plat::MediaSystem& media_;
    std::string song_;  // the file playing as a lesson; empty outside one
};
