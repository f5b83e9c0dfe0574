#pragma once

#include "songs/lessonsound.h"

#include <cstdint>

namespace plat {
class MediaSystem;
}

// A lesson's song from the song files of the media system's folder. The
// tune is found in the file here; the accompaniment goes to the platform's
// song player.
class MediaLessonSound final : public LessonSound {
public:
    explicit MediaLessonSound(plat::MediaSystem& media) : media_(media) {}
    std::optional<songs::Tune> start(const std::string& song) override;
    void playUntil(std::int64_t us) override;
    bool ended() const override;
    void stop() override;

private:
    plat::MediaSystem& media_;
    bool running_ = false;
    std::int64_t limitUs_ = 0;
    std::int64_t endUs_ = 0;
};
