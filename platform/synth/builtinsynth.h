#pragma once

#include "platform/output/audiooutput.h"
#include "platform/midi/midiport.h"
#include "platform/realtime/bell.h"
#include "platform/synth/supervision.h"
#include "platform/engine/synthengine.h"
#include "platform/pulse/streampolicy.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plat {

struct BuiltinSynthOptions {
    SynthConfig synth;
    // Without audio the engine is only rendered on request (offline tests).
    bool playAudio = true;
    // Buffering asked of the sound server, its own latency included: well
    // below what a player can tell from zero (about 10 ms), and no more than
    // a busy two-core machine needs.
    int latencyUsec = stream::BufferPolicy::kStartUsec;
    // Where the machine is too busy for that, underruns raise it step by
    // step up to this instead of clicking on.
    int maxLatencyUsec = stream::BufferPolicy::kMostUsec;
    std::string clientName = "Zvonkushka";
    // How long a sound server that is installed but not answering is waited
    // for (at start, or after it went away) before the sound card is used
    // directly; at start, also when the user is told that there is no sound.
    std::chrono::milliseconds serverWait{10000};
    // Called on the thread of a background start before anything is loaded:
    // the program holds the load there until its window is up, a test to
    // send while the start is under way.
    std::function<void()> beforeBackgroundStart;
};

// The system's default MIDI output: FluidSynth with the GM SoundFont, played
// on the desktop's audio. Started at the first open and kept for the whole
// run, so reopening a handle costs nothing; a synthesizer that failed to
// start is tried again at the next open. While a start begun in the
// background is still loading the SoundFont, an open succeeds at once and
// the messages sent meanwhile are held and played, in order, the moment the
// synthesizer runs: the window need not wait for the load, and a key touched
// as soon as it shows still sounds. Reaching a sound device is not the
// open's business: the stream to the sound server waits for a server that
// is not there yet and comes back by itself after the server restarts, and
// where no server answers the sound card is played directly, but only while
// something sounds, so a server starting late finds it free.
class BuiltinSynth final : public MidiOutPort {
public:
    explicit BuiltinSynth(BuiltinSynthOptions options = {});
    ~BuiltinSynth() override;
    BuiltinSynth(const BuiltinSynth&) = delete;
    BuiltinSynth& operator=(const BuiltinSynth&) = delete;

    // Success once the synthesizer runs (the SoundFont is loaded), or at
    // once while a start in the background is loading a file that looks like
    // a SoundFont; should that start fail after all, soundCheck() says so.
    // A file that is missing or no SoundFont fails here, without waiting.
    Status open() override;
    // As open(), but never answers before the start under way has ended:
    // for whoever needs engine() right after.
    Status openAndWait();
    // Begins the start on a thread of its own, so that loading the SoundFont
    // overlaps the program's own start-up and the window's.
    void startInBackground();
    void send(ShortMessage message) override;
    // A MIDI keyboard's note or pedal, from the MIDI input thread: once the
    // synthesizer runs, played by the render at its next block without
    // waiting for any lock the window's thread may hold; before, held with
    // the others. False when it was dropped, the render being that far
    // behind.
    bool playLive(ShortMessage message);

    // How many messages are held at most while the SoundFont loads: far
    // more than a child's hands send in that time.
    static constexpr std::size_t kMostHeld = 4096;

    // Null until a start succeeded; never changes after that.
    SynthEngine* engine() const { return ready_.load(std::memory_order_acquire); }
    // The stream to the sound server; null offline, before the start, and
    // where no server is to be expected. For figures.
    ServerOutput* serverOutput() const { return engine() ? server_.get() : nullptr; }

    // Whether the sound reaches a device, for the one notice at start: none
    // while the start is under way and the server may still answer; then
    // success (a device took the audio, or there is nothing to add: offline,
    // or the synthesizer itself failed and open() said so), or why no sound
    // can be made: no device, or a start that failed after open() had
    // already answered for it. Decided once; the output goes on trying
    // either way.
    std::optional<Status> soundCheck() const;
    // Whether a device takes the audio now (always, offline): unlike
    // soundCheck(), this follows the sound server coming and going.
    bool soundReaches() const;

private:
    using Verdict = supervision::Verdict;

    // Who loads the SoundFont: the calling thread, or one that yields to
    // the window's while the program starts.
    enum class Loader { Caller, Yielding };

    Status openLocked(Loader loader);
    Status startEngine(Loader loader);
    void publish();
    void startEnded(const Status& outcome);
    void supervise();
    void poke();
    void onWake();

    BuiltinSynthOptions options_;
    mutable std::mutex mutex_;  // the start
    std::thread starter_;       // joined by the destructor
    std::unique_ptr<SynthEngine> engine_;  // under mutex_ until published
    LiveQueue live_;
    // Set once the engine runs and the messages held for it were played;
    // from then on send() plays straight into it.
    std::atomic<SynthEngine*> ready_{nullptr};

    // The background start and the messages held for it. Never held while
    // the SoundFont loads, so the window never waits on it.
    mutable std::mutex heldMutex_;
    std::condition_variable startCv_;
    bool starting_ = false;           // guarded by heldMutex_
    bool holding_ = false;            // open() answered early; guarded by heldMutex_
    std::vector<ShortMessage> held_;  // guarded by heldMutex_
    std::optional<Status> lateFailure_;  // guarded by heldMutex_
    std::unique_ptr<ServerOutput> server_;  // destroyed before the engine it plays
    bool serverExpected_ = false;
    std::atomic<bool> engineFailed_{false};
    std::atomic<Verdict> verdict_{Verdict::Pending};
    std::atomic<bool> reaching_{false};  // written by the supervisor
    std::atomic<bool> releaseDue_{false};  // the stream paused; for the supervisor

    // The supervisor: takes the card when no server answers, gives it back
    // when one does, and keeps the engine's time running while nothing plays
    // it. It sleeps until poked (a note after silence, the server came or
    // went, the stream paused) or until the next thing it has to do is due.
    // A poke takes no lock: the stream's own thread pokes it too.
    std::chrono::steady_clock::time_point startedAt_;
    std::unique_ptr<AudioOutput> card_;  // the supervisor's thread only
    std::thread supervisor_;
    rt::Bell doorbell_;
    std::atomic<bool> stopping_{false};
    // Up while the supervisor sleeps with no time set, so that a note which
    // resumes the stream wakes it to look at the log's news while it plays.
    std::atomic<bool> supervisorAsleep_{false};
};

}  // namespace plat
