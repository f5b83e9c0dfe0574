/*
 * Lets a test send media commands to a synthesizer and pull the resulting samples itself, block by
 * block, instead of listening to a device. Commands go through media_, which plays on synth_;
 * render() draws from that same engine, and the free functions reduce the samples to a level or a
 * note. The working directory is changed for the whole process while a rig lives.
 */
#include "tests/media/mediarig.h"

#include "tests/support/audioanalysis.h"

#include <QDir>

#include <fluidsynth.h>

#include <cmath>

MediaRig::MediaRig(plat::BuiltinSynthOptions options) : synth_(std::move(options)), media_(synth_)
{
    previousDir_ = QDir::currentPath();
    valid_ = root_.isValid() && QDir(root_.path()).mkdir("work") && QDir::setCurrent(root_.filePath("work"));
}

MediaRig::~MediaRig()
{
    // Runs before root_ is destroyed, so the process has left the temporary directory when it is
    // removed.
    QDir::setCurrent(previousDir_);
}

plat::BuiltinSynthOptions MediaRig::offline()
{
    plat::BuiltinSynthOptions options;
    options.playAudio = false;
    return options;
}

QString MediaRig::outside(const QString& name) const
{
    return root_.filePath(name);
}

bool MediaRig::writeSong(const std::string& name, const smf::Bytes& bytes) const
{
    return smf::write(name, bytes);
}

bool MediaRig::dryMix()
{
    if (!synth_.open())
        return false;
    // Group -1 addresses all effect groups.
    return fluid_synth_reverb_on(engine().raw(), -1, 0) == FLUID_OK
           && fluid_synth_chorus_on(engine().raw(), -1, 0) == FLUID_OK;
}

plat::MMResult MediaRig::send(const std::string& command)
{
    return media_.mciSendString(command.c_str(), nullptr, 0, 0);
}

plat::MMResult MediaRig::play(const std::string& name)
{
    const plat::MMResult r = send("play " + name);
    media_.waitForPendingStart();
    return r;
}

std::vector<float> MediaRig::render(double seconds)
{
    const auto frames = static_cast<std::size_t>(seconds * sampleRate());
    std::vector<float> left(frames), right(frames);
    constexpr std::size_t block = 512;
    for (std::size_t done = 0; done < frames; done += block) {
        // The last block may be short: 22050 frames end with 34 after 43 full blocks.
        const auto n = static_cast<int>(std::min(block, frames - done));
        engine().render(left.data() + done, right.data() + done, n);
    }
    return left;
}

std::set<int> MediaRig::heldKeys(int channel) const
{
    std::set<int> keys;
    fluid_voice_t* voices[256] = {};
    fluid_synth_get_voicelist(engine().raw(), voices, 256, -1);
    for (fluid_voice_t* v : voices) {
        // Unfilled slots stay null; released voices still ringing are skipped.
        if (v && fluid_voice_is_on(v) && fluid_voice_get_channel(v) == channel)
            keys.insert(fluid_voice_get_key(v));
    }
    return keys;
}

double levelDb(const std::vector<float>& samples)
{
    const double r = audio::rms(samples);
    // Silence has no logarithm, so it gets a floor of -200; an RMS of 0.1 gives -20.
    return r > 0.0 ? 20.0 * std::log10(r) : -200.0;
}

double heardNote(const std::vector<float>& samples, double sampleRate)
{
    const double hz = audio::fundamentalHz(samples, sampleRate);
    return hz > 0.0 ? audio::hzToNote(hz) : 0.0;
}
