#include "platform/synth/builtinsynth.h"

#include "platform/output/backoff.h"
#include "platform/log/log.h"
#include "platform/pulse/soundserver.h"
#include "platform/synth/supervision.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A server that is up answers within milliseconds; one that hangs must not
// hold the window back.
constexpr auto kFirstAnswerWait = 500ms;
// What PipeWire and most sound cards run at, for an engine made before any
// server answered.
constexpr double kDefaultSampleRate = 48000.0;
// While no device takes the audio, the engine is rendered into nothing in
// chunks of this many frames.
constexpr int kSilentClockChunkFrames = 1024;
// A little behind the window's thread, not so far that a busy machine
// starves the load.
constexpr int kLoaderNice = 5;

}  // namespace

BuiltinSynth::BuiltinSynth(BuiltinSynthOptions options) : options_(std::move(options)) {}

BuiltinSynth::~BuiltinSynth()
{
    if (starter_.joinable())
        starter_.join();
    if (engine_)
        engine_->setWakeHandler({});
    stopping_ = true;
    doorbell_.ring();
    if (supervisor_.joinable())
        supervisor_.join();
    card_.reset();
    server_.reset();
    engine_.reset();
}

void BuiltinSynth::startInBackground()
{
    if (starter_.joinable())
        return;
    {
        std::lock_guard lock(heldMutex_);
        starting_ = true;
    }
    starter_ = std::thread([this] {
        if (options_.beforeBackgroundStart)
            options_.beforeBackgroundStart();
        Status outcome;
        {
            std::lock_guard lock(mutex_);
            outcome = openLocked(Loader::Yielding);  // a failure is tried again by the next open()
        }
        startEnded(outcome);
    });
}

void BuiltinSynth::startEnded(const Status& outcome)
{
    if (!outcome) {
        log::warning(log::Area::Sound, PLAT_LOG_TEXT("Log", "the synthesizer cannot start: %1"),
                     {outcome.error().detail});
    }
    {
        std::lock_guard lock(heldMutex_);
        starting_ = false;
        // Nobody heard of this failure yet: open() had answered for the start.
        if (!outcome && holding_)
            lateFailure_ = outcome;
        holding_ = false;
        held_ = {};
    }
    startCv_.notify_all();
}

Status BuiltinSynth::open()
{
    if (engine())
        return {};
    // Read outside the lock: the file may sit on a slow disk.
    if (checkSoundFontHeader(options_.synth.soundFont)) {
        std::lock_guard lock(heldMutex_);
        if (starting_) {
            holding_ = true;
            return {};
        }
    }
    return openAndWait();
}

Status BuiltinSynth::openAndWait()
{
    {
        std::unique_lock lock(heldMutex_);
        startCv_.wait(lock, [this] { return !starting_; });
    }
    std::lock_guard lock(mutex_);
    return openLocked(Loader::Caller);
}

Status BuiltinSynth::openLocked(Loader loader)
{
    if (engine_)
        return {};
    if (!options_.playAudio) {
        Status started = startEngine(loader);
        if (started)
            publish();
        return started;
    }
    // Told before the sound server is asked anything: a missing SoundFont
    // is reported at once.
    if (Status header = checkSoundFontHeader(options_.synth.soundFont); !header) {
        engineFailed_ = true;
        return header;
    }

    serverExpected_ = soundServerExpected(processEnvironment(), pathExists());
    if (serverExpected_ && !server_) {
        // A client library that cannot even run counts as no server.
        Result<std::unique_ptr<ServerOutput>> made =
            makePulseOutput(ServerOutputOptions{options_.clientName, options_.maxLatencyUsec, [this] { poke(); },
                                                [this] {
                                                    releaseDue_ = true;
                                                    poke();
                                                }});
        if (made)
            server_ = std::move(made).value();
        else
            serverExpected_ = false;
    }
    // The engine renders at the rate the server's sink runs at, so nothing
    // resamples.
    const double rate = server_ ? server_->serverRate(kFirstAnswerWait) : 0.0;
    options_.synth.sampleRate = rate > 0 ? rate : kDefaultSampleRate;
    if (Status started = startEngine(loader); !started) {
        server_.reset();
        return started;
    }
    engine_->setWakeHandler([this] { onWake(); });
    if (server_) {
        if (Status playing = server_->start(*engine_, options_.latencyUsec); !playing)
            server_.reset();
    }
    startedAt_ = Clock::now();
    supervisor_ = std::thread([this] { supervise(); });
    publish();
    return {};
}

void BuiltinSynth::publish()
{
    // Under the lock send() takes while the engine is not yet published, so
    // no message can overtake those held before it.
    std::lock_guard lock(heldMutex_);
    for (const ShortMessage& message : held_)
        engine_->send(message);
    held_ = {};
    holding_ = false;
    engine_->setLiveInput(&live_);
    ready_.store(engine_.get(), std::memory_order_release);
}

