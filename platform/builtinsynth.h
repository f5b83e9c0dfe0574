#pragma once

#include "platform/audiooutput.h"
#include "platform/midiport.h"
#include "platform/synthengine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace plat {

struct BuiltinSynthOptions {
    SynthConfig synth;
    // Without audio the engine is only rendered on request (offline tests).
    bool playAudio = true;
    // Buffering asked of the sound server, its own latency included: below
    // what a player can tell from zero (about 10 ms), with room for a busy core.
    int latencyUsec = 8000;
    // Where the machine is too busy for that, underruns raise it step by
    // step up to this instead of clicking on.
    int maxLatencyUsec = 20000;
    std::string clientName = "Zvonkushka";
    // How long a sound server that is installed but not answering is waited
    // for (at start, or after it went away) before the sound card is used
    // directly; at start, also when the user is told that there is no sound.
    std::chrono::milliseconds serverWait{10000};
};

// The system's default MIDI output: FluidSynth with the GM SoundFont, played
// on the desktop's audio. Started at the first open and kept for the whole
// run, so reopening a handle costs nothing; a synthesizer that failed to
// start is tried again at the next open. Reaching a sound device is not the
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

    // Success once the synthesizer runs (the SoundFont is loaded).
    Status open() override;
    // Begins the start on a thread of its own, so that loading the SoundFont
    // overlaps the program's own start-up; the next open() waits for it.
    void startInBackground();
    void send(ShortMessage message) override;

    // Null until a start succeeded.
    SynthEngine* engine() const { return engine_.get(); }
    // The stream to the sound server; null offline, before the start, and
    // where no server is to be expected. For figures.
    ServerOutput* serverOutput() const { return server_.get(); }

    // Whether the sound reaches a device, for the one notice at start: none
    // while the start is under way and the server may still answer; then
    // success (a device took the audio, or there is nothing to add: offline,
    // or the synthesizer itself failed and open() said so), or why no sound
    // can be made. Decided once; the output goes on trying either way.
    std::optional<Status> soundCheck() const;

private:
    enum class Verdict { Pending, Sound, Silent };

    Status openLocked();
    Status startEngine();
    void supervise();
    void poke();
    void onWake();

    BuiltinSynthOptions options_;
    mutable std::mutex mutex_;  // the start
    std::thread starter_;       // joined by open() and the destructor
    std::unique_ptr<SynthEngine> engine_;
    std::unique_ptr<ServerOutput> server_;  // destroyed before the engine it plays
    bool serverExpected_ = false;
    std::atomic<bool> engineFailed_{false};
    std::atomic<Verdict> verdict_{Verdict::Pending};

    // The supervisor: takes the card when no server answers, gives it back
    // when one does, and keeps the engine's time running while nothing plays
    // it. It sleeps until poked (a note after silence, the server came or
    // went) or until the next thing it has to do is due.
    std::chrono::steady_clock::time_point startedAt_;
    std::unique_ptr<AudioOutput> card_;  // the supervisor's thread only
    std::thread supervisor_;
    std::mutex superMutex_;
    std::condition_variable superCv_;
    bool poked_ = false;     // guarded by superMutex_
    bool stopping_ = false;  // guarded by superMutex_
};

}  // namespace plat
