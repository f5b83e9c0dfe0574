// MIDI keyboards and an external synthesizer on a JACK server of the
// test's own (the dummy driver, no sound card): a keyboard client of the
// test with a port marked physical, as JACK shows a MIDI interface, and the
// real synthesizer rendered offline.
#include "platform/log/log.h"
#include "platform/mididevices/mididevices.h"
#include "platform/synth/builtinsynth.h"
#include "tests/support/audioanalysis.h"
#include "tests/support/jackfake.h"
#include "tests/support/jackserver.h"
#include "tests/support/offlinesound.h"

#include <QFile>
#include <QTest>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr const char* kSmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds most = 6000ms)
{
    const auto until = std::chrono::steady_clock::now() + most;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class LogLines final : public plat::log::Sink {
public:
    LogLines() { plat::log::setSink(this); }
    ~LogLines() override { plat::log::setSink(nullptr); }
    void write(const plat::log::Line& line) override
    {
        std::lock_guard lock(mutex_);
        if (line.area == plat::log::Area::Midi)
            texts_.emplace_back(line.text);
    }
    std::string all() const
    {
        std::lock_guard lock(mutex_);
        std::string joined;
        for (const std::string& t : texts_)
            joined += t + "\n";
        return joined;
    }
    int count(const std::string& part) const
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::ranges::count_if(texts_, [&part](const std::string& t) {
            return t.find(part) != std::string::npos;
        }));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

// The piano's side: the synthesizer, rendered on request, and the MIDI
// devices playing into it.
struct Piano {
    explicit Piano(const std::string& name, std::string outputPort = {}, bool input = true)
    {
        if (!synth.openAndWait())
            qFatal("the synthesizer does not start");
        plat::MidiDevicesOptions options;
        options.clientName = name;
        options.input = input;
        options.outputPort = std::move(outputPort);
        options.useAlsa = false;
        options.jackRetryMs = 200;
        options.playBuiltin = [this](plat::ShortMessage m) { return synth.playLive(m); };
        devices = std::make_unique<plat::MidiDevices>(options);
        devices->start();
    }
    plat::SynthEngine& engine() { return *synth.engine(); }

    std::vector<float> render(double seconds) { return offlinesound::renderMono(engine(), seconds); }
    // Renders block after block until a voice sounds: the keyboard's
    // message is played by the render, once it has crossed the threads.
    bool renderUntilSounding()
    {
        return waitFor([this] {
            render(0.002);
            return engine().activeVoices() > 0;
        });
    }
    std::vector<plat::KeyEvent> keys(std::size_t atLeast)
    {
        std::vector<plat::KeyEvent> got;
        (void)waitFor([&] {
            plat::KeyEvent event;
            while (devices->takeKey(event))
                got.push_back(event);
            return got.size() >= atLeast;
        });
        return got;
    }

    plat::BuiltinSynth synth{
        offlinesound::options(QFile::exists(kSmallSoundFont) ? kSmallSoundFont : plat::kDefaultSoundFont)};
    std::unique_ptr<plat::MidiDevices> devices;
};

std::unique_ptr<JackFake> keyboardFor(Piano& piano, const std::string& name)
{
    std::unique_ptr<JackFake> keyboard = JackFake::open(name, JackFake::Role::Keyboard);
    if (keyboard && !waitFor([&] { return keyboard->connections() == 1; }))
        return nullptr;
    (void)piano;
    return keyboard;
}

std::span<const float> part(const std::vector<float>& samples, double from, double to, double rate = offlinesound::kSampleRate)
{
    const auto a = static_cast<std::size_t>(from * rate), b = static_cast<std::size_t>(to * rate);
    return std::span<const float>(samples).subspan(a, std::min(b, samples.size()) - a);
}

}  // namespace

class JackMidiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<JackServer> server_;
    int clients_ = 0;
    std::string name(const char* what) { return std::string(what) + std::to_string(++clients_); }

