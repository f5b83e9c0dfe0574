// --volume: the synthesizer's whole output scaled, keys and songs alike,
// rendered offline and measured.
#include "tests/support/audioanalysis.h"
#include "platform/engine/synthengine.h"
#include "platform/midi/shortmessage.h"

#include <QFile>
#include <QTest>

#include <memory>
#include <vector>

namespace {

using plat::ShortMessage;

constexpr double kRate = 44100;
constexpr std::uint8_t kKeyChannel = 15;
constexpr std::uint8_t kSongChannel = 0;

std::unique_ptr<plat::SynthEngine> engineAt(int percent)
{
    plat::SynthConfig config;
    config.sampleRate = kRate;
    config.volumePercent = percent;
    auto engine = plat::SynthEngine::create(config);
    return engine ? std::move(engine.value()) : nullptr;
}

// A key's note and a song's chord on a channel the song turned up as far as
// MIDI goes, rendered for half a second: the level of each.
struct Levels {
    double key = 0;
    double song = 0;
};

std::vector<float> render(plat::SynthEngine& engine, double seconds)
{
    const auto frames = static_cast<std::size_t>(kRate * seconds);
    std::vector<float> left(frames), right(frames), mono(frames);
    engine.render(left.data(), right.data(), static_cast<int>(frames));
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (left[i] + right[i]);
    return mono;
}

Levels levelsAt(int percent)
{
    auto engine = engineAt(percent);
    if (!engine)
        return {};
    Levels out;
    engine->send(ShortMessage::programChange(kKeyChannel, 0));
    engine->send(ShortMessage::noteOn(kKeyChannel, 60, 90));
    out.key = audio::rms(render(*engine, 0.5));
    engine->send(ShortMessage::noteOff(kKeyChannel, 60));
    render(*engine, 2.0);
    using K = ShortMessage::Kind;
    engine->send(ShortMessage::programChange(kSongChannel, 48));
    engine->send(ShortMessage::make(K::kControlChange, kSongChannel, 7, 127));   // volume
    engine->send(ShortMessage::make(K::kControlChange, kSongChannel, 11, 127));  // expression
    for (int note : {48, 55, 64, 67})
        engine->send(ShortMessage::noteOn(kSongChannel, static_cast<std::uint8_t>(note), 127));
    out.song = audio::rms(render(*engine, 0.5));
    return out;
}

}  // namespace

class VolumeTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!QFile::exists(plat::kDefaultSoundFont))
            QSKIP("the General MIDI SoundFont is not installed");
    }

    void wholeOutputScales_data()
    {
        QTest::addColumn<int>("percent");
        QTest::newRow("50") << 50;
        QTest::newRow("25") << 25;
        QTest::newRow("1") << 1;
    }
    void wholeOutputScales()
    {
        QFETCH(int, percent);
        const Levels full = levelsAt(100);
        const Levels capped = levelsAt(percent);
        QVERIFY(full.key > 0.005 && full.song > 0.005);
        const double want = percent / 100.0;
        // The synthesizer's voices are linear in its gain: within a few
        // per cent of the asked share, for the keys and for a song whose
        // volume and expression controllers are all the way up.
        QVERIFY2(std::abs(capped.key / full.key - want) < 0.03 * want,
                 qPrintable(QStringLiteral("key %1 of %2").arg(capped.key).arg(full.key)));
        QVERIFY2(std::abs(capped.song / full.song - want) < 0.03 * want,
                 qPrintable(QStringLiteral("song %1 of %2").arg(capped.song).arg(full.song)));
    }

    void outOfRangeIsHeldToTheRange()
    {
        // The command line refuses such values; the engine holds to the
        // range whatever it is given.
        const Levels full = levelsAt(100);
        QCOMPARE(levelsAt(250).key, full.key);
        QVERIFY(levelsAt(0).key > 0);
        QCOMPARE(levelsAt(0).key, levelsAt(1).key);
    }
};

QTEST_MAIN(VolumeTest)
#include "volume_test.moc"
