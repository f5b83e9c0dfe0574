#pragma once

#include "platform/synth/builtinsynth.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <span>
#include <string>
#include <vector>

// The built-in synthesizer as the offline sound tests hear it: no output of
// its own, the sound rendered when the test asks for it.
namespace offlinesound {

inline constexpr double kSampleRate = 44100;

plat::BuiltinSynthOptions options(const std::string& soundFont = plat::kDefaultSoundFont);

// The next `seconds` of the engine's sound, its two channels mixed.
std::vector<float> renderMono(plat::SynthEngine& engine, double seconds);

// The steady tone of a held note: its first fifth (the attack) left out,
// and the last, where a release would start.
std::span<const float> steadyPart(std::span<const float> sound);

// Makes `dir` the working folder, the one the window reads its data files
// from, with an instruments file holding `instruments`. False when the file
// cannot be written.
bool useDataFolder(const QTemporaryDir& dir, const QByteArray& instruments);

}  // namespace offlinesound