private slots:
    void initTestCase()
    {
        if (!QFile::exists(kSmallSoundFont) && !QFile::exists(plat::kDefaultSoundFont))
            QSKIP("no General MIDI SoundFont is installed");
        server_ = std::make_unique<JackServer>();
        if (!server_->running())
            QSKIP(server_->whyNot().c_str());
    }

    // The keyboard is plugged in after the piano started: it is connected
    // by itself, its middle C sounds C4 on the keys' channel and its key
    // goes down for the window.
    void aKeyboardPluggedInLaterPlays()
    {
        Piano piano(name("piano"));
        QVERIFY(waitFor([&] { return piano.devices->jackOpen(); }));
        std::unique_ptr<JackFake> keyboard = keyboardFor(piano, name("keyboard"));
        QVERIFY2(keyboard, "the keyboard was not connected to the piano");
        keyboard->send({0x90, 60, 100});
        const std::vector<plat::KeyEvent> keys = piano.keys(1);
        QCOMPARE(keys.size(), 1u);
        QCOMPARE(int(keys[0].note), 60);
        QCOMPARE(int(keys[0].velocity), 100);
        QVERIFY(keys[0].on);
        QVERIFY(piano.renderUntilSounding());
        const std::vector<float> sound = piano.render(0.5);
        const double hz = audio::fundamentalHz(part(sound, 0.1, 0.5), offlinesound::kSampleRate);
        QVERIFY2(std::abs(audio::hzToNote(hz) - 60) < 0.3, qPrintable(QString::number(hz)));
    }

    void softKeysSoundSofter()
    {
        Piano piano(name("piano"));
        std::unique_ptr<JackFake> keyboard = keyboardFor(piano, name("keyboard"));
        QVERIFY(keyboard);
        double level[2] = {};
        const std::uint8_t velocities[2] = {30, 120};
        for (int i = 0; i < 2; ++i) {
            keyboard->send({0x90, 60, velocities[i]});
            QVERIFY(piano.renderUntilSounding());
            level[i] = audio::rms(piano.render(0.3));
            keyboard->send({0x80, 60, 64});
            QVERIFY(waitFor([&] {
                piano.render(0.05);
                return piano.engine().activeVoices() == 0;
            }, 5000ms));
        }
        QVERIFY2(level[0] < 0.5 * level[1], qPrintable(QString("%1 vs %2").arg(level[0]).arg(level[1])));
    }

    // The sustain pedal down: the note let go rings on as long as the
    // pedal is held, and ends when it comes up.
    void thePedalHoldsALetGoNote()
    {
        Piano piano(name("piano"));
        std::unique_ptr<JackFake> keyboard = keyboardFor(piano, name("keyboard"));
        QVERIFY(keyboard);
        double after[2] = {};
        for (const bool pedal : {false, true}) {
            if (pedal)
                keyboard->send({0xB0, 64, 127});
            keyboard->send({0x90, 67, 100});
            QVERIFY(piano.renderUntilSounding());
            (void)piano.render(0.1);
            keyboard->send({0x80, 67, 64});
            (void)piano.keys(2);  // the key went down and up: the note off was handled
            const std::vector<float> sound = piano.render(1.0);
            after[pedal] = audio::rms(part(sound, 0.6, 1.0));
            if (pedal) {
                QVERIFY(piano.engine().activeVoices() > 0);
                keyboard->send({0xB0, 64, 0});
            }
            QVERIFY(waitFor([&] {
                piano.render(0.05);
                return piano.engine().activeVoices() == 0;
            }, 5000ms));
        }
        QVERIFY2(after[1] > 5 * after[0], qPrintable(QString("%1 vs %2").arg(after[1]).arg(after[0])));
    }

    // A song plays: the keyboard is heard by the window only.
    void notSoundingTheKeysAreOnlyReported()
    {
        Piano piano(name("piano"));
        std::unique_ptr<JackFake> keyboard = keyboardFor(piano, name("keyboard"));
        QVERIFY(keyboard);
        piano.devices->setSounding(false);
        keyboard->send({0x90, 60, 100});
        QCOMPARE(piano.keys(1).size(), 1u);
        (void)piano.render(0.2);
        QCOMPARE(piano.engine().activeVoices(), 0);
    }

    void aKeyboardUnpluggedLeavesNoNoteSounding()
    {
        Piano piano(name("piano"));
        std::unique_ptr<JackFake> keyboard = keyboardFor(piano, name("keyboard"));
        QVERIFY(keyboard);
        keyboard->send({0x90, 60, 100});
        QVERIFY(piano.renderUntilSounding());
        QCOMPARE(piano.keys(1).size(), 1u);
        keyboard.reset();
        const std::vector<plat::KeyEvent> up = piano.keys(1);
        QCOMPARE(up.size(), 1u);
        QVERIFY(!up[0].on);
        QVERIFY(waitFor([&] {
            piano.render(0.05);
            return piano.engine().activeVoices() == 0;
        }, 5000ms));
    }

    // Clock, active sensing, long system exclusive messages and bytes of no
    // message, thousands of them: the note behind them still comes.
    void aFloodHidesNoNote()
    {
        Piano piano(name("piano"));
        std::unique_ptr<JackFake> keyboard = keyboardFor(piano, name("keyboard"));
        QVERIFY(keyboard);
        for (int i = 0; i < 3000; ++i) {
            // A few hundred at a time: one period of JACK's holds no more.
            if (i % 100 == 0)
                std::this_thread::sleep_for(6ms);
            keyboard->send({0xF8});
            keyboard->send({0xFE});
            if (i % 10 == 0) {
                Bytes exclusive(40, 0x11);
                exclusive.front() = 0xF0;
                exclusive.back() = 0xF7;
                keyboard->send(exclusive);
                keyboard->send({60, 100});
                keyboard->send({0x90});
            }
        }
        keyboard->send({0x90, 64, 90});
        const std::vector<plat::KeyEvent> keys = piano.keys(1);
        QCOMPARE(keys.size(), 1u);
        QCOMPARE(int(keys[0].note), 64);
    }

    // --midi-out: what the keys send reaches the synthesizer's port; when
    // the port goes away the built-in one takes over, when it comes back
    // the port has the notes again, each with one line in the log.
    void theOutputPortGetsTheMessagesWhileItIsThere()
    {
        LogLines log;
        std::unique_ptr<JackFake> synth = JackFake::open("extsynth", JackFake::Role::Synth);
        QVERIFY(synth);
        Piano piano(name("piano"), synth->portName());
        QVERIFY(waitFor([&] { return piano.devices->outputConnected(); }));
        QVERIFY(piano.devices->sendOut(plat::ShortMessage::unpack(0x005A359F)));
        std::vector<Bytes> got;
        QVERIFY(waitFor([&] {
            for (Bytes& b : synth->take())
                got.push_back(std::move(b));
            return !got.empty();
        }));
        QCOMPARE(got.front(), (Bytes{0x9F, 0x35, 0x5A}));
        QCOMPARE(log.count("is there"), 1);

        synth.reset();
        QVERIFY(waitFor([&] { return !piano.devices->outputConnected(); }));
        QVERIFY(!piano.devices->sendOut(plat::ShortMessage::noteOn(15, 53, 90)));
        QCOMPARE(log.count("went away"), 1);

        synth = JackFake::open("extsynth", JackFake::Role::Synth);
        QVERIFY(synth);
        QVERIFY(waitFor([&] { return piano.devices->outputConnected(); }));
        QCOMPARE(log.count("is there"), 2);
    }

    void aMissingOutputPortIsToldOnce()
    {
        LogLines log;
        Piano piano(name("piano"), "nobody:midi_in");
        QVERIFY(waitFor([&] { return log.count("is not there") == 1; }));
        QVERIFY(!piano.devices->outputConnected());
        QVERIFY(!piano.devices->sendOut(plat::ShortMessage::noteOn(15, 53, 90)));
    }

    // --midi-in none: no client at all.
    void withoutInputNoClientIsMade()
    {
        const std::string client = name("piano");
        Piano piano(client, {}, false);
        std::this_thread::sleep_for(300ms);
        QVERIFY(!piano.devices->jackOpen());
        std::unique_ptr<JackFake> keyboard = JackFake::open(name("keyboard"), JackFake::Role::Keyboard);
        QVERIFY(keyboard);
        std::this_thread::sleep_for(300ms);
        QCOMPARE(keyboard->connections(), 0);
    }

    // The server ends under the piano: the notes it held end; a server
    // that is there again is found by itself, through its socket appearing
    // (the piano's look without a watch would come only after a minute, well
    // past the 5 s waited here). Last, since it stops the server.
    void aServerThatEndsAndComesBack()
    {
        LogLines log;
        Piano piano(name("piano"));
        std::unique_ptr<JackFake> keyboard = keyboardFor(piano, name("keyboard"));
        QVERIFY(keyboard);
        keyboard->send({0x90, 60, 100});
        QVERIFY(piano.renderUntilSounding());
        keyboard.reset();
        server_->stop();
        QVERIFY(waitFor([&] { return !piano.devices->jackOpen(); }));
        QVERIFY(waitFor([&] {
            piano.render(0.05);
            return piano.engine().activeVoices() == 0;
        }, 5000ms));
        QCOMPARE(log.count("ended"), 1);
        server_ = std::make_unique<JackServer>();
        QVERIFY(server_->running());
        QVERIFY(waitFor([&] { return log.count("runs now") == 1; }, 5000ms));
        QVERIFY(piano.devices->jackOpen());
        keyboard = keyboardFor(piano, name("keyboard"));
        QVERIFY(keyboard);
    }

    // Neither a sequencer nor a server: one line, nothing else.
    void noMidiSystemIsOneLine()
    {
        LogLines log;
        server_->stop();
        Piano piano(name("piano"));
        QVERIFY(waitFor([&] { return log.count("no MIDI system") == 1; }));
        QVERIFY(!piano.devices->jackOpen());
        std::this_thread::sleep_for(500ms);
        QCOMPARE(log.count("no MIDI system"), 1);
    }
};

QTEST_GUILESS_MAIN(JackMidiTest)
#include "jackmidi_test.moc"
