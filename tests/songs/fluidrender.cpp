#include "tests/songs/fluidrender.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>

namespace songaudio {

namespace {

struct SettingsDeleter {
    void operator()(fluid_settings_t* s) const { delete_fluid_settings(s); }
};
struct SynthDeleter {
    void operator()(fluid_synth_t* s) const { delete_fluid_synth(s); }
};
struct PlayerDeleter {
    void operator()(fluid_player_t* p) const { delete_fluid_player(p); }
};

void put16(std::ofstream& out, std::uint16_t v)
{
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
void put32(std::ofstream& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

bool renderMidi(const std::string& soundFont, const std::string& midiFile, double maxSeconds, double tailSeconds,
                Rendering* out, std::string* error)
{
    *out = Rendering{};
    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings(new_fluid_settings());
    fluid_settings_setnum(settings.get(), "synth.sample-rate", out->sampleRate);
    // The default timer follows the wall clock; offline the samples are the clock.
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    // The level the piano's own synthesizer plays at, so measurements match what children hear.
    fluid_settings_setnum(settings.get(), "synth.gain", 0.5);
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth(new_fluid_synth(settings.get()));
    if (!synth || fluid_synth_sfload(synth.get(), soundFont.c_str(), 1) == FLUID_FAILED) {
        *error = "cannot load SoundFont " + soundFont;
        return false;
    }
    std::unique_ptr<fluid_player_t, PlayerDeleter> player(new_fluid_player(synth.get()));
    if (!player || fluid_player_add(player.get(), midiFile.c_str()) != FLUID_OK || fluid_player_play(player.get()) != FLUID_OK) {
        *error = "FluidSynth refuses " + midiFile;
        return false;
    }
    constexpr int kBlock = 512;
    const auto maxFrames = static_cast<std::size_t>(maxSeconds * out->sampleRate);
    std::size_t stopAt = maxFrames;
    float left[kBlock];
    float right[kBlock];
    while (out->left.size() < stopAt) {
        if (fluid_synth_write_float(synth.get(), kBlock, left, 0, 1, right, 0, 1) != FLUID_OK) {
            *error = "rendering failed";
            return false;
        }
        out->left.insert(out->left.end(), left, left + kBlock);
        out->right.insert(out->right.end(), right, right + kBlock);
        const double now = static_cast<double>(out->left.size()) / out->sampleRate;
        out->totalTicks = fluid_player_get_total_ticks(player.get());
        if (out->lastTickSeconds < 0 && out->totalTicks > 0 && fluid_player_get_current_tick(player.get()) >= out->totalTicks) {
            out->lastTickSeconds = now;
            stopAt = std::min(maxFrames, out->left.size() + static_cast<std::size_t>(tailSeconds * out->sampleRate));
        }
    }
    return true;
}

bool writeWav16(const std::string& path, const Rendering& audio, std::string* error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto frames = static_cast<std::uint32_t>(audio.left.size());
    const auto rate = static_cast<std::uint32_t>(audio.sampleRate);
    out.write("RIFF", 4);
    put32(out, 36 + frames * 4);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 2);
    put32(out, rate);
    put32(out, rate * 4);
    put16(out, 4);
    put16(out, 16);
    out.write("data", 4);
    put32(out, frames * 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        for (const float s : {audio.left[i], audio.right[i]}) {
            const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
            put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
        }
    }
    out.close();
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace songaudio
