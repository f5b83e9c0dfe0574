// --volume: the synthesizer's whole output scaled, keys and songs alike,
// rendered offline and measured.
#include "tests/support/audioanalysis.h"
#include "tests/media/mediarig.h"
#include "platform/engine/synthengine.h"
#include "platform/midi/shortmessage.h"

#include <QFile>
#include <QTest>


namespace {

using plat::ShortMessage;

constexpr std::uint8_t kKeyChannel = 15;

// A song that turns its channel's volume and expression all the way up and
// plays a chord at full velocity, as loud as a song can ask.
smf::Bytes loudSong()
{
    smf::Track track;
    track.program(0, 0, 48).control(0, 0, 7, 127).control(0, 0, 11, 127);
    for (int note : {48, 55, 64, 67})
        track.noteOn(0, 0, note, 127);
    for (int note : {48, 55, 64, 67})
        track.noteOff(note == 48 ? 4800 : 0, 0, note);
    return smf::file({track.end()});
}

// The level of a key held for half a second, and of the song played by the
// song player on the same synthesizer.
struct Levels {
    double key = 0;
    double song = 0;
};

Levels levelsAt(int percent)
{
    plat::BuiltinSynthOptions options = MediaRig::offline();
    options.synth.volumePercent = percent;
    MediaRig rig(options);
    if (!rig.valid() || !rig.dryMix() || !rig.writeSong("1.mid", loudSong()))
        return {};
    Levels out;
    rig.engine().send(ShortMessage::programChange(kKeyChannel, 0));
    rig.engine().send(ShortMessage::noteOn(kKeyChannel, 60, 90));
    out.key = audio::rms(rig.render(0.5));
    rig.engine().send(ShortMessage::noteOff(kKeyChannel, 60));
    rig.render(2.0);
    if (rig.play("1.mid") != plat::MMResult{plat::MM_OK})
        return {};
    out.song = audio::rms(rig.render(0.5));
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
        // per cent of the asked share, for the keys and for a song played
        // by the song player with its volume and expression all the way up.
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
