#include "builtinsynth.h"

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
        openLocked();
    });
}

MMResult BuiltinSynth::open()
{
    // Only the thread that asked for the background start joins it.
    if (starter_.joinable())
        starter_.join();
    std::lock_guard lock(mutex_);
    return openLocked();
}

MMResult BuiltinSynth::openLocked()
{
    if (options_.playAudio && output_ && output_->alive())
        return MM_OK;
    if (!options_.playAudio && engine_)
        return MM_OK;
    if (!options_.playAudio)
        return startEngine();
    return startAudio();
}

MMResult BuiltinSynth::startEngine()
{
    std::string why;
    engine_ = SynthEngine::create(options_.synth, &why);
    if (!engine_) {
        lastError_ = why;
        return why.find("SoundFont") != std::string::npos ? MM_NO_SOUNDFONT : MM_SYNTH_FAILED;
    }
    return MM_OK;
}

MMResult BuiltinSynth::startAudio()
{
    // A broken stream (the server restarted) is replaced by a new one.
    output_.reset();
    std::string pulseWhy;
    std::unique_ptr<AudioOutput> out = connectPulseOutput(options_.clientName, &pulseWhy);
    std::string alsaWhy;
    if (!out)
        out = connectAlsaOutput(&alsaWhy);

    if (!engine_) {
        // The engine renders at the rate the audio runs at, so nothing resamples.
        if (out)
            options_.synth.sampleRate = out->preferredSampleRate();
        if (const MMResult r = startEngine(); r != MM_OK)
            return r;
    }
    if (out && out->start(*engine_, options_.latencyUsec, &alsaWhy)) {
        output_ = std::move(out);
        return MM_OK;
    }
    lastError_ = pulseWhy + "; " + alsaWhy;
    return MM_NO_AUDIO;
}

void BuiltinSynth::send(std::uint32_t msg)
{
    // The engine is never replaced once made, so no lock is needed to use it.
    if (SynthEngine* e = engine_.get())
        e->shortMessage(msg);
}

std::string BuiltinSynth::lastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

}  // namespace plat
