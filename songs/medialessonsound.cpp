#include "songs/medialessonsound.h"

#include "platform/media/mediacommand.h"
#include "platform/media/songfile.h"

std::optional<songs::Tune> MediaLessonSound::start(const std::string& song)
{
    stop();
    const auto file = plat::readSongFile(media_.songPath(song));
    if (!file)
        return std::nullopt;
    auto tune = songs::readTune(file.value());
    if (!tune)
        return std::nullopt;
    running_ = true;
    limitUs_ = 0;
    endUs_ = tune->steps.back().atUs;
    return tune;
}

void MediaLessonSound::playUntil(std::int64_t us)
{
    limitUs_ = us;
}

bool MediaLessonSound::ended() const
{
    return running_ && limitUs_ > endUs_;
}

void MediaLessonSound::stop()
{
    running_ = false;
}
