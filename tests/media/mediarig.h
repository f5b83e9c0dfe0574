#pragma once

#include "tests/media/smfbuilder.h"

#include "platform/synth/builtinsynth.h"
#include "platform/media/mediacommand.h"

#include <QString>
#include <QTemporaryDir>

#include <set>
#include <string>
#include <vector>

// The built-in synthesizer without an audio stream, the media system on it
// and a fresh working directory ("work" inside a temporary directory, so
// that "../" and absolute names point at files the test made too).
class MediaRig {
public:
    explicit MediaRig(plat::BuiltinSynthOptions options = offline());
    ~MediaRig();
    MediaRig(const MediaRig&) = delete;
    MediaRig& operator=(const MediaRig&) = delete;

    static plat::BuiltinSynthOptions offline();

    bool valid() const { return valid_; }
    // Absolute path of a name in the temporary directory above "work".
    QString outside(const QString& name) const;
    bool writeSong(const std::string& name, const smf::Bytes& bytes) const;

    // Starts the engine and turns reverb and chorus off, so that what is
    // rendered is the voices alone and not the room they ring in.
    bool dryMix();

    plat::MMResult send(const std::string& command);
    // Sends "play NAME" and waits until the song has really started.
    plat::MMResult play(const std::string& name);

    plat::SynthEngine& engine() const { return *synth_.engine(); }
    plat::BuiltinSynth& synth() { return synth_; }
    plat::MediaSystem& media() { return media_; }

    // Renders and returns the left channel.
    std::vector<float> render(double seconds);
    // Keys held down (not released) on a channel.
    std::set<int> heldKeys(int channel) const;
    double sampleRate() const { return engine().sampleRate(); }

private:
    QTemporaryDir root_;
    QString previousDir_;
    bool valid_ = false;
    plat::BuiltinSynth synth_;
    plat::MediaSystem media_;
};

double levelDb(const std::vector<float>& samples);
// The note (69 = A 440) of the pitch heard, 0 if none.
double heardNote(const std::vector<float>& samples, double sampleRate);
