// Songs, the stop command and instruments on the real synthesizer and song
// player, rendered offline.
#include "tests/media/smfbuilder.h"
#include "tests/support/audioanalysis.h"
#include "tests/support/offlinesound.h"
#include "tests/support/recordingdialogs.h"
#include "mainwindow/speedbutton.h"
#include "mainwindow/tform1.h"
#include "platform/synth/builtinsynth.h"
#include "platform/media/mediacommand.h"
#include "platform/midi/midiapi.h"
#include "midiout/midikeyboardoutput.h"
#include "lessons/medialessonsound.h"
#include "songs/mediasongs.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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

// Channel messages as status (channel left out), data 1, data 2; a data 2
// of -1 marks a message of one data byte (channel pressure).
using ChannelEvents = std::vector<std::array<int, 3>>;

// A song on the keyboard's own channel (16) that plays a note and, before
// it ends by itself, leaves the channel the way `tail` sets it.
QByteArray keyboardChannelSong(const ChannelEvents& tail)
{
    constexpr int channel = 15;
    smf::Track track;
    track.program(0, channel, 0).noteOn(0, channel, 60);
    for (const auto& [status, d1, d2] : tail) {
        if (d2 < 0)
            track.raw(0, {std::uint8_t(status | channel), std::uint8_t(d1)});
        else
            track.raw(0, {std::uint8_t(status | channel), std::uint8_t(d1), std::uint8_t(d2)});
    }
    track.noteOff(smf::seconds(0.4), channel, 60).end(smf::seconds(0.1));
    const smf::Bytes bytes = smf::file({track});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

struct Rig {
    plat::BuiltinSynth synth{offlinesound::options()};
    plat::MidiOutSystem midi{synth};
    plat::MediaSystem media{synth};
    MidiKeyboardOutput keyboard{midi};
    MediaSongs songs{media};
    MediaLessonSound lessons{media};
    RecordingDialogs dialogs;
    TForm1 form{TForm1::Services{.keyboard = keyboard, .songs = songs, .lessons = lessons, .dialogs = &dialogs},
                TForm1::Settings{.screenSize = QSize(1024, 768)}};

    SpeedButton* button(int n) { return form.control<SpeedButton>(QStringLiteral("SpeedButton%1").arg(n)); }
    std::vector<float> render(double seconds)
    {
        media.waitForPendingStart();
        return offlinesound::renderMono(*synth.engine(), seconds);
    }
    // Both channels as rendered.
    struct Stereo {
        std::vector<float> left, right;
    };
    Stereo renderStereo(double seconds)
    {
        media.waitForPendingStart();
        const int frames = int(synth.engine()->sampleRate() * seconds);
        Stereo s{std::vector<float>(frames), std::vector<float>(frames)};
        synth.engine()->render(s.left.data(), s.right.data(), frames);
        return s;
    }
    // Key 13 held for 0.6 s and let go, with 0.4 s of its release: all of it
    // on both channels.
    Stereo key13Stereo()
    {
        QTest::mousePress(button(15), Qt::LeftButton);
        Stereo s = renderStereo(0.6);
        QTest::mouseRelease(button(15), Qt::LeftButton);
        const Stereo tail = renderStereo(0.4);
        s.left.insert(s.left.end(), tail.left.begin(), tail.left.end());
        s.right.insert(s.right.end(), tail.right.begin(), tail.right.end());
        return s;
    }
    // Holds key 13 for a moment and returns the steady part of its sound.
    std::vector<float> key13(std::vector<float>* afterRelease = nullptr)
    {
        QTest::mousePress(button(15), Qt::LeftButton);
        auto sound = render(0.6);
        QTest::mouseRelease(button(15), Qt::LeftButton);
        auto tail = render(2.0);
        if (afterRelease)
            afterRelease->assign(tail.end() - tail.size() / 5, tail.end());
        return std::vector<float>(sound.begin() + sound.size() / 4, sound.end());
    }
};

}  // namespace

