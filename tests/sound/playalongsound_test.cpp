// A play-along lesson on the real synthesizer and song player, rendered
// offline: the tune's note sounds in the tune's own instrument, whichever
// the keys had; the accompaniment waits for the child, without the tune and
// with nothing left ringing.
#include "tests/media/smfbuilder.h"
#include "tests/support/audioanalysis.h"
#include "tests/support/offlinesound.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/recordinglog.h"
#include "mainwindow/speedbutton.h"
#include "mainwindow/tform1.h"
#include "midiout/midikeyboardoutput.h"
#include "platform/synth/builtinsynth.h"
#include "platform/media/mediacommand.h"
#include "platform/midi/midiapi.h"
#include "lessons/medialessonsound.h"
#include "songs/mediasongs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

constexpr int kFlute = 73;

constexpr int kBassKey = 38;  // D2, 73 Hz: no harmonic of it is near the tune's C4

// The tune, a flute on channel 1 from the song's first moment: C, E, G half
// a second apart; under it a bass on channel 2 from `bassAt` seconds for
// three quarters of a second.
smf::Bytes lessonSong(double bassAt)
{
    smf::Track tune;
    const std::string name = "Melody";
    tune.meta(0, 0x03, smf::Bytes(name.begin(), name.end())).program(0, 0, kFlute);
    for (int key : {60, 64, 67})
        tune.noteOn(0, 0, key).noteOff(smf::seconds(0.5), 0, key);
    tune.end();
    smf::Track bass;
    bass.program(0, 1, 32).noteOn(smf::seconds(bassAt), 1, kBassKey).noteOff(smf::seconds(0.75), 1, kBassKey).end();
    return smf::file({tune, bass});
}

// The share of a sound's spectrum within `cents` of a pitch, harmonics left out.
double shareNear(const std::vector<float>& sound, double hz, double cents = 60)
{
    double bin = 0;
    const std::vector<double> spectrum = audio::magnitudeSpectrum(sound, 44100, &bin);
    double near = 0, all = 0;
    const double ratio = std::pow(2.0, cents / 1200.0);
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        const double power = spectrum[i] * spectrum[i];
        all += power;
        const double f = double(i) * bin;
        if (f > hz / ratio && f < hz * ratio)
            near += power;
    }
    return all > 0 ? near / all : 0;
}

struct Rig {
    explicit Rig(SongMode mode)
        : form({.keyboard = keyboard, .songs = songs, .lessons = lessons, .dialogs = &dialogs},
               {.screenSize = QSize(1024, 768), .lightKeys = true, .songMode = mode})
    {
    }

    plat::BuiltinSynth synth{offlinesound::options()};
    plat::MidiOutSystem midi{synth};
    plat::MediaSystem media{synth};
    MidiKeyboardOutput keyboard{midi};
    MediaSongs songs{media};
    MediaLessonSound lessons{media};
    RecordingDialogs dialogs;
    TForm1 form;

    SpeedButton* key(int note) { return form.controls().key(note - 40); }
    // A song button, and what it starts read and answered, as the window's
    // event loop would have it by the time a child looks.
    void click(SpeedButton* button)
    {
        button->click();
        media.waitForPendingStart();
        QCoreApplication::sendPostedEvents();
    }
    std::vector<float> render(double seconds)
    {
        media.waitForPendingStart();
        return offlinesound::renderMono(*synth.engine(), seconds);
    }
    // The steady part of a key's sound while it is held.
    std::vector<float> hold(int note)
    {
        QTest::mousePress(key(note), Qt::LeftButton);
        const std::vector<float> sound = render(0.5);
        QTest::mouseRelease(key(note), Qt::LeftButton);
        render(1.0);
        const std::span<const float> steady = offlinesound::steadyPart(sound);
        return {steady.begin(), steady.end()};
    }
};

double similarity(const std::vector<float>& a, const std::vector<float>& b)
{
    double bin = 0;
    return audio::spectralSimilarity(audio::magnitudeSpectrum(a, 44100, &bin), audio::magnitudeSpectrum(b, 44100, &bin));
}

}  // namespace

class PlayAlongSoundTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(plat::kDefaultSoundFont))
            QSKIP("the General MIDI SoundFont is not installed");
        QVERIFY(offlinesound::useDataFolder(dir_, "73\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"));  // the flute first
        // Song 1's bass comes in before the tune's second note, song 2's
        // only after it.
        QVERIFY(smf::write(dir_.filePath("1.mid").toStdString(), lessonSong(0.25)));
        QVERIFY(smf::write(dir_.filePath("2.mid").toStdString(), lessonSong(0.75)));
        // Song 3 is drums alone: nothing to play along with.
        smf::Track drums;
        drums.noteOn(0, 9, 36).noteOff(smf::seconds(0.5), 9, 36).noteOn(0, 9, 38).noteOff(smf::seconds(0.5), 9, 38).end();
        QVERIFY(smf::write(dir_.filePath("3.mid").toStdString(), smf::file({drums})));
    }

    // The right key in follow, any key in magic: the tune's note, at its
    // pitch, sounds as the flute does on the keys, not as the piano does.
    void tuneSoundsInItsInstrument_data()
    {
        QTest::addColumn<SongMode>("mode");
        QTest::addColumn<int>("pressed");
        QTest::newRow("follow, the lit key") << SongMode::Follow << 60;
        QTest::newRow("magic, another key") << SongMode::Magic << 45;
    }
    void tuneSoundsInItsInstrument()
    {
        QFETCH(SongMode, mode);
        QFETCH(int, pressed);
        Rig rig(mode);
        QVERIFY(rig.synth.engine());
        // The keys' own instrument sounds first: the lesson must not keep it.
        rig.form.controls().instrumentButtons[1]->click();
        const std::vector<float> piano = rig.hold(60);
        rig.form.controls().instrumentButtons[0]->click();
        const std::vector<float> flute = rig.hold(60);
        rig.form.controls().instrumentButtons[1]->click();

        // The song waits at the tune's second note, before its bass.
        rig.click(rig.form.controls().songButtons[1]);
        QVERIFY(rig.form.currentLesson());
        const std::vector<float> lesson = rig.hold(pressed);
        QVERIFY2(audio::rms(lesson) > 0.005, "the tune's note is silent");
        const double hz = audio::fundamentalHz(lesson, 44100);
        QVERIFY2(std::fabs(audio::hzToNote(hz) - 60) < 0.3, qPrintable(QString("heard %1 Hz").arg(hz)));
        const double asFlute = similarity(lesson, flute);
        const double asPiano = similarity(lesson, piano);
        qInfo("the tune's note against the flute %.3f, against the piano %.3f", asFlute, asPiano);
        QVERIFY(asFlute > 0.95);
        QVERIFY(asFlute > asPiano + 0.1);
        // The stop button gives the keys their piano back.
        rig.form.controls().stopButton->click();
        QVERIFY(similarity(rig.hold(60), piano) > 0.95);
    }

    // A song without a tune still plays, to listen to, and the log says why.
    void songWithoutATunePlaysToListen()
    {
        RecordingLog log;
        Rig rig(SongMode::Follow);
        QVERIFY(rig.synth.engine());
        rig.click(rig.form.controls().songButtons[2]);
        QVERIFY(!rig.form.currentLesson());
        QVERIFY(rig.media.songPlaying());
        QVERIFY(audio::rms(rig.render(0.4)) > 0.002);
        QVERIFY2(log.lines.contains(QStringLiteral("the song 3.mid has no tune to play along with (only chords, bass "
                                                   "or drums, or no notes at all): it plays to listen")),
                 qPrintable(log.lines.join(" | ")));
    }

    // The whole tune played: the accompaniment runs to its end, the lights
    // run, the last chord rings on the tune's last note (G, an octave down),
    // and the piano is left as the stop button leaves it.
    void endOfTheSongCelebrates()
    {
        Rig rig(SongMode::Follow);
        QVERIFY(rig.synth.engine());
        rig.click(rig.form.controls().songButtons[0]);
        for (int note : {60, 64, 67}) {
            QTest::mousePress(rig.key(note), Qt::LeftButton);
            rig.render(0.3);
            QTest::mouseRelease(rig.key(note), Qt::LeftButton);
            rig.render(0.1);
        }
        QCOMPARE(rig.form.currentLesson()->nextStep(), std::size_t(3));
        std::vector<float> sound;
        bool ran = false;
        QElapsedTimer wall;
        wall.start();
        while (rig.form.currentLesson() && wall.elapsed() < 10'000) {
            const std::vector<float> block = rig.render(0.05);
            sound.insert(sound.end(), block.begin(), block.end());
            QTest::qWait(20);
            for (SpeedButton* key : rig.form.controls().keys)
                ran = ran || key->isPressMe();
        }
        QVERIFY2(!rig.form.currentLesson(), "the lesson did not end after its song");
        QVERIFY2(ran, "no light ran across the keyboard");
        QVERIFY(rig.form.controls().stopButton->isDown());
        // The chord G3 D4 G4: the most of any stretch's sound near G3.
        double chord = 0;
        for (std::size_t at = 0; at + 13230 <= sound.size(); at += 4410)
            chord = std::max(chord, shareNear({sound.begin() + long(at), sound.begin() + long(at + 13230)},
                                              audio::noteToHz(55)));
        qInfo("the last chord's root: %.2f of a stretch's sound", chord);
        QVERIFY2(chord > 0.1, "no last chord on G");
        rig.render(2.0);
        QVERIFY2(audio::peak(rig.render(0.3)) < 1e-4, "something rings on after the lesson");
    }

    void accompanimentWaitsForTheKey()
    {
        Rig rig(SongMode::Follow);
        QVERIFY(rig.synth.engine());
        rig.click(rig.form.controls().songButtons[0]);
        QVERIFY(rig.form.currentLesson());
        // The tune starts the song: nothing plays before its first key.
        QVERIFY2(audio::peak(rig.render(1.5)) < 1e-4, "the song did not wait for the first key");

        // A short touch of the lit C: the song runs to the tune's next note,
        // the bass coming in on the way, and waits there.
        QTest::mousePress(rig.key(60), Qt::LeftButton);
        const std::vector<float> touched = rig.render(0.05);
        QTest::mouseRelease(rig.key(60), Qt::LeftButton);
        const std::vector<float> after = rig.render(1.0);
        const std::vector<float> waiting(after.begin() + 44100 * 6 / 10, after.end());
        QVERIFY(audio::rms(touched) > 0.002);
        const double bass = shareNear(waiting, audio::noteToHz(kBassKey));
        const double tune = shareNear(waiting, audio::noteToHz(60));
        qInfo("while the song waits: %.3f of the sound at the bass's pitch, %.4f at the tune's C", bass, tune);
        QVERIFY2(bass > 0.2, "the accompaniment did not play on after the key");
        // The tune's own C is the child's: the song leaves it out, so it
        // ended with the key.
        QVERIFY2(tune < 0.01, "the song played its tune too");

        // Nothing rings on while the song waits for the next key, and the
        // stream may pause: a waiting lesson costs no rendering.
        QVERIFY(!rig.synth.engine()->isIdle());
        rig.render(3.5);
        QVERIFY2(audio::peak(rig.render(0.3)) < 1e-4, "a held note of the accompaniment rings on");
        QVERIFY(rig.form.currentLesson());
        QCOMPARE(rig.form.currentLesson()->nextStep(), std::size_t(1));
        QVERIFY2(rig.synth.engine()->isIdle(), "the waiting song keeps the stream running");
        // The song moving on wakes the stream before anything is rendered.
        rig.lessons.playUntil(1'000'000);
        QVERIFY(!rig.synth.engine()->isIdle());
    }
};

QTEST_MAIN(PlayAlongSoundTest)
#include "playalongsound_test.moc"
