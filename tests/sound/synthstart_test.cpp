// The synthesizer started in the background while the window opens: what is
// played before the SoundFont has loaded, rendered offline.
#include "tests/media/mediarig.h"
#include "tests/media/smfbuilder.h"
#include "tests/support/audioanalysis.h"
#include "tests/support/offlinesound.h"
#include "platform/synth/builtinsynth.h"
#include "platform/result/mmresult.h"

#include <fluidsynth.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using plat::ShortMessage;

constexpr int kFlute = 73;
constexpr int kChurchOrgan = 19;

// Far more organ notes than two hands play, each pressed twice over, as
// sent while the SoundFont still loads.
constexpr int kFloodKeys = 80;
void pressOrganFlood(plat::BuiltinSynth& synth)
{
    synth.send(ShortMessage::programChange(0, kChurchOrgan));
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < kFloodKeys; ++k)
            synth.send(ShortMessage::noteOn(0, static_cast<std::uint8_t>(24 + k), 100));
    }
}
void releaseOrganFlood(plat::BuiltinSynth& synth)
{
    for (int k = 0; k < kFloodKeys; ++k)
        synth.send(ShortMessage::noteOff(0, static_cast<std::uint8_t>(24 + k)));
}

// Holds a background start before it loads anything, until let go.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [this] { return open_; });
    }
    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

plat::BuiltinSynthOptions offline(const std::string& soundFont = plat::kDefaultSoundFont, Gate* gate = nullptr)
{
    plat::BuiltinSynthOptions options = offlinesound::options(soundFont);
    if (gate)
        options.beforeBackgroundStart = [gate] { gate->wait(); };
    return options;
}

using offlinesound::renderMono;

double steadyNote(plat::SynthEngine& engine)
{
    const std::vector<float> sound = renderMono(engine, 0.5);
    const std::span<const float> steady = offlinesound::steadyPart(sound);
    if (audio::rms(steady) < 0.005)
        return 0.0;
    return audio::hzToNote(audio::fundamentalHz(steady, engine.sampleRate()));
}

}  // namespace

class SynthStartTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(plat::kDefaultSoundFont))
            QSKIP("the General MIDI SoundFont is not installed");
    }

    void notesSentDuringTheLoadSoundAfterIt()
    {
        Gate gate;
        plat::BuiltinSynth synth(offline(plat::kDefaultSoundFont, &gate));
        synth.startInBackground();
        QVERIFY(synth.open());
        QVERIFY2(!synth.engine(), "the open waited for the start it should have answered for");
        synth.send(ShortMessage::programChange(0, kFlute));
        synth.send(ShortMessage::noteOn(0, 53, 100));
        QVERIFY(!synth.engine());
        gate.open();
        QVERIFY(synth.openAndWait());
        plat::SynthEngine* engine = synth.engine();
        QVERIFY(engine);

        // The program change came first, so the held note is the flute's.
        int sfont = 0, bank = 0, program = 0;
        QCOMPARE(fluid_synth_get_program(engine->raw(), 0, &sfont, &bank, &program), FLUID_OK);
        QCOMPARE(program, kFlute);
        const double note = steadyNote(*engine);
        QVERIFY2(std::fabs(note - 53) < 0.3, qPrintable(QString("heard note %1, not 53").arg(note)));

        // Sent once the engine runs: played at once, not held.
        synth.send(ShortMessage::noteOff(0, 53));
        renderMono(*engine, 1.0);
        QVERIFY2(audio::rms(renderMono(*engine, 0.2)) < 1e-4, "the note rings on after its release");
    }

    void heldMessagesKeepTheirOrder()
    {
        Gate gate;
        plat::BuiltinSynth synth(offline(plat::kDefaultSoundFont, &gate));
        synth.startInBackground();
        QVERIFY(synth.open());
        // An organ sounds for as long as its key is held: had the release
        // come before the press, the note would never end.
        synth.send(ShortMessage::programChange(0, kChurchOrgan));
        synth.send(ShortMessage::noteOn(0, 60, 100));
        synth.send(ShortMessage::noteOff(0, 60));
        synth.send(ShortMessage::noteOn(0, 64, 100));
        gate.open();
        QVERIFY(synth.openAndWait());
        plat::SynthEngine* engine = synth.engine();
        QVERIFY(engine);
        QVERIFY(engine->activeVoices() > 0);
        renderMono(*engine, 1.5);
        const double note = steadyNote(*engine);
        QVERIFY2(std::fabs(note - 64) < 0.3, qPrintable(QString("heard note %1, not 64 alone").arg(note)));
        synth.send(ShortMessage::noteOff(0, 64));
        renderMono(*engine, 1.5);
        QVERIFY2(audio::rms(renderMono(*engine, 0.2)) < 1e-4, "a released organ note still sounds");
    }

    void notesWhileTheLoadRunsAreNeitherLostNorReordered()
    {
        // No gate: the sender races the real load, as the window does.
        plat::BuiltinSynth synth(offline());
        synth.startInBackground();
        QVERIFY(synth.open());
        synth.send(ShortMessage::programChange(0, kChurchOrgan));
        // Each pair may be held or played, whichever the load allows; the
        // last note must sound alone either way.
        int pairs = 0;
        while (!synth.engine() && pairs < 20) {
            synth.send(ShortMessage::noteOn(0, 60, 100));
            synth.send(ShortMessage::noteOff(0, 60));
            ++pairs;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        synth.send(ShortMessage::noteOn(0, 67, 100));
        QVERIFY(synth.openAndWait());
        plat::SynthEngine* engine = synth.engine();
        QVERIFY(engine);
        renderMono(*engine, 1.5);
        const double note = steadyNote(*engine);
        QVERIFY2(std::fabs(note - 67) < 0.3,
                 qPrintable(QString("heard note %1 after %2 pairs, not 67 alone").arg(note).arg(pairs)));
    }

    void aFloodOfNotesDuringTheLoadLeavesNoneHanging()
    {
        Gate gate;
        plat::BuiltinSynth synth(offline(plat::kDefaultSoundFont, &gate));
        synth.startInBackground();
        QVERIFY(synth.open());
        // All still down when the engine starts: more than FluidSynth takes
        // between two rendered blocks, so some are lost, but none may be
        // left sounding.
        pressOrganFlood(synth);
        gate.open();
        QVERIFY(synth.openAndWait());
        plat::SynthEngine* engine = synth.engine();
        QVERIFY(engine);
        QVERIFY(audio::rms(renderMono(*engine, 0.3)) > 0.005);
        releaseOrganFlood(synth);
        // Many organ notes fading together take over two seconds.
        renderMono(*engine, 3.0);
        QCOMPARE(engine->activeVoices(), 0);
        QVERIFY2(audio::rms(renderMono(*engine, 0.2)) < 1e-4, "a note held during the load never ended");
    }

    void releasesDuringTheLoadAreKeptBeyondTheHeldNotes()
    {
        Gate gate;
        plat::BuiltinSynth synth(offline(plat::kDefaultSoundFont, &gate));
        synth.startInBackground();
        QVERIFY(synth.open());
        pressOrganFlood(synth);
        // Released before the engine runs: every release must still arrive.
        releaseOrganFlood(synth);
        gate.open();
        QVERIFY(synth.openAndWait());
        plat::SynthEngine* engine = synth.engine();
        QVERIFY(engine);
        // Many organ notes fading together take over two seconds.
        renderMono(*engine, 3.0);
        QCOMPARE(engine->activeVoices(), 0);
        QVERIFY2(audio::rms(renderMono(*engine, 0.2)) < 1e-4, "an organ note released during the load sounds on");
    }

    void aStartFailingAfterTheOpenIsReportedOnce()
    {
        // Its header passes the quick look; the load itself fails.
        const QString path = dir_.filePath("broken.sf2");
        QFile broken(path);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray("RIFF\x10\0\0\0sfbk", 12) + QByteArray(64, 'x'));
        broken.close();

        Gate gate;
        plat::BuiltinSynth synth(offline(path.toStdString(), &gate));
        synth.startInBackground();
        QVERIFY(synth.open());
        synth.send(ShortMessage::noteOn(0, 60, 100));
        gate.open();
        QCOMPARE(synth.openAndWait().code(), plat::MMResult{plat::MM_NO_SOUNDFONT});
        QVERIFY(!synth.engine());
        const std::optional<plat::Status> check = synth.soundCheck();
        QVERIFY(check);
        QCOMPARE(check->code(), plat::MMResult{plat::MM_NO_SOUNDFONT});
        // Nothing held is kept for a start that never comes.
        synth.send(ShortMessage::noteOff(0, 60));
        QVERIFY(!synth.engine());
    }

    void aMissingSoundFontFailsAtTheOpen()
    {
        Gate gate;
        gate.open();
        plat::BuiltinSynth synth(offline(dir_.filePath("no-such.sf2").toStdString(), &gate));
        synth.startInBackground();
        const plat::Status opened = synth.open();
        QCOMPARE(opened.code(), plat::MMResult{plat::MM_NO_SOUNDFONT});
        QVERIFY(!synth.engine());
        // The open said it; the notice at start has nothing to add.
        const std::optional<plat::Status> check = synth.soundCheck();
        QVERIFY(check);
        QVERIFY(check->ok());
    }

    void aSongAskedForDuringTheLoadWaitsAndPlays()
    {
        Gate gate;
        MediaRig rig(offline(plat::kDefaultSoundFont, &gate));
        QVERIFY(rig.valid());
        QVERIFY(rig.writeSong("1.mid", smf::singleNote(64, 1.0)));
        rig.synth().startInBackground();
        std::thread opener([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            gate.open();
        });
        const plat::MMResult played = rig.play("1.mid");
        opener.join();
        QCOMPARE(played, plat::MMResult{plat::MM_OK});
        QVERIFY(rig.synth().engine());
        QCOMPARE(std::lround(heardNote(rig.render(0.3), rig.sampleRate())), 64L);
    }

    void theDrumKitWaitsForTheSongThatPlaysIt()
    {
        MediaRig rig;
        QVERIFY(rig.valid());
        QVERIFY(rig.synth().open());
        fluid_synth_t* raw = rig.engine().raw();
        fluid_sfont_t* font = fluid_synth_get_sfont(raw, 0);
        QVERIFY(font);
        fluid_preset_t* kit = fluid_sfont_get_preset(font, 128, 0);
        QVERIFY(kit);
        QVERIFY2(fluid_synth_get_channel_preset(raw, 9) != kit, "the drum kit was selected, so loaded, at start");

        // A snare on channel 10, selecting program 0 as a song does.
        QVERIFY(rig.writeSong("drums.mid", smf::singleNote(38, 0.5, 0, 9)));
        QCOMPARE(rig.play("drums.mid"), plat::MMResult{plat::MM_OK});
        QCOMPARE(fluid_synth_get_channel_preset(raw, 9), kit);
        const std::vector<float> sound = rig.render(0.4);
        QVERIFY2(levelDb(sound) > -40, qPrintable(QString("the snare is at %1 dB").arg(levelDb(sound))));
    }
};

QTEST_MAIN(SynthStartTest)
#include "synthstart_test.moc"