Q_DECLARE_METATYPE(ChannelEvents)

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
        QVERIFY(offlinesound::useDataFolder(dir_, "73\n19\n0\n0\n0\n0\n0\n0\n0\n0\n0\n0\n"));  // flute, organ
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

    // What the song port answers, which the window leaves to the log.
    void songPortAnswers()
    {
        Rig rig;
        const auto kind = [](const plat::Status& s) { return s ? QString("ok") : QString::number(int(s.error().kind)); };
        const auto of = [](plat::ErrorKind k) { return QString::number(int(k)); };
        QCOMPARE(kind(rig.songs.stop("2.mid")), of(plat::ErrorKind::NotPlaying));
        QCOMPARE(kind(rig.songs.play("2.mid")), QString("ok"));
        QVERIFY(rig.songs.playing());
        QCOMPARE(kind(rig.songs.stop("2.mid")), QString("ok"));
        QCOMPARE(kind(rig.songs.stop("2.mid")), of(plat::ErrorKind::NotPlaying));
        QCOMPARE(kind(rig.songs.play("9.mid")), of(plat::ErrorKind::NoFile));
        QCOMPARE(kind(rig.songs.play("../2.mid")), of(plat::ErrorKind::BadName));
        QVERIFY(!rig.songs.playing());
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

    // A song that used the keyboard's channel and ended by itself leaves
    // nothing behind once the keyboard takes the output back: the key is in
    // tune, as loud as ever and ends when it is let go.
    void keyboardChannelIsCleanAfterASong_data()
    {
        using Events = ChannelEvents;
        QTest::addColumn<Events>("tail");
        QTest::addColumn<double>("songNote");  // what the song's note 60 became; -1: silent
        QTest::addColumn<int>("takeBack");     // the button that ends the song
        const Events bent{{0xE0, 0x7F, 0x7F}};
        const Events wideBend{{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xE0, 0x7F, 0x7F}};
        const Events coarse{{0xB0, 101, 0}, {0xB0, 100, 2}, {0xB0, 6, 76}};
        const Events fine{{0xB0, 101, 0}, {0xB0, 100, 1}, {0xB0, 6, 127}, {0xB0, 38, 127}};
        const Events muted{{0xB0, 7, 0}};
        const Events noExpression{{0xB0, 11, 0}};
        const Events pedal{{0xB0, 64, 127}};
        Events everything = wideBend;
        everything.insert(everything.end(), {{0xB0, 101, 0}, {0xB0, 100, 2}, {0xB0, 6, 40}, {0xB0, 7, 0}, {0xB0, 64, 127}});
        QTest::newRow("bent up, stop") << bent << 62.0 << 7;
        QTest::newRow("bend range 12 and bent up, stop") << wideBend << 72.0 << 7;
        QTest::newRow("coarse tuning +12, stop") << coarse << 72.0 << 7;
        QTest::newRow("fine tuning +1 semitone, stop") << fine << 61.0 << 7;
        QTest::newRow("volume 0, stop") << muted << -1.0 << 7;
        QTest::newRow("expression 0, stop") << noExpression << -1.0 << 7;
        QTest::newRow("sustain pedal down, stop") << pedal << 60.0 << 7;
        QTest::newRow("bent, detuned, muted and pedal down, stop") << everything << -1.0 << 7;
        QTest::newRow("bent, detuned, muted and pedal down, instrument") << everything << -1.0 << 46;
    }
    void keyboardChannelIsCleanAfterASong()
    {
        QFETCH(ChannelEvents, tail);
        QFETCH(double, songNote);
        QFETCH(int, takeBack);
        write("5.mid", keyboardChannelSong(tail));
        Rig rig;
        QTest::mouseClick(rig.button(5), Qt::LeftButton);
        // The song itself sounds as its last messages say: its note 60 moved
        // or silenced.
        const auto song = rig.render(0.4);
        const std::span<const float> settled(song.data() + song.size() / 2, song.size() / 2);
        if (songNote < 0) {
            QVERIFY2(audio::rms(settled) < 1e-4, qPrintable(QString("the song is not muted: rms %1").arg(audio::rms(settled))));
        } else {
            const double heard = audio::hzToNote(audio::fundamentalHz(settled, 44100));
            QVERIFY2(std::fabs(heard - songNote) < 0.3, qPrintable(QString("the song plays note %1, want %2").arg(heard).arg(songNote)));
        }
        rig.render(1.1);
        QVERIFY2(!rig.media.songPlaying(), "the song did not end by itself");
        QTest::mouseClick(rig.button(takeBack), Qt::LeftButton);
        std::vector<float> afterRelease;
        const auto key = rig.key13(&afterRelease);
        const double hz = audio::fundamentalHz(key, 44100);
        QVERIFY2(audio::rms(key) > 0.005, qPrintable(QString("key 13 is silent: rms %1").arg(audio::rms(key))));
        QVERIFY2(std::fabs(audio::hzToNote(hz) - 53) < 0.3,
                 qPrintable(QString("key 13 sounds at %1 Hz, want %2 Hz").arg(hz).arg(audio::noteToHz(53))));
        QVERIFY2(audio::rms(afterRelease) < 1e-3,
                 qPrintable(QString("key 13 rings on after its release: rms %1").arg(audio::rms(afterRelease))));
    }

    // Every controller a General MIDI device keeps for a channel goes back to
    // its default when the keyboard takes the output back: key 13 then sounds
    // on both channels as it does after the same song without the change.
    // Each row checks at the end that its change is heard at all, so a row
    // that passes says something.
    void keyboardSoundsAsBeforeWhateverASongLeft_data()
    {
        using Events = ChannelEvents;
        QTest::addColumn<Events>("tail");
        const Events rpnNull{{0xB0, 101, 127}, {0xB0, 100, 127}};
        QTest::newRow("balance left") << Events{{0xB0, 8, 0}};
        QTest::newRow("balance right") << Events{{0xB0, 8, 127}};
        QTest::newRow("pan left") << Events{{0xB0, 10, 0}};
        QTest::newRow("pan right") << Events{{0xB0, 10, 127}};
        QTest::newRow("volume 40") << Events{{0xB0, 7, 40}};
        QTest::newRow("expression 40") << Events{{0xB0, 11, 40}};
        QTest::newRow("modulation wheel up") << Events{{0xB0, 1, 127}};
        QTest::newRow("channel pressure") << Events{{0xD0, 127, -1}};
        QTest::newRow("reverb send full") << Events{{0xB0, 91, 127}};
        QTest::newRow("chorus send full") << Events{{0xB0, 93, 127}};
        QTest::newRow("sustain pedal down") << Events{{0xB0, 64, 127}};
        QTest::newRow("pitch bend down") << Events{{0xE0, 0, 0x20}};
        QTest::newRow("bend range 12, bent up a little") << Events{{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xE0, 0, 0x30}};
        QTest::newRow("fine tuning -50 cents")
            << Events{{0xB0, 101, 0}, {0xB0, 100, 1}, {0xB0, 6, 32}, {0xB0, 38, 0}, rpnNull[0], rpnNull[1]};
        QTest::newRow("generator offset: 26 dB quieter")
            << Events{{0xB0, 99, 120}, {0xB0, 98, 48}, {0xB0, 6, 66}, {0xB0, 38, 0}, rpnNull[0], rpnNull[1]};
    }
    void keyboardSoundsAsBeforeWhateverASongLeft()
    {
        QFETCH(ChannelEvents, tail);
        const auto play = [this](const ChannelEvents& songTail, const ChannelEvents& afterStop) {
            write("5.mid", keyboardChannelSong(songTail));
            Rig rig;
            QTest::mouseClick(rig.button(5), Qt::LeftButton);
            rig.render(1.5);
            if (rig.media.songPlaying())
                qWarning("the song did not end by itself");
            QTest::mouseClick(rig.button(7), Qt::LeftButton);
            rig.render(0.5);
            for (const auto& [status, d1, d2] : afterStop) {
                const std::uint32_t message = std::uint32_t(status | MidiKeyboardOutput::kKeyboardChannel)
                                              | std::uint32_t(d1) << 8 | std::uint32_t(std::max(d2, 0)) << 16;
                rig.midi.midiOutShortMsg(rig.keyboard.MidiOut, message);
            }
            return rig.key13Stereo();
        };
        const Rig::Stereo before = play({}, {});
        const Rig::Stereo after = play(tail, {});
        const auto compare = [&before](const Rig::Stereo& s) {
            // Loudness on each side in dB against the reference, and what
            // is left of the sound once the reference is taken from it.
            const double left = 20 * std::log10(audio::rms(s.left) / audio::rms(before.left));
            const double right = 20 * std::log10(audio::rms(s.right) / audio::rms(before.right));
            double diff = 0, ref = 0;
            for (std::size_t i = 0; i < s.left.size(); ++i) {
                diff += std::pow(s.left[i] - before.left[i], 2) + std::pow(s.right[i] - before.right[i], 2);
                ref += std::pow(before.left[i], 2) + std::pow(before.right[i], 2);
            }
            return std::array<double, 3>{left, right, std::sqrt(diff / ref)};
        };
        const auto [left, right, residue] = compare(after);
        const QString figures = QString("left %1 / right %2 rms (before: %3 / %4), %5 dB / %6 dB, residue %7")
                                    .arg(audio::rms(after.left)).arg(audio::rms(after.right))
                                    .arg(audio::rms(before.left)).arg(audio::rms(before.right))
                                    .arg(left, 0, 'f', 2).arg(right, 0, 'f', 2).arg(residue, 0, 'f', 3);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(audio::rms(before.left) > 0.005 && audio::rms(before.right) > 0.005, qPrintable(figures));
        QVERIFY2(std::fabs(left) < 0.3 && std::fabs(right) < 0.3 && residue < 0.01, qPrintable(figures));

        // The same change sent after the keyboard took the output back is
        // heard (the render is the same to the sample where nothing changed).
        const auto [leftHeard, rightHeard, residueHeard] = compare(play({}, tail));
        QVERIFY2(std::fabs(leftHeard) > 1 || std::fabs(rightHeard) > 1 || residueHeard > 0.05,
                 qPrintable(QString("the change is not heard: %1 dB / %2 dB, residue %3")
                                .arg(leftHeard).arg(rightHeard).arg(residueHeard)));
    }

    // A mode message on the synthesizer's basic channel (MIDI channel 1)
    // switches every channel, the keyboard's too: a song that turns mono mode
    // on would leave the keys playing one note at a time. Once the song is
    // over, two keys held together both sound.
    void keysPlayChordsAfterAMonoSong_data()
    {
        QTest::addColumn<bool>("endsFirst");
        QTest::newRow("stopped while it plays") << false;
        QTest::newRow("ended by itself, then stop") << true;
    }
    void keysPlayChordsAfterAMonoSong()
    {
        QFETCH(bool, endsFirst);
        smf::Track track;
        track.program(0, 0, 0).control(0, 0, 126, 0).noteOn(0, 0, 72);
        track.noteOff(smf::seconds(0.4), 0, 72).end(smf::seconds(0.1));
        const smf::Bytes bytes = smf::file({track});
        write("5.mid", QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        Rig rig;
        QTest::mouseClick(rig.button(5), Qt::LeftButton);
        rig.render(0.2);
        if (endsFirst) {
            rig.render(1.3);
            QVERIFY2(!rig.media.songPlaying(), "the song did not end by itself");
        }
        QTest::mouseClick(rig.button(7), Qt::LeftButton);
        rig.render(1.5);
        // F3 held, then C4 pressed beside it.
        rig.keyboard.noteOn(53, 100);
        rig.render(0.3);
        rig.keyboard.noteOn(60, 100);
        const auto chord = rig.render(0.6);
        rig.keyboard.noteOff(53, 100);
        rig.keyboard.noteOff(60, 100);
        const std::span<const float> steady(chord.data() + chord.size() / 3, chord.size() * 2 / 3);
        double binHz = 0;
        const std::vector<double> spectrum = audio::magnitudeSpectrum(steady, 44100, &binHz);
        const auto near = [&](double hz) {
            double most = 0;
            for (int bin = int((hz - 4) / binHz); bin <= int((hz + 4) / binHz) && bin < int(spectrum.size()); ++bin)
                most = std::max(most, spectrum[std::size_t(bin)]);
            return most;
        };
        const double f3 = near(audio::noteToHz(53));
        const double c4 = near(audio::noteToHz(60));
        QVERIFY2(c4 > 0, "C4 is not heard");
        QVERIFY2(f3 > 0.2 * c4, qPrintable(QString("F3 fell silent when C4 came: %1 against %2").arg(f3).arg(c4)));
    }
};

QTEST_MAIN(SongSoundTest)
#include "songsound_test.moc"
