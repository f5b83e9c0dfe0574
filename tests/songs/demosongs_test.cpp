#include "tests/support/audioanalysis.h"
#include "tests/songs/fluidrender.h"
#include "tests/songs/smfreader.h"
#include "lessons/melody.h"

#include <fluidsynth.h>

#include <QTest>

#include <algorithm>
#include <set>

namespace {

QString songPath(int number)
{
    return QStringLiteral(ZV_DEMO_SONGS_DIR "/%1.mid").arg(number);
}

smf::File loadSong(int number)
{
    smf::File file;
    std::string error;
    if (!smf::readFile(songPath(number).toStdString(), &file, &error))
        qFatal("%s: %s", qPrintable(songPath(number)), error.c_str());
    return file;
}

std::vector<smf::PlayedNote> notesOf(const smf::File& file)
{
    std::vector<smf::PlayedNote> notes;
    std::string error;
    if (!smf::pairNotes(file, &notes, &error))
        qFatal("%s", error.c_str());
    return notes;
}

int median(std::vector<int> keys)
{
    std::sort(keys.begin(), keys.end());
    return keys.empty() ? 0 : keys[keys.size() / 2];
}

void addSongRows()
{
    QTest::addColumn<int>("number");
    for (int n = 1; n <= 6; ++n)
        QTest::newRow(qPrintable(QStringLiteral("%1.mid").arg(n))) << n;
}

}  // namespace

class DemoSongsTest : public QObject {
    Q_OBJECT
private slots:
    void wellFormed_data() { addSongRows(); }
    void wellFormed()
    {
        QFETCH(int, number);
        smf::File file;
        std::string error;
        QVERIFY2(smf::readFile(songPath(number).toStdString(), &file, &error), error.c_str());
        QCOMPARE(file.format, 1);
        QCOMPARE(file.ticksPerQuarter, 480);
        QVERIFY(file.tracks.size() >= 3);  // tempo track, tune, accompaniment

        const auto& conductor = file.tracks[0].events;
        QVERIFY(std::any_of(conductor.begin(), conductor.end(),
                            [](const auto& e) { return e.isMeta() && e.metaType == 0x51 && e.tick == 0; }));
        for (const auto& track : file.tracks) {
            const auto name = smf::trackName(track);
            QVERIFY(name && !name->empty());
            std::set<int> programmed;
            for (const auto& e : track.events) {
                if (e.isMeta())
                    continue;
                QVERIFY2(e.channel() <= 8, "channels 9 (drums) and up are not for songs");
                if (e.kind() == 0xC0) {
                    QCOMPARE(e.tick, 0u);
                    programmed.insert(e.channel());
                }
                if (e.isNoteOn())
                    QVERIFY2(programmed.contains(e.channel()), "a note before its channel's program change");
            }
        }
        std::vector<smf::PlayedNote> notes;
        QVERIFY2(smf::pairNotes(file, &notes, &error), error.c_str());
        QVERIFY(!notes.empty());
    }

    void lastsTwentyToSixtySeconds_data() { addSongRows(); }
    void lastsTwentyToSixtySeconds()
    {
        QFETCH(int, number);
        const auto file = loadSong(number);
        const double seconds = smf::secondsAt(file, smf::lastTick(file));
        qInfo("%d.mid lasts %.1f s", number, seconds);
        QVERIFY2(seconds >= 20.0 && seconds <= 60.0, qPrintable(QString::number(seconds)));
    }

    // The final sound is a major or minor triad over its root, held to the end.
    void endsOnAResolvedChord_data() { addSongRows(); }
    void endsOnAResolvedChord()
    {
        QFETCH(int, number);
        const auto file = loadSong(number);
        const auto notes = notesOf(file);
        std::uint32_t lastOnset = 0;
        for (const auto& n : notes)
            lastOnset = std::max(lastOnset, n.on);
        std::vector<int> sounding;
        for (const auto& n : notes) {
            if (n.on <= lastOnset && n.off > lastOnset) {
                sounding.push_back(n.key);
                QCOMPARE(n.off, smf::lastTick(file));
            }
        }
        QVERIFY(sounding.size() >= 3);
        const int root = *std::min_element(sounding.begin(), sounding.end()) % 12;
        std::set<int> intervals;
        for (const int key : sounding)
            intervals.insert((key - root + 12) % 12);
        const std::set<int> major{0, 4, 7};
        const std::set<int> minor{0, 3, 7};
        QVERIFY2(intervals == major || intervals == minor, "the last chord is not a plain triad over its bass");
    }