Status BuiltinSynth::startEngine(Loader loader)
{
    Result<std::unique_ptr<SynthEngine>> made = fail(ErrorKind::SynthFailed, "the synthesizer was not started");
    if (loader == Loader::Yielding) {
        // Reading the samples is most of the start's CPU; on a busy machine
        // with two cores it would take turns with the window's thread, which
        // the child is waiting to see. A thread of its own, so the lower
        // priority ends with the load and is not passed on to the threads
        // that later play the sound.
        std::thread load([this, &made] {
            (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLoaderNice);
            made = SynthEngine::create(options_.synth);
        });
        load.join();
    } else {
        made = SynthEngine::create(options_.synth);
    }
    if (!made) {
        engineFailed_ = true;
        return made.error();
    }
    engineFailed_ = false;
    engine_ = std::move(made).value();
    return {};
}

void BuiltinSynth::send(ShortMessage message)
{
    // The engine is never replaced once published, so no lock is needed to
    // use it.
    if (SynthEngine* e = engine()) {
        e->send(message);
        return;
    }
    std::lock_guard lock(heldMutex_);
    if (SynthEngine* e = engine()) {
        e->send(message);
        return;
    }
    if (holding_ && held_.size() < kMostHeld)
        held_.push_back(message);
}

bool BuiltinSynth::playLive(ShortMessage message)
{
    SynthEngine* e = engine();
    if (!e) {
        send(message);
        return true;
    }
    if (!live_.push(message))
        return false;
    // A paused stream resumes for the note; the render finds it waiting.
    if (message.startsNote())
        e->wake();
    return true;
}

std::optional<Status> BuiltinSynth::soundCheck() const
{
    {
        std::lock_guard lock(heldMutex_);
        if (lateFailure_)
            return *lateFailure_;
    }
    if (!options_.playAudio)
        return Status{};
    switch (verdict_.load()) {
    case Verdict::Sound:
        return Status{};
    case Verdict::Silent:
        return Status(fail(ErrorKind::NoAudio, "no PulseAudio or PipeWire server answered within "
                                                   + std::to_string(options_.serverWait.count() / 1000)
                                                   + " s and no ALSA sound card could be opened"));
    case Verdict::Pending:
        break;
    }
    if (engineFailed_)
        return Status{};
    return std::nullopt;
}

bool BuiltinSynth::soundReaches() const
{
    return !options_.playAudio || reaching_.load();
}

void BuiltinSynth::onWake()
{
    if (server_)
        server_->wake();
    // A supervisor asleep for good (its last look found the stream paused)
    // starts looking at the log's news again; a stream that resumed after
    // that look has the flag still up.
    if (!server_ || !server_->connected() || supervisorAsleep_.exchange(false))
        poke();
}

void BuiltinSynth::poke()
{
    doorbell_.ring();
}

