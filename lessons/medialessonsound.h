#pragma once

#include "lessons/lessonsound.h"

#include <QObject>

#include <cstdint>
#include <string>

class QSocketNotifier;

namespace plat {
class MediaSystem;
}

// A lesson's song from the song files of the media system's folder, on the
// platform's song player: the song is read and parsed once, on the song's
// start thread, and that one plan gives both the tune and the
// accompaniment, which plays without its tune, held at the tune's next
// step. What the start found comes back to the thread that made this
// object, through its event loop, and so does the song's end, which the
// render rings.
class MediaLessonSound final : public QObject, public LessonSound {
public:
    explicit MediaLessonSound(plat::MediaSystem& media, QObject* parent = nullptr);
    ~MediaLessonSound() override;
    MediaLessonSound(const MediaLessonSound&) = delete;
    MediaLessonSound& operator=(const MediaLessonSound&) = delete;

    void setListener(Listener* listener) override { listener_ = listener; }
    void start(const std::string& song) override;
    void playUntil(std::int64_t us) override;
    void stop() override;
    int tempoPercent() const override;

private:
    // On this object's thread, for the start `generation`.
    void read(std::uint64_t generation, std::optional<songs::Tune> tune);
    void songEndRang();

    plat::MediaSystem& media_;
    Listener* listener_ = nullptr;
    std::string song_;              // the file started as a lesson; empty outside one
    bool held_ = false;             // its accompaniment plays: its end is the lesson's
    std::uint64_t generation_ = 0;  // changed by every start and stop: an older answer is dropped
    QSocketNotifier* songEnds_ = nullptr;
};
