// Songs, the stop command and instruments on the real synthesizer and song
// player, rendered offline.
#include "tests/support/audioanalysis.h"
#include "tests/support/recordingdialogs.h"
#include "mainwindow/speedbutton.h"
#include "mainwindow/tform1.h"
#include "platform/builtinsynth.h"
#include "platform/media/mediacommand.h"
#include "platform/midiapi.h"
#include "midiout/midikeyboardoutput.h"
#include "songs/mediasongs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// A song that rests for ten seconds before its only note, so anything heard
// at first comes from elsewhere.
QByteArray lateNoteSong()
{
    QByteArray track;
    auto bytes = [&track](std::initializer_list<int> b) {
        for (int v : b)
            track.append(char(v));
    };
    bytes({0x00, 0xC0, 0x00});                    // program 0
    bytes({0xCB, 0x00, 0x90, 0x3C, 0x50});        // 9600 ticks later: note on 60
    bytes({0x83, 0x60, 0x80, 0x3C, 0x40});        // 480 ticks later: note off
    bytes({0x00, 0xFF, 0x2F, 0x00});
    QByteArray smf("MThd\0\0\0\x06\0\0\0\x01\x01\xE0", 14);
    smf += "MTrk";
    const quint32 n = quint32(track.size());
    smf.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return smf + track;
}

plat::BuiltinSynthOptions offline()
{
    plat::BuiltinSynthOptions options;
    options.playAudio = false;
    options.synth.sampleRate = 44100;
    return options;
}

struct Rig {
    plat::BuiltinSynth synth{offline()};
    plat::MidiOutSystem midi{synth};
    plat::MediaSystem media{synth};
    MidiKeyboardOutput keyboard{midi};
    MediaSongs songs{media};
    RecordingDialogs dialogs;
    TForm1 form{TForm1::Services{&dialogs, QSize(1024, 768), nullptr, &keyboard, &songs}};

    SpeedButton* button(int n) { return form.control<SpeedButton>(QStringLiteral("SpeedButton%1").arg(n)); }
    std::vector<float> render(double seconds)
    {
        media.waitForPendingStart();
        const int frames = int(synth.engine()->sampleRate() * seconds);
        std::vector<float> l(frames), r(frames), m(frames);
        synth.engine()->render(l.data(), r.data(), frames);
        for (int i = 0; i < frames; ++i)
            m[i] = 0.5f * (l[i] + r[i]);
        return m;
    }
    // Holds key 13 for a moment and returns the steady part of its sound.
    std::vector<float> key13()
    {
        QTest::mousePress(button(15), Qt::LeftButton);
        auto sound = render(0.6);
        QTest::mouseRelease(button(15), Qt::LeftButton);
        render(2.0);
        return std::vector<float>(sound.begin() + sound.size() / 4, sound.end());
    }
};

}  // namespace

class SongSoundTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir_.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        if (!QFile::exists(plat::kDefaultSoundFont))
            QSKIP("the General MIDI SoundFont is not installed");
        QDir::setCurrent(dir_.path());
        write("instr.ini", "73\n19\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");  // flute, organ
        write("1.mid", lateNoteSong());
        QVERIFY(QFile::copy(QStringLiteral(ZV_DEMO_DIR "/2.mid"), dir_.filePath("2.mid")));
    }

    void keysAreSilentWhileASongHoldsTheOutput()
    {
        Rig rig;
        QVERIFY(rig.synth.engine());
        QVERIFY(rig.dialogs.messages.isEmpty() && rig.dialogs.errors.isEmpty());
        QTest::mouseClick(rig.button(1), Qt::LeftButton);
        QVERIFY(rig.media.songPlaying());
        QVERIFY2(audio::rms(rig.key13()) < 1e-4, "a key sounded while the song held the output");
        QTest::mouseClick(rig.button(7), Qt::LeftButton);
        const auto piano = rig.key13();
        QVERIFY(audio::rms(piano) > 0.005);
        QVERIFY(std::fabs(audio::hzToNote(audio::fundamentalHz(piano, 44100)) - 53) < 0.3);
    }

    void stopSilencesTheSong()
    {
        Rig rig;
        QTest::mouseClick(rig.button(2), Qt::LeftButton);
        QVERIFY2(audio::rms(rig.render(1.5)) > 0.003, "the demo song is silent");
        QTest::mouseClick(rig.button(7), Qt::LeftButton);
        rig.render(0.6);  // the reverb's tail
        QVERIFY(audio::rms(rig.render(0.3)) < 0.001);
        QCOMPARE(rig.synth.engine()->activeVoices(), 0);
        QVERIFY(!rig.media.songPlaying());
    }

    void closingTheWindowStopsTheSong()
    {
        Rig rig;
        rig.form.show();
        QTest::mouseClick(rig.button(2), Qt::LeftButton);
        QVERIFY(audio::rms(rig.render(1.0)) > 0.003);
        rig.form.close();
        rig.render(0.6);
        QVERIFY(audio::rms(rig.render(0.3)) < 0.001);
        QVERIFY(!rig.media.songPlaying());
    }

    void instrumentsChangeTheSoundNotThePitch_data()
    {
        QTest::addColumn<int>("instrument");
        QTest::newRow("flute") << 44;
        QTest::newRow("organ") << 45;
    }
    void instrumentsChangeTheSoundNotThePitch()
    {
        QFETCH(int, instrument);
        Rig rig;
        const auto piano = rig.key13();
        const auto pianoAgain = rig.key13();
        QTest::mouseClick(rig.button(instrument), Qt::LeftButton);
        const auto other = rig.key13();
        QVERIFY(audio::rms(other) > 0.003);
        QVERIFY(std::fabs(audio::hzToNote(audio::fundamentalHz(other, 44100)) - 53) < 0.3);
        double bin = 0;
        const auto a = audio::magnitudeSpectrum(piano, 44100, &bin);
        const auto b = audio::magnitudeSpectrum(pianoAgain, 44100, &bin);
        const auto c = audio::magnitudeSpectrum(other, 44100, &bin);
        const double same = audio::spectralSimilarity(a, b);
        const double differ = audio::spectralSimilarity(a, c);
        QVERIFY2(same > 0.98 && differ < 0.95,
                 qPrintable(QString("piano/piano %1, piano/other %2").arg(same).arg(differ)));
        // The stop command brings the piano back.
        QTest::mouseClick(rig.button(7), Qt::LeftButton);
        const auto back = audio::magnitudeSpectrum(rig.key13(), 44100, &bin);
        QVERIFY(audio::spectralSimilarity(a, back) > 0.9);
    }
};

QTEST_MAIN(SongSoundTest)
#include "songsound_test.moc"
