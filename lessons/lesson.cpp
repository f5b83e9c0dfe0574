/*
 * Leads a child through a song's tune step by step, letting the song play only as far as the next
 * step's time. A press that completes a step moves the hold on to the following one; once the tune
 * is played and the song has ended, in either order, a run of lights and a closing chord follow,
 * and then the lesson ends. No clock is read here: times come in with the calls, and nextTickMs()
 * tells when tick() is next due. Counts of sounding notes are shared by presses, steps and the
 * chord, so each note stops with its last holder.
 */
#include "lessons/lesson.h"

#include <algorithm>

namespace lesson {
namespace {

// The extra kRunWidth frames let the tail leave the keyboard: in the last one the highest key goes
// dark. Frame number kRunFrames itself is the chord.
constexpr int kRunFrames = melody::kHighestKey - melody::kLowestKey + 1 + kRunWidth;

bool inRange(int key)
{
    return key >= 0 && key < 128;
}

// An open chord on the tune's last note, an octave below where there is
// room: root, fifth and octave, which sounds right in major and in minor.
std::vector<int> finalChordOn(int root)
{
    const int base = root - 12 >= melody::kLowestKey ? root - 12 : root;
    return {base, base + 7, base + 12};
}

}  // namespace

Lesson::Lesson(SongMode mode, std::vector<melody::Step> steps, Output& out, std::int64_t nowMs, bool songLights,
               int tempoPercent)
    : mode_(mode), steps_(std::move(steps)), out_(out), songLights_(songLights), lastPlayMs_(nowMs),
      tempoPercent_(std::max(tempoPercent, 1)), songClockMs_(nowMs)
{
    lights_.fill(Light::Off);
    // Without steps there is nothing to wait for, so the song runs straight to its end.
    holdSongAt(steps_.empty() ? kNoLimit : steps_.front().atUs, nowMs);
    lightStep();
}

std::int64_t Lesson::songPositionUs(std::int64_t nowMs) const
{
    // At 50 percent, 200 ms give 200 * 10 * 50 = 100,000 us of song.
    const std::int64_t played = (nowMs - songClockMs_) * 10 * tempoPercent_;  // ms at the tempo, in us
    return holdUs_ - songAtUs_ <= played ? holdUs_ : songAtUs_ + played;
}

void Lesson::holdSongAt(std::int64_t us, std::int64_t nowMs)
{
    // The position must be taken first, as it is worked out from the clock and hold that the next
    // lines replace.
    songAtUs_ = songPositionUs(nowMs);
    songClockMs_ = nowMs;
    holdUs_ = us;
    out_.playSongUntil(us);
}

std::int64_t Lesson::idleEndMs() const
{
    // Once the tune is played the song runs to its end, which ends the
    // lesson; the minute stays as a guard should that end not be heard.
    if (holdUs_ == kNoLimit)
        return lastPlayMs_ + kIdleEndMs;
    // The moment the song reaches its hold, rounded up to a whole ms: at 100 percent, 1,500 us
    // left make (1,500 + 999) / 1,000 = 2 ms. Idle time counts from there or from the last press,
    // whichever is later, so a long passage before the next step does not end the lesson.
    const std::int64_t restMs = songClockMs_ + (holdUs_ - songAtUs_ + 10 * tempoPercent_ - 1) / (10 * tempoPercent_);
    return std::max(lastPlayMs_, restMs) + kIdleEndMs;
}

void Lesson::sound(int key)
{
    if (!inRange(key))
        return;
    ++sounding_[static_cast<std::size_t>(key)];
    out_.noteOn(key);
}

void Lesson::silence(int key)
{
    if (!inRange(key) || sounding_[static_cast<std::size_t>(key)] == 0)
        return;
    // Two presses of one note end with the last release, as two fingers
    // on one key would.
    if (--sounding_[static_cast<std::size_t>(key)] == 0)
        out_.noteOff(key);
}

void Lesson::setLight(int key, Light light)
{
    if (!inRange(key) || lights_[static_cast<std::size_t>(key)] == light)
        return;
    lights_[static_cast<std::size_t>(key)] = light;
    out_.light(key, light);
}

void Lesson::lightStep()
{
    pressedInStep_.clear();
    if (mode_ != SongMode::Follow || next_ >= steps_.size())
        return;
    for (int key : steps_[next_].keys)
        setLight(key, Light::Follow);
}

void Lesson::advance(std::int64_t nowMs)
{
    ++next_;
    holdSongAt(next_ < steps_.size() ? steps_[next_].atUs : kNoLimit, nowMs);
    lightStep();
}

void Lesson::press(int key, std::int64_t nowMs)
{
    if (phase_ == Phase::Finished)
        return;
    lastPlayMs_ = nowMs;
    if (phase_ == Phase::Celebrating || next_ >= steps_.size()) {
        // The tune is played; the keys still sound, as a piano's do.
        sound(key);
        return;
    }
    if (mode_ == SongMode::Magic) {
        const std::size_t step = next_;
        for (int k : steps_[step].keys) {
            sound(k);
            if (songLights_)
                setLight(k, Light::Song);
        }
        for (int k : steps_[step].grace)
            sound(k);
        // Remembers which step this key started, since next_ moves on before the release comes.
        heldSteps_.emplace(key, step);
        advance(nowMs);
    } else {
        sound(key);
        const std::vector<int>& wanted = steps_[next_].keys;
        // The clamp only keeps the index in bounds; the search in wanted decides. A key already
        // counted has lost its light, so pressing it again sounds but does not count twice.
        const bool lit = lights_[static_cast<std::size_t>(std::clamp(key, 0, 127))] == Light::Follow;
        if (lit && std::find(wanted.begin(), wanted.end(), key) != wanted.end()) {
            pressedInStep_.push_back(key);
            // Goes dark before advance(), which may light the same key again for a repeated note.
            setLight(key, Light::Off);
            if (pressedInStep_.size() == wanted.size()) {
                // The step's ornaments sound with the press that completes
                // it, and end with its release.
                for (int k : steps_[next_].grace)
                    sound(k);
                if (!steps_[next_].grace.empty())
                    graceHeld_.emplace(key, next_);
                advance(nowMs);
            }
        }
    }
    // Reached when the song ended before the tune did; otherwise songEnded() starts the
    // celebration.
    if (next_ >= steps_.size() && songEnded_)
        beginCelebration(nowMs);
}

void Lesson::release(int key, std::int64_t)
{
    if (phase_ == Phase::Finished)
        return;
    if (const auto grace = graceHeld_.find(key); grace != graceHeld_.end()) {
        for (int k : steps_[grace->second].grace)
            silence(k);
        graceHeld_.erase(grace);
    }
    const auto held = heldSteps_.find(key);
    if (held == heldSteps_.end()) {
        silence(key);
        return;
    }
    for (int k : steps_[held->second].keys) {
        silence(k);
        // The note may still sound from an overlapping step held by another key, and then its
        // light stays.
        if (sounding_[static_cast<std::size_t>(k)] == 0 && lights_[static_cast<std::size_t>(k)] == Light::Song)
            setLight(k, Light::Off);
    }
    for (int k : steps_[held->second].grace)
        silence(k);
    heldSteps_.erase(held);
}

void Lesson::songEnded(std::int64_t nowMs)
{
    if (songEnded_ || phase_ != Phase::Playing)
        return;
    songEnded_ = true;
    // A song whose tune goes on after its accompaniment waits for the child.
    if (next_ >= steps_.size())
        beginCelebration(nowMs);
}

void Lesson::beginCelebration(std::int64_t nowMs)
{
    if (phase_ != Phase::Playing)
        return;
    phase_ = Phase::Celebrating;
    celebrationStartMs_ = nowMs;
    runFrame_ = 0;
    const int root = steps_.empty() ? 60 : steps_.back().keys.front();
    finalChord_ = finalChordOn(root);
    // Shows the first frame at once instead of waiting for the next tick.
    tick(nowMs);
}

std::int64_t Lesson::nextTickMs() const
{
    switch (phase_) {
    case Phase::Playing:
        return idleEndMs();
    case Phase::Celebrating:
        if (runFrame_ <= kRunFrames)
            return celebrationStartMs_ + runFrame_ * kRunStepMs;
        // The same sum as the end test in tick(), so a tick at this time does end the lesson.
        return celebrationStartMs_ + kRunFrames * kRunStepMs + kFinalChordMs;
    case Phase::Finished:
        break;
    }
    return kNoLimit;
}

void Lesson::tick(std::int64_t nowMs)
{
    if (phase_ == Phase::Playing) {
        if (nowMs >= idleEndMs())
            end();
        return;
    }
    if (phase_ != Phase::Celebrating)
        return;
    // Follow lights its own colour even with --plain-keys; magic lights as a song does.
    const bool show = mode_ == SongMode::Follow || songLights_;
    const Light colour = mode_ == SongMode::Follow ? Light::Follow : Light::Song;
    // Catches up on every frame due, so a late tick skips none and leaves no key of the run lit.
    // With a width of 3, frame 5 would light the sixth key and darken the third.
    while (runFrame_ <= kRunFrames && nowMs >= celebrationStartMs_ + runFrame_ * kRunStepMs) {
        if (runFrame_ < kRunFrames) {
            const int on = melody::kLowestKey + runFrame_;
            const int off = on - kRunWidth;
            if (show && off >= melody::kLowestKey)
                setLight(off, Light::Off);
            if (show && on <= melody::kHighestKey)
                setLight(on, colour);
        } else {
            for (int key : finalChord_) {
                // Nothing releases the chord but stop(), which end() calls after kFinalChordMs.
                sound(key);
                if (show)
                    setLight(key, colour);
            }
        }
        ++runFrame_;
    }
    if (runFrame_ > kRunFrames && nowMs >= celebrationStartMs_ + kRunFrames * kRunStepMs + kFinalChordMs)
        end();
}

// Silences and darkens everything without calling finish(), which only end() does. One noteOff is
// sent per key, however many presses were counted, and later releases are ignored because the
// phase is Finished.
void Lesson::stop()
{
    if (phase_ == Phase::Finished)
        return;
    phase_ = Phase::Finished;
    for (int key = 0; key < 128; ++key) {
        if (sounding_[static_cast<std::size_t>(key)] > 0) {
            sounding_[static_cast<std::size_t>(key)] = 0;
            out_.noteOff(key);
        }
        setLight(key, Light::Off);
    }
    heldSteps_.clear();
    graceHeld_.clear();
}

void Lesson::end()
{
    stop();
    out_.finish();
}

}  // namespace lesson