void BuiltinSynth::supervise()
{
    const Clock::time_point deadline = startedAt_ + options_.serverWait;
    Clock::time_point serverSeenAt = startedAt_;
    Backoff cardBackoff;
    Clock::time_point cardTryAt = startedAt_;
    bool cardTried = false;
    Clock::time_point lastBusy = startedAt_;
    bool clockRunning = false;
    Clock::time_point clockAt = startedAt_;
    std::vector<float> scratch(2 * kSilentClockChunkFrames);
    // What the log was last told, so that each change is one line.
    bool serverWasUp = false;
    bool serverEverUp = false;
    bool cardInUse = false;
    bool cardWasUsed = false;  // since the server was last seen
    bool cardFailureTold = false;
    long long bufferTold = options_.latencyUsec;

    while (!stopping_) {
        doorbell_.clear();
        // Up before the stream is looked at, so that a stream resumed after
        // this look finds it up and pokes.
        supervisorAsleep_ = true;

        const Clock::time_point now = Clock::now();
        const bool serverUp = server_ && server_->connected();
        const bool streamPlaying = serverUp && !server_->paused();
        const bool busy = !engine_->isIdle();
        if (busy)
            lastBusy = now;
        if (serverUp)
            serverSeenAt = now;
        supervision::Scene scene{.now = now,
                                 .serverExpected = serverExpected_,
                                 .serverUp = serverUp,
                                 .busy = busy,
                                 .cardOpen = static_cast<bool>(card_),
                                 .cardTried = cardTried,
                                 .serverSeenAt = serverSeenAt,
                                 .lastBusy = lastBusy,
                                 .cardTryAt = cardTryAt,
                                 .serverWait = options_.serverWait,
                                 .streamPlaying = streamPlaying};

        switch (supervision::cardStep(scene)) {
        case supervision::CardStep::Leave:
            break;
        case supervision::CardStep::ServerTakesOver:
            card_.reset();
            cardBackoff.reset();
            cardTried = false;
            break;
        case supervision::CardStep::Release:
            card_.reset();
            break;
        case supervision::CardStep::Try: {
            cardTried = true;
            std::unique_ptr<AudioOutput> card = makeAlsaOutput();
            if (card->start(*engine_, options_.latencyUsec)) {
                card_ = std::move(card);
                cardBackoff.reset();
                lastBusy = now;
            } else {
                cardTryAt = now + cardBackoff.next();
                // At start the program tells the user, and the log, that
                // there is no sound; this is the detail.
                if (!cardFailureTold) {
                    cardFailureTold = true;
                    log::debug(log::Area::Sound,
                               serverExpected_
                                   ? PLAT_LOG_TEXT("Log", "no sound server answers and the sound card cannot be "
                                                          "opened: no sound until one of them can be used")
                                   : PLAT_LOG_TEXT("Log", "the sound card cannot be opened: no sound until it "
                                                          "can be used"));
                }
            }
            break;
        }
        }
        // The log hears of each change of device once, from here rather
        // than from the stream's thread, which renders the sound.
        if (serverUp != serverWasUp) {
            if (serverUp && serverEverUp) {
                log::info(log::Area::Sound, PLAT_LOG_TEXT("Log", "the sound server is back (%1); the sound "
                                                                 "plays there again"),
                          {server_->describe()});
            } else if (serverUp && (cardWasUsed || cardFailureTold)) {
                log::info(log::Area::Sound,
                          PLAT_LOG_TEXT("Log", "the sound server answered late (%1); the sound plays there now"),
                          {server_->describe()});
            } else if (serverUp) {
                log::debug(log::Area::Sound, PLAT_LOG_TEXT("Log", "the sound plays on %1"), {server_->describe()});
            } else {
                log::warning(log::Area::Sound, PLAT_LOG_TEXT("Log", "the sound server is lost; waiting for it to "
                                                                    "come back"));
            }
            serverWasUp = serverUp;
            serverEverUp = serverEverUp || serverUp;
            cardWasUsed = false;
            cardFailureTold = false;
        }
        // While no server answers, the card is taken and let go with each
        // spell of sound; the log hears of the first time only.
        if (static_cast<bool>(card_) != cardInUse) {
            cardInUse = static_cast<bool>(card_);
            if (cardInUse && serverExpected_ && !cardWasUsed) {
                log::warning(log::Area::Sound, PLAT_LOG_TEXT("Log", "no sound server answers; the sound plays on "
                                                                    "the sound card directly while it sounds"));
            } else if (cardInUse) {
                log::debug(log::Area::Sound, PLAT_LOG_TEXT("Log", "the sound plays on %1"), {card_->describe()});
            } else {
                log::debug(log::Area::Sound, PLAT_LOG_TEXT("Log", "the sound card is let go"));
            }
            cardWasUsed = cardWasUsed || cardInUse;
        }
        // What the render kept for the log, FluidSynth's messages from
        // inside a render.
        log::writeDeferred();
        if (server_) {
            const long long buffer = server_->bufferUsec();
            if (buffer > bufferTold) {
                log::warning(log::Area::Sound,
                             PLAT_LOG_TEXT("Log", "the sound output's buffer is raised to %1 ms: the sound server ran "
                                                  "out of sound %2 times"),
                             {std::to_string(buffer / 1000), std::to_string(server_->underruns())});
            } else if (buffer < bufferTold) {
                log::debug(log::Area::Sound, PLAT_LOG_TEXT("Log", "the sound output's buffer is back down to %1 ms"),
                           {std::to_string(buffer / 1000)});
            }
            bufferTold = buffer;
        }

        // The stream paused for silence: instruments kept for notes that rang
        // on after their instrument was changed are let go here, not on the
        // audio thread, where a note pressed that instant would wait for it.
        if (releaseDue_.exchange(false))
            engine_->releaseKeptPrograms();

        const bool playing = serverUp || card_;
        reaching_ = playing;
        verdict_ = supervision::verdict(verdict_, playing, now, deadline);

        if (supervision::silentClockRuns(playing, busy)) {
            if (clockRunning) {
                const Clock::duration elapsed = supervision::silentClockSpan(now, clockAt);
                auto frames = static_cast<long>(std::chrono::duration<double>(elapsed).count() * engine_->sampleRate());
                while (frames > 0) {
                    const int n = static_cast<int>(std::min<long>(frames, kSilentClockChunkFrames));
                    engine_->renderInterleaved(scratch.data(), n);
                    frames -= n;
                }
            }
            clockRunning = true;
            clockAt = now;
        } else {
            clockRunning = false;
        }

        scene.cardOpen = static_cast<bool>(card_);
        scene.cardTryAt = cardTryAt;
        const Clock::time_point wakeAt = supervision::nextTurn(scene, verdict_, deadline, clockRunning);

        if (wakeAt != Clock::time_point::max())
            supervisorAsleep_ = false;
        if (!stopping_)
            doorbell_.waitUntil(wakeAt);
    }
}

}  // namespace plat
