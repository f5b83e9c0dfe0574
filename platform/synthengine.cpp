#include "synthengine.h"

#include <fluidsynth.h>

#include <cstdio>
#include <fstream>

namespace plat {

void SynthEngine::SettingsDeleter::operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
void SynthEngine::SynthDeleter::operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }

namespace {

// FluidSynth prints its warnings on stderr by default; keep only real errors.
void quietLog(int level, const char* message, void*)
{
    if (level <= FLUID_ERR)
        std::fprintf(stderr, "fluidsynth: %s\n", message);
}

bool isReadableSoundFont(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[12] = {};
    if (!in.read(magic, sizeof magic))
        return false;
    return std::string(magic, 4) == "RIFF" && std::string(magic + 8, 4) == "sfbk";
}

}  // namespace

std::unique_ptr<SynthEngine> SynthEngine::create(const SynthConfig& config, std::string* error)
{
    static std::once_flag logOnce;
    std::call_once(logOnce, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, quietLog, nullptr);
    });

    auto fail = [error](std::string why) -> std::unique_ptr<SynthEngine> {
        if (error)
            *error = std::move(why);
        return nullptr;
    };

    if (!isReadableSoundFont(config.soundFont))
        return fail("SoundFont missing or unreadable: " + config.soundFont);

    std::unique_ptr<SynthEngine> engine(new SynthEngine);
    engine->settings_.reset(new_fluid_settings());
    if (!engine->settings_)
        return fail("cannot create synthesizer settings");
    fluid_settings_t* s = engine->settings_.get();
    fluid_settings_setnum(s, "synth.sample-rate", config.sampleRate);
    fluid_settings_setint(s, "synth.dynamic-sample-loading", config.dynamicSampleLoading ? 1 : 0);
    fluid_settings_setint(s, "synth.threadsafe-api", 1);
    // A child may hold many keys while a song's accompaniment still rings.
    fluid_settings_setint(s, "synth.polyphony", 128);
    fluid_settings_setnum(s, "synth.gain", 0.5);

    engine->synth_.reset(new_fluid_synth(s));
    if (!engine->synth_)
        return fail("cannot create the synthesizer");
    if (fluid_synth_sfload(engine->synth_.get(), config.soundFont.c_str(), 1) == FLUID_FAILED)
        return fail("cannot load SoundFont " + config.soundFont);

    double rate = 0.0;
    fluid_settings_getnum(s, "synth.sample-rate", &rate);
    engine->sampleRate_ = rate;
    return engine;
}

SynthEngine::~SynthEngine() = default;

void SynthEngine::shortMessage(std::uint32_t msg)
{
    fluid_synth_t* synth = synth_.get();
    const int status = static_cast<int>(msg & 0xF0);
    const int chan = static_cast<int>(msg & 0x0F);
    const int d1 = static_cast<int>((msg >> 8) & 0x7F);
    const int d2 = static_cast<int>((msg >> 16) & 0x7F);
    if (status == 0x90 || status == 0xC0)
        wake();
    switch (status) {
    case 0x80: fluid_synth_noteoff(synth, chan, d1); break;
    case 0x90:
        if (d2 == 0)
            fluid_synth_noteoff(synth, chan, d1);
        else
            fluid_synth_noteon(synth, chan, d1, d2);
        break;
    case 0xA0: fluid_synth_key_pressure(synth, chan, d1, d2); break;
    case 0xB0: fluid_synth_cc(synth, chan, d1, d2); break;
    case 0xC0: fluid_synth_program_change(synth, chan, d1); break;
    case 0xD0: fluid_synth_channel_pressure(synth, chan, d1); break;
    case 0xE0: fluid_synth_pitch_bend(synth, chan, d1 | (d2 << 7)); break;
    default: break;  // running status and system messages have no meaning here
    }
}

void SynthEngine::allSoundsOff()
{
    fluid_synth_all_sounds_off(synth_.get(), -1);
}

void SynthEngine::renderInterleaved(float* out, int frames)
{
    std::lock_guard lock(renderMutex_);
    fluid_synth_write_float(synth_.get(), frames, out, 0, 2, out, 1, 2);
}

void SynthEngine::render(float* left, float* right, int frames)
{
    std::lock_guard lock(renderMutex_);
    fluid_synth_write_float(synth_.get(), frames, left, 0, 1, right, 0, 1);
}

int SynthEngine::process(int frames, int fxCount, float** fx, int outCount, float** out)
{
    std::lock_guard lock(renderMutex_);
    return fluid_synth_process(synth_.get(), frames, fxCount, fx, outCount, out);
}

int SynthEngine::activeVoices() const
{
    return fluid_synth_get_active_voice_count(synth_.get());
}

bool SynthEngine::isIdle() const
{
    if (activeVoices() != 0)
        return false;
    std::lock_guard lock(renderMutex_);
    return !(activityProbe_ && activityProbe_());
}

void SynthEngine::setActivityProbe(std::function<bool()> probe)
{
    std::lock_guard lock(renderMutex_);
    activityProbe_ = std::move(probe);
}

void SynthEngine::setWakeHandler(std::function<void()> handler)
{
    std::lock_guard lock(wakeMutex_);
    wakeHandler_ = std::move(handler);
}

void SynthEngine::wake()
{
    std::lock_guard lock(wakeMutex_);
    if (wakeHandler_)
        wakeHandler_();
}

}  // namespace plat
