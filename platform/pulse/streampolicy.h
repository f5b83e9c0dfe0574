#pragma once

#include <cstdint>

// The decisions of the stream to the sound server, kept apart from the
// client library's calls so that each can be tested alone: how big the
// buffer is, where the connection stands and what moves it on, when the
// stream pauses, and how the engine keeps time while the server does not
// ask for audio. Times are microseconds of the monotonic clock.
namespace plat::stream {

using Usec = std::uint64_t;
inline constexpr Usec kMsec = 1000;
inline constexpr Usec kSecond = 1000 * kMsec;

// The buffer asked of the server. It starts small for quick keys; an
// underrun (the server ran out of our audio: a busy or slow machine) raises
// it one step, up to `most`, rather than clicking every so often; after
// long sound without one it comes a step down again, so that a nightly
// update does not leave the keys slow for good.
class BufferPolicy {
public:
    // Where the program's stream starts: the smallest buffer that two cores
    // kept busy, with no real-time rights, played through a held key without
    // an underrun (4 and 5 ms did not, every time); with the sink's own
    // latency the server reports about 5 ms. The most bridges the stalls of
    // a loaded machine.
    static constexpr int kStartUsec = 6000;
    static constexpr int kMostUsec = 20000;
    static constexpr int kStepUsec = 2000;
    // One starved moment is often reported twice, so raises are kept apart.
    static constexpr Usec kRaiseSpacing = 250 * kMsec;
    static constexpr double kCalmSecondsBeforeLowering = 600.0;
    // A server that runs on after a stall finds our stream empty and says
    // so; that is its own stop, not a sign that our buffer is too short.
    static constexpr Usec kIgnoreAfterStall = 1 * kSecond;

    constexpr BufferPolicy(int baseUsec, int mostUsec) : base_(baseUsec), most_(mostUsec), current_(baseUsec) {}

    constexpr int current() const { return current_; }

    // An underrun at `now`; true when the buffer was raised.
    constexpr bool underrun(Usec now)
    {
        calmSeconds_ = 0.0;
        if (stallEnded_ && now - stallEndedAt_ < kIgnoreAfterStall)
            return false;
        if (current_ >= most_ || (raised_ && now - lastRaise_ < kRaiseSpacing))
            return false;
        raised_ = true;
        lastRaise_ = now;
        current_ = current_ + kStepUsec < most_ ? current_ + kStepUsec : most_;
        return true;
    }

    // `seconds` more of sound played; true when the buffer came a step down.
    constexpr bool played(double seconds)
    {
        calmSeconds_ += seconds;
        if (current_ <= base_ || calmSeconds_ <= kCalmSecondsBeforeLowering)
            return false;
        calmSeconds_ = 0.0;
        current_ = current_ - kStepUsec > base_ ? current_ - kStepUsec : base_;
        return true;
    }

    // The server asks for audio again after a stall.
    constexpr void stallEnded(Usec now)
    {
        stallEnded_ = true;
        stallEndedAt_ = now;
    }

private:
    int base_;
    int most_;
    int current_;
    double calmSeconds_ = 0.0;
    bool raised_ = false;
    Usec lastRaise_ = 0;
    bool stallEnded_ = false;
    Usec stallEndedAt_ = 0;
};

// Where the connection stands.
enum class Link {
    Trying,   // a context is connecting, the next try is already timed
    Ready,    // the server answered; the stream is being made (the next
              // try stays timed until it plays)
    Playing,  // the stream is up (corked or not)
    Waiting,  // the server went away; the next try is timed
};

// The context or stream failed or ended.
struct AfterLoss {
    Link link;
    bool timeNextTry;  // false: a try is timed already
};
constexpr AfterLoss afterLoss(Link link)
{
    if (link == Link::Waiting || link == Link::Trying)
        return {link, false};
    return {Link::Waiting, true};
}

// The server's socket appeared: a server that comes back is tried at once,
// not at the next step of the backoff, unless one already answered.
constexpr bool socketBringsTryForward(Link link)
{
    return link == Link::Trying || link == Link::Waiting;
}

// After this much silence with nothing playing, the stream is corked so an
// idle program costs no CPU; the next note uncorks it.
inline constexpr double kIdleSecondsBeforePause = 0.3;

constexpr bool pauseDue(long silentFrames, double rate, bool engineIdle)
{
    return engineIdle && static_cast<double>(silentFrames) > rate * kIdleSecondsBeforePause;
}

// A playing stream is asked for audio every few milliseconds. A server that
// has not asked for this long has stopped (hung, or stopped in a debugger):
// it could not play in time what it would ask for now, so the engine goes
// on in time into nothing, in steps, and what is pressed meanwhile ends
// unheard, as it would have in a room whose speakers were off.
class StallClock {
public:
    static constexpr Usec kStall = 100 * kMsec;
    static constexpr Usec kStep = 20 * kMsec;
    static constexpr Usec kMostAtOnce = 200 * kMsec;

    constexpr bool stalled() const { return stalled_; }

    // The server asked for audio at `now` (or the stream resumed); the
    // stall is over, if there was one. True when there was.
    constexpr bool asked(Usec now)
    {
        lastAsked_ = now;
        const bool was = stalled_;
        stalled_ = false;
        return was;
    }

    // When to look again whether the server still asks.
    constexpr Usec checkAt() const { return stalled_ ? silentUntil_ + kStep : lastAsked_ + kStall; }

    // A look at `now`: how much time to render into nothing (0 while the
    // server still asks). The server's buffer, `bufferUsec`, covered the
    // start of the stall.
    constexpr Usec silentSpan(Usec now, Usec bufferUsec)
    {
        if (!stalled_) {
            if (now < lastAsked_ + kStall)
                return 0;
            stalled_ = true;
            silentUntil_ = lastAsked_ + bufferUsec;
        }
        const Usec span = now > silentUntil_ ? now - silentUntil_ : 0;
        silentUntil_ = now;
        return span < kMostAtOnce ? span : kMostAtOnce;
    }

    // The stream paused or was lost: nothing to keep time for.
    constexpr void stop() { stalled_ = false; }

private:
    bool stalled_ = false;
    Usec lastAsked_ = 0;
    Usec silentUntil_ = 0;
};

}  // namespace plat::stream
