#pragma once

#include "lessons/lessonsound.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Stands in for a lesson's song: hands out the tune a test gives for a song
// file at once, inside start, and keeps what the window asked of the
// accompaniment.
class RecordingLessons : public LessonSound {
public:
    void setListener(Listener* l) override { listener = l; }
    void start(const std::string& song) override
    {
        started.push_back(song);
        const auto it = tunes.find(song);
        running = it != tunes.end();
        limits.clear();
        answer = running ? std::optional(it->second) : std::nullopt;
        answered = false;
        if (!readLater)
            tell();
    }
    // Tells the listener what the last start found, as the song player does
    // once it read the song (at once, inside start, unless readLater).
    void tell()
    {
        answered = true;
        if (listener)
            listener->songRead(answer);
    }
    void playUntil(std::int64_t us) override { limits.push_back(us); }
    void stop() override
    {
        running = false;
        ++stops;
    }
    // The accompaniment plays its last event: the lesson hears of it, as
    // the song player tells it.
    int tempoPercent() const override { return tempo; }
    void endAccompaniment()
    {
        if (running && listener)
            listener->songEnded();
    }

    std::map<std::string, songs::Tune> tunes;  // by song file
    std::vector<std::string> started;
    std::vector<std::int64_t> limits;  // every playUntil since the last start
    bool running = false;
    int stops = 0;
    bool readLater = false;  // the song read only when the test calls tell()
    int tempo = 100;         // --tempo
    std::optional<songs::Tune> answer;
    bool answered = false;
    Listener* listener = nullptr;
};
