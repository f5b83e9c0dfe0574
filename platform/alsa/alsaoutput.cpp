/*
 * Plays the engine through FluidSynth's ALSA driver when no sound server is used. start() sizes
 * the buffer from the wanted latency and creates the driver, which from then on calls render() on
 * its own thread to fetch audio from the engine. The engine is held by plain pointer, so it must
 * outlive this output.
 */
#include "platform/output/audiooutput.h"
#include "platform/engine/synthengine.h"

#include <fluidsynth.h>

#include <algorithm>

namespace plat {
namespace {

// FluidSynth's ALSA driver, rendering through our callback so that the
// songs advance and one render runs at a time, as with the PulseAudio stream.
class AlsaOutput final : public AudioOutput {
public:
    ~AlsaOutput() override
    {
        // The driver goes first: deleting it ends the calls to render(), and it was created from
        // these settings, which must last as long as it does.
        driver_.reset();
        settings_.reset();
    }

    Status start(SynthEngine& engine, int latencyUsec) override
    {
        settings_.reset(new_fluid_settings());
        if (!settings_)
            return fail(ErrorKind::NoAudio, "cannot create ALSA settings");
        fluid_settings_t* s = settings_.get();
        const int periodSize = 128;
        // Whole periods that fit the latency, rounded down but at least two, so that one can be
        // filled while the other plays. At 48000 Hz and 8000 us that is 384 frames, or 3 periods;
        // at 44100 Hz 352.8 frames give 2.
        const int periods = std::max(2, static_cast<int>(engine.sampleRate() * latencyUsec / 1e6 / periodSize));
        fluid_settings_setstr(s, "audio.driver", "alsa");
        // "default" goes through the system's mixing (dmix) or a sound
        // server's plug-in, so other programs keep their sound; a hw device
        // would hold the card alone.
        fluid_settings_setstr(s, "audio.alsa.device", "default");
        fluid_settings_setnum(s, "synth.sample-rate", engine.sampleRate());
        fluid_settings_setint(s, "audio.period-size", periodSize);
        fluid_settings_setint(s, "audio.periods", periods);
        fluid_settings_setint(s, "synth.audio-channels", 1);
        // Set before the driver exists, since its thread may call render() before the constructor
        // call below returns.
        engine_ = &engine;
        driver_.reset(new_fluid_audio_driver2(s, &AlsaOutput::render, this));
        if (!driver_)
            return fail(ErrorKind::NoAudio, "no ALSA sound card could be opened");
        describe_ = "ALSA (default device), " + std::to_string(periods) + " x " + std::to_string(periodSize) + " frames";
        // Worked out from the buffer asked for, not measured: 2 periods at 44100 Hz give 256
        // frames, about 5804 us.
        latency_ = static_cast<long long>(periods * periodSize * 1e6 / engine.sampleRate());
        return {};
    }

    bool connected() const override { return driver_ != nullptr; }
    std::string describe() const override { return describe_; }
    long long latencyUsec() const override { return latency_; }
    long long bufferUsec() const override { return latency_; }
    long underruns() const override { return 0; }
    bool paused() const override { return false; }

private:
    static int render(void* data, int len, int nfx, float* fx[], int nout, float* out[])
    {
        return static_cast<AlsaOutput*>(data)->engine_->process(len, nfx, fx, nout, out);
    }

    struct SettingsDeleter { void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); } };
    struct DriverDeleter { void operator()(fluid_audio_driver_t* d) const { delete_fluid_audio_driver(d); } };

    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings_;
    std::unique_ptr<fluid_audio_driver_t, DriverDeleter> driver_;
    SynthEngine* engine_ = nullptr;
    std::string describe_;
    // Stays -1, for unknown, until a start succeeds.
    long long latency_ = -1;
};

}  // namespace

std::unique_ptr<AudioOutput> makeAlsaOutput()
{
    return std::make_unique<AlsaOutput>();
}

}  // namespace plat
