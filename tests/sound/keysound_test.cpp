// What the keys really sound like: the built-in synthesizer rendered offline.
#include "tests/support/audioanalysis.h"
#include "tests/support/offlinesound.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/recordinglessons.h"
#include "tests/support/recordingsongs.h"
#include "midiout/midikeyboardoutput.h"
#include "mainwindow/speedbutton.h"
#include "mainwindow/tform1.h"
#include "platform/synth/builtinsynth.h"
#include "platform/midi/midiapi.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <tuple>

namespace {

using offlinesound::renderMono;

// What timgm6mb-soundfont installs.
constexpr const char* kSmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// The window on the real synthesizer, rendered on request.
struct Rig {
    explicit Rig(const std::string& soundFont = plat::kDefaultSoundFont) : synth(offlinesound::options(soundFont)) {}
    plat::BuiltinSynth synth;
    plat::MidiOutSystem system{synth};
    MidiKeyboardOutput keyboard{system};
    RecordingSongs songs;
    RecordingLessons lessons;
    RecordingDialogs dialogs;
    TForm1 form{TForm1::Services{.keyboard = keyboard, .songs = songs, .lessons = lessons, .dialogs = &dialogs},
                TForm1::Settings{.screenSize = QSize(1024, 768)}};
};

}  // namespace

class KeySoundTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(plat::kDefaultSoundFont))
            QSKIP("the General MIDI SoundFont is not installed");
        QVERIFY(offlinesound::useDataFolder(dir_, "0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"));
    }

    void keysSoundAtTheirPitch_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("note");
        QTest::addColumn<QString>("soundFont");
        const QString standard = QString::fromUtf8(plat::kDefaultSoundFont);
        QTest::newRow("key 1") << "SpeedButton8" << 41 << standard;
        QTest::newRow("key 13") << "SpeedButton15" << 53 << standard;
        QTest::newRow("key 36") << "SpeedButton28" << 76 << standard;
        QTest::newRow("black key 2") << "SpeedButton29" << 42 << standard;
        // Debian's small General MIDI SoundFont, which satisfies the
        // package's dependency as well as the large one.
        for (const auto& [name, key, note] : {std::tuple{"TimGM6mb: key 13", "SpeedButton15", 53},
                                              std::tuple{"TimGM6mb: key 1", "SpeedButton8", 41},
                                              std::tuple{"TimGM6mb: key 36", "SpeedButton28", 76}})
            QTest::newRow(name) << key << note << QString::fromUtf8(kSmallSoundFont);
    }
    void keysSoundAtTheirPitch()
    {
        QFETCH(QString, key);
        QFETCH(int, note);
        QFETCH(QString, soundFont);
        if (!QFile::exists(soundFont))
            QSKIP("this SoundFont is not installed (timgm6mb-soundfont)");
        Rig rig(soundFont.toStdString());
        TForm1& form = rig.form;
        QVERIFY(rig.dialogs.messages.isEmpty());
        plat::SynthEngine* engine = rig.synth.engine();
        QVERIFY(engine);

        form.resize(1024, 768);
        auto* button = form.control<SpeedButton>(key);
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() - 10));
        const auto sound = renderMono(*engine, 0.5);
        // Skip the attack; measure the steady part of the tone.
        const std::span<const float> steady = offlinesound::steadyPart(sound);
        QVERIFY2(audio::rms(steady) > 0.005, "the key is silent");
        const double hz = audio::fundamentalHz(steady, engine->sampleRate());
        QVERIFY2(std::fabs(audio::hzToNote(hz) - note) < 0.3,
                 qPrintable(QString("expected note %1 (%2 Hz), heard %3 Hz").arg(note).arg(audio::noteToHz(note)).arg(hz)));

        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(button->width() / 2, button->height() - 10));
        renderMono(*engine, 1.5);
        QVERIFY2(audio::rms(renderMono(*engine, 0.2)) < 1e-4, "the note rings on after its release");
    }

    void releasedOutputIsSilent()
    {
        Rig rig;
        TForm1& form = rig.form;
        plat::SynthEngine* engine = rig.synth.engine();
        QVERIFY(engine);
        form.ReleaseLiveOutput();
        QTest::mousePress(form.control<SpeedButton>("SpeedButton15"), Qt::LeftButton);
        QCOMPARE(engine->activeVoices(), 0);
        QVERIFY(audio::peak(renderMono(*engine, 0.3)) < 1e-6);
    }

    void releasingWhileAKeyIsHeldEndsTheNote()
    {
        Rig rig;
        TForm1& form = rig.form;
        plat::SynthEngine* engine = rig.synth.engine();
        QVERIFY(engine);
        QTest::mousePress(form.control<SpeedButton>("SpeedButton15"), Qt::LeftButton);
        QVERIFY(audio::rms(renderMono(*engine, 0.3)) > 0.005);
        form.ReleaseLiveOutput();
        renderMono(*engine, 1.5);
        QVERIFY2(audio::rms(renderMono(*engine, 0.2)) < 1e-4, "a held note outlived its output");
    }

    void missingSoundFontShowsOneMessage()
    {
        Rig rig(dir_.filePath("no-such.sf2").toStdString());
        TForm1& form = rig.form;
        const RecordingDialogs& dialogs = rig.dialogs;
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.first().contains("fluid-soundfont-gm"), qPrintable(dialogs.messages.first()));
        QVERIFY(dialogs.errors.isEmpty());
        // The window goes on working; the keys are silent.
        QTest::mousePress(form.control<SpeedButton>("SpeedButton15"), Qt::LeftButton);
        QTest::mouseRelease(form.control<SpeedButton>("SpeedButton15"), Qt::LeftButton);
        QVERIFY(!rig.synth.engine());
        QCOMPARE(dialogs.messages.size(), 1);
    }
};

QTEST_MAIN(KeySoundTest)
#include "keysound_test.moc"
