#pragma once

#include <algorithm>
#include <chrono>

// The decisions of the built-in synthesizer's supervisor thread, which
// chooses the device the sound goes to: the sound server's stream, or the
// sound card straight where no server answers; when to say that no sound can
// be made; when the engine keeps time into nothing; when to look again. Each
// is a pure function of what one turn of the supervisor sees, so that it can
// be tested alone; BuiltinSynth::supervise() only carries them out.
namespace plat::supervision {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;
using namespace std::chrono_literals;

// While the card stands in for a server that did not answer, it is let go
// after this much silence, so that a server starting late finds it free.
inline constexpr Duration kCardIdleRelease = 500ms;
// While no device takes the audio, the engine is still rendered, into
// nothing, in steps this long: a song goes on in time and notes played
// meanwhile end, so nothing of that time is heard late when a device
// returns. A late turn renders no more than the most at once.
inline constexpr Duration kSilentClockStep = 20ms;
inline constexpr Duration kSilentClockMostAtOnce = 200ms;
// While the server's stream plays, the supervisor looks this often at what
// the stream's thread, which renders and so writes nothing, left for the
// log: a raised buffer, FluidSynth's messages. Paused, it needs no look:
// the pause itself wakes the supervisor.
inline constexpr Duration kLogLook = 500ms;

// What one turn of the supervisor sees.
struct Scene {
    TimePoint now;
    bool serverExpected = false;  // a server is installed, or its socket is there
    bool serverUp = false;        // the stream to it is connected
    bool busy = false;            // something sounds, or a song plays
    bool cardOpen = false;
    bool cardTried = false;       // since the server was last up
    TimePoint serverSeenAt;       // the last turn the server was up (or the start)
    TimePoint lastBusy;           // the last turn something sounded (or the card opened)
    TimePoint cardTryAt;          // not before this after a failed try
    Duration serverWait = 10s;    // how long a missing server is waited for
    bool streamPlaying = false;   // the server's stream is up and not paused for silence
};

// Where a server is expected, the card is left to it until it has not
// answered for the whole wait: it may be starting, or restarting.
constexpr bool cardAllowed(const Scene& s)
{
    return !s.serverExpected || s.now >= s.serverSeenAt + s.serverWait;
}

enum class CardStep {
    Leave,            // nothing to do
    ServerTakesOver,  // the server is up: the card is let go, its tries start afresh
    Release,          // the card stood in for the server and sound ended: let go
    Try,              // open the card
};

constexpr CardStep cardStep(const Scene& s)
{
    if (s.serverUp)
        return CardStep::ServerTakesOver;
    if (!cardAllowed(s))
        return CardStep::Leave;
    if (s.cardOpen)
        return s.serverExpected && !s.busy && s.now - s.lastBusy >= kCardIdleRelease ? CardStep::Release
                                                                                      : CardStep::Leave;
    // While silent, the card is tried once, so that a missing one is told
    // at once; after that only when there is something to play.
    if ((s.busy || !s.cardTried) && s.now >= s.cardTryAt)
        return CardStep::Try;
    return CardStep::Leave;
}

// Whether sound can be made, as the window is told once: sound as soon as a
// device takes the audio, silence when none did by the deadline.
enum class Verdict { Pending, Sound, Silent };

constexpr Verdict verdict(Verdict current, bool playing, TimePoint now, TimePoint deadline)
{
    if (current != Verdict::Pending)
        return current;
    if (playing)
        return Verdict::Sound;
    return now >= deadline ? Verdict::Silent : Verdict::Pending;
}

// The engine keeps time into nothing while something sounds and no device
// takes the audio.
constexpr bool silentClockRuns(bool playing, bool busy)
{
    return !playing && busy;
}

// How much to render into nothing at a turn, the clock having been kept up
// to `clockAt`.
constexpr Duration silentClockSpan(TimePoint now, TimePoint clockAt)
{
    return std::min<Duration>(now - clockAt, kSilentClockMostAtOnce);
}

// When the next turn is due, unless something wakes the supervisor first;
// TimePoint::max() when only such news can change anything. `after` is the
// scene after this turn's card step (the card opened or let go, the next try
// timed).
constexpr TimePoint nextTurn(const Scene& after, Verdict v, TimePoint deadline, bool clockRunning)
{
    TimePoint at = TimePoint::max();
    if (v == Verdict::Pending)
        at = std::min(at, deadline);
    if (after.serverUp)
        return after.streamPlaying ? std::min(at, after.now + kLogLook) : at;
    const bool allowed = cardAllowed(after);
    if (after.busy && !allowed)
        at = std::min(at, after.serverSeenAt + after.serverWait);
    if (after.busy && allowed && !after.cardOpen)
        at = std::min(at, after.cardTryAt);
    if (after.cardOpen && after.serverExpected)
        at = std::min(at, after.now + kCardIdleRelease);
    if (clockRunning)
        at = std::min(at, after.now + kSilentClockStep);
    return at;
}

}  // namespace plat::supervision
