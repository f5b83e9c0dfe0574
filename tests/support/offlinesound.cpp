#include "tests/support/offlinesound.h"

#include <QDir>
#include <QFile>

namespace offlinesound {

plat::BuiltinSynthOptions options(const std::string& soundFont)
{
    plat::BuiltinSynthOptions options;
    options.playAudio = false;
    options.synth.soundFont = soundFont;
    options.synth.sampleRate = kSampleRate;
    return options;
}

std::vector<float> renderMono(plat::SynthEngine& engine, double seconds)
{
    const int frames = static_cast<int>(engine.sampleRate() * seconds);
    std::vector<float> left(static_cast<std::size_t>(frames)), right(left.size()), mono(left.size());
    engine.render(left.data(), right.data(), frames);
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (left[i] + right[i]);
    return mono;
}

std::span<const float> steadyPart(std::span<const float> sound)
{
    return sound.subspan(sound.size() / 5, sound.size() * 3 / 5);
}

bool useDataFolder(const QTemporaryDir& dir, const QByteArray& instruments)
{
    if (!QDir::setCurrent(dir.path()))
        return false;
    QFile table(dir.filePath(QStringLiteral("instr.ini")));
    return table.open(QIODevice::WriteOnly) && table.write(instruments) == instruments.size();
}

}  // namespace offlinesound
