#pragma once

#include "lessons/melody.h"
#include "songs/songmode.h"

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

// A song played along with: the child's keys play the tune, the song's
// accompaniment waits for them. Pure logic driven by key presses, releases
// and a clock, so that every path runs in a table test; the window gives it
// the ports that sound, light and hold the song.
namespace lesson {

// How a key is lit by the lesson.
enum class Light {
    Off,
    Song,    // a note of the tune sounding, in the colour of a playing song
    Follow,  // "press me": the next note of the tune
};

// The song position the accompaniment plays up to when nothing holds it.
inline constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();
// Nobody played this long while the lesson waited on its step, the
// accompaniment at rest: the lesson ends, so the next child finds a quiet
// piano. The time the song still plays toward the step does not count.
inline constexpr std::int64_t kIdleEndMs = 60'000;
// The celebration at the end: the lights run across the keyboard one key
// per step, then a last chord rings.
inline constexpr std::int64_t kRunStepMs = 30;
inline constexpr int kRunWidth = 4;  // keys lit at once in the running band
inline constexpr std::int64_t kFinalChordMs = 1500;

class Output {
public:
    virtual ~Output() = default;
    // A note in the tune's own instrument; every on is followed by one off.
    virtual void noteOn(int key) = 0;
    virtual void noteOff(int key) = 0;
    virtual void light(int key, Light light) = 0;
    // The accompaniment plays the song's events before `us` and waits
    // there; kNoLimit lets it play to its end.
    virtual void playSongUntil(std::int64_t us) = 0;
    // The lesson is over; the piano goes back to how the stop button leaves it.
    virtual void finish() = 0;
};

class Lesson {
public:
    // Starts at once: the song is held before the tune's first note and,
    // in follow mode, its keys light. `songLights` is false with
    // --plain-keys: then only the keys to press light. `tempoPercent` is the
    // speed the song plays at (--tempo), which tells when it reaches a step.
    Lesson(SongMode mode, std::vector<melody::Step> steps, Output& out, std::int64_t nowMs, bool songLights,
           int tempoPercent = 100);
    Lesson(const Lesson&) = delete;
    Lesson& operator=(const Lesson&) = delete;

    void press(int key, std::int64_t nowMs);
    void release(int key, std::int64_t nowMs);
    // The accompaniment played its last event.
    void songEnded(std::int64_t nowMs);
    // Runs the celebration and the idle end; call it at nextTickMs() or later.
    void tick(std::int64_t nowMs);
    // When tick has something to do next; kNoLimit once finished.
    std::int64_t nextTickMs() const;

    // Ends the lesson from outside (stop, an instrument, another song): every
    // note it sounds ends and its lights go out. finish() is not called.
    void stop();

    bool finished() const { return phase_ == Phase::Finished; }
    // The step the child plays next; steps().size() once the tune is played.
    std::size_t nextStep() const { return next_; }
    const std::vector<melody::Step>& steps() const { return steps_; }

private:
    enum class Phase { Playing, Celebrating, Finished };

    void sound(int key);
    void silence(int key);
    void setLight(int key, Light light);
    void lightStep();
    void advance(std::int64_t nowMs);
    // Lets the song play up to `us`, and keeps where it is and when it stops.
    void holdSongAt(std::int64_t us, std::int64_t nowMs);
    std::int64_t songPositionUs(std::int64_t nowMs) const;
    // When the lesson ends for want of play, as things stand.
    std::int64_t idleEndMs() const;
    void beginCelebration(std::int64_t nowMs);
    void end();

    SongMode mode_;
    std::vector<melody::Step> steps_;
    Output& out_;
    bool songLights_;
    Phase phase_ = Phase::Playing;
    std::size_t next_ = 0;
    // Keys of the next step pressed while lit (follow).
    std::vector<int> pressedInStep_;
    // Magic: the step each held key started, by key.
    std::multimap<int, std::size_t> heldSteps_;
    // Follow: the step whose ornaments each held key sounds, by key.
    std::multimap<int, std::size_t> graceHeld_;
    std::array<int, 128> sounding_{};  // notes on minus notes off, per key
    std::array<Light, 128> lights_{};
    std::int64_t lastPlayMs_ = 0;
    int tempoPercent_ = 100;
    // The song's own position at songClockMs_, and where it is held.
    std::int64_t songAtUs_ = 0;
    std::int64_t songClockMs_ = 0;
    std::int64_t holdUs_ = 0;
    bool songEnded_ = false;
    std::int64_t celebrationStartMs_ = 0;
    int runFrame_ = 0;  // frames of the running lights shown so far
    std::vector<int> finalChord_;
};

}  // namespace lesson