    // The tune is the highest voice and sits where children sing: B3..C6.
    void melodyInAChildFriendlyRegister_data() { addSongRows(); }
    void melodyInAChildFriendlyRegister()
    {
        QFETCH(int, number);
        const auto file = loadSong(number);
        std::map<int, std::vector<int>> keysByTrack;
        for (const auto& n : notesOf(file))
            keysByTrack[n.track].push_back(n.key);
        const auto& tune = keysByTrack[1];
        QVERIFY(!tune.empty());
        const auto [low, high] = std::minmax_element(tune.begin(), tune.end());
        qInfo("%d.mid tune from %d to %d", number, *low, *high);
        QVERIFY(*low >= 59);
        QVERIFY(*high <= 84);
        for (const auto& [track, keys] : keysByTrack) {
            if (track != 1)
                QVERIFY2(median(keys) < median(tune), "an accompaniment lies above the tune");
        }
    }

    // The play-along lessons find the tune by its track's name, and every
    // note of the tune is a step of its own.
    void tuneIsMarkedForLessons_data() { addSongRows(); }
    void tuneIsMarkedForLessons()
    {
        QFETCH(int, number);
        const auto file = loadSong(number);
        melody::SongNotes song;
        for (const auto& track : file.tracks)
            song.trackNames.push_back(smf::trackName(track).value_or(std::string()));
        std::set<std::uint32_t> tuneStarts;
        for (const auto& n : notesOf(file)) {
            const auto us = [&file](std::uint32_t tick) {
                return static_cast<std::int64_t>(smf::secondsAt(file, tick) * 1e6);
            };
            song.notes.push_back({n.track, n.channel, n.key, us(n.on), us(n.off)});
            if (n.track == 1)
                tuneStarts.insert(n.on);
        }
        QVERIFY(melody::namesMelody(song.trackNames[1]));
        const auto tune = melody::findMelody(song);
        QVERIFY(tune.has_value());
        QCOMPARE(tune->part, (melody::Part{1, 0}));
        QCOMPARE(tune->steps.size(), tuneStarts.size());
    }

    void playsInFluidSynth_data() { addSongRows(); }
    void playsInFluidSynth()
    {
        QFETCH(int, number);
        const QString soundFont = QStringLiteral(ZV_SOUNDFONT);
        if (!QFileInfo::exists(soundFont))
            QSKIP("the General MIDI SoundFont is not installed");
        const auto path = songPath(number).toStdString();
        QVERIFY(fluid_is_midifile(path.c_str()));

        songaudio::Rendering audio;
        std::string error;
        QVERIFY2(songaudio::renderMidi(soundFont.toStdString(), path, 70.0, 0.5, &audio, &error), error.c_str());
        const auto file = loadSong(number);
        const double expected = smf::secondsAt(file, smf::lastTick(file));
        qInfo("%d.mid: FluidSynth reached the last tick after %.2f s, the file says %.2f s", number, audio.lastTickSeconds,
              expected);
        QCOMPARE(audio.totalTicks, static_cast<int>(smf::lastTick(file)));
        QVERIFY2(audio.lastTickSeconds > 0, "the player never reached the end");
        QVERIFY(std::abs(audio.lastTickSeconds - expected) < 0.1);

        // Sound all the way through: no second of the song is silent, nothing clips.
        const auto second = static_cast<std::size_t>(audio.sampleRate);
        for (std::size_t start = 0; start + second <= static_cast<std::size_t>(expected * audio.sampleRate); start += second) {
            const std::span<const float> window(audio.left.data() + start, second);
            QVERIFY2(audio::rms(window) > 0.003, qPrintable(QStringLiteral("silent at %1 s").arg(start / second)));
        }
        QVERIFY(audio::peak(audio.left) < 1.0);
        QVERIFY(audio::peak(audio.right) < 1.0);
    }
};

QTEST_GUILESS_MAIN(DemoSongsTest)
#include "demosongs_test.moc"
