#include "platform/builtinsynth.h"

namespace plat {

BuiltinSynth::BuiltinSynth(BuiltinSynthOptions options) : options_(std::move(options)) {}

BuiltinSynth::~BuiltinSynth()
{
    if (starter_.joinable())
        starter_.join();
    output_.reset();
    engine_.reset();
}

void BuiltinSynth::startInBackground()
{
    if (starter_.joinable())
        return;
    starter_ = std::thread([this] {
        std::lock_guard lock(mutex_);
        (void)openLocked();  // the next open() tries again and reports
    });
}

Status BuiltinSynth::open()
{
    // Only the thread that asked for the background start joins it.
    if (starter_.joinable())
        starter_.join();
    std::lock_guard lock(mutex_);
    return openLocked();
}

Status BuiltinSynth::openLocked()
{
    if (options_.playAudio && output_ && output_->alive())
        return {};
    if (!options_.playAudio && engine_)
        return {};
    if (!options_.playAudio)
        return startEngine();
    return startAudio();
}

Status BuiltinSynth::startEngine()
{
    Result<std::unique_ptr<SynthEngine>> made = SynthEngine::create(options_.synth);
    if (!made)
        return made.error();
    engine_ = std::move(made).value();
    return {};
}

Status BuiltinSynth::startAudio()
{
    // A broken stream (the server restarted) is replaced by a new one.
    output_.reset();
    Result<std::unique_ptr<AudioOutput>> pulse = connectPulseOutput(options_.clientName);
    std::unique_ptr<AudioOutput> out = pulse ? std::move(pulse).value() : makeAlsaOutput();

    if (!engine_) {
        // The engine renders at the rate the audio runs at, so nothing resamples.
        options_.synth.sampleRate = out->preferredSampleRate();
        if (Status started = startEngine(); !started)
            return started;
    }
    Status playing = out->start(*engine_, options_.latencyUsec);
    if (playing) {
        output_ = std::move(out);
        return {};
    }
    const std::string pulseWhy = pulse ? std::string("PulseAudio stream failed") : pulse.error().detail;
    return fail(ErrorKind::NoAudio, pulseWhy + "; " + playing.error().detail);
}

void BuiltinSynth::send(ShortMessage message)
{
    // The engine is never replaced once made, so no lock is needed to use it.
    if (SynthEngine* e = engine_.get())
        e->send(message);
}

}  // namespace plat
