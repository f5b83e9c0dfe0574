#pragma once

#include "lessons/lessonsound.h"

#include <map>
#include <string>
#include <vector>

// Stands in for a lesson's song: hands out the tune a test gives for a song
// file, and keeps what the window asked of the accompaniment.
class RecordingLessons : public LessonSound {
public:
    std::optional<songs::Tune> start(const std::string& song) override
    {
        started.push_back(song);
        const auto it = tunes.find(song);
        if (it == tunes.end())
            return std::nullopt;
        running = true;
        accompanimentEnded = false;
        limits.clear();
        return it->second;
    }
    void playUntil(std::int64_t us) override { limits.push_back(us); }
    bool ended() const override { return running && accompanimentEnded; }
    void stop() override
    {
        running = false;
        ++stops;
    }

    std::map<std::string, songs::Tune> tunes;  // by song file
    std::vector<std::string> started;
    std::vector<std::int64_t> limits;  // every playUntil since the last start
    bool running = false;
    bool accompanimentEnded = false;
    int stops = 0;
};
