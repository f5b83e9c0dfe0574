#include "lessons/melody.h"
#include "lessons/tunenames.h"

#include <QTest>

#include <string>
#include <vector>

Q_DECLARE_METATYPE(melody::SongNotes)
Q_DECLARE_METATYPE(std::vector<melody::Step>)
Q_DECLARE_METATYPE(std::vector<melody::FileNote>)

namespace {

using melody::FileNote;
using melody::SongNotes;
using melody::Step;

constexpr std::int64_t kMs = 1000;

// A note on `channel` of `track` at `atMs`, 200 ms long.
FileNote note(int track, int channel, int key, std::int64_t atMs)
{
    return FileNote{track, channel, key, atMs * kMs, (atMs + 200) * kMs};
}

// One track per channel, track t holding the notes of channel t.
SongNotes channels(std::vector<std::vector<int>> keysByChannel)
{
    SongNotes song;
    for (std::size_t ch = 0; ch < keysByChannel.size(); ++ch) {
        song.trackNames.emplace_back();
        std::int64_t at = 0;
        for (int key : keysByChannel[ch])
            song.notes.push_back(note(static_cast<int>(ch), static_cast<int>(ch), key, at += 250));
    }
    return song;
}

std::string cp1251(std::initializer_list<unsigned char> bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

class MelodyTest : public QObject {
    Q_OBJECT
private slots:
    void trackNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("melody");
        QTest::newRow("Melody") << QByteArray("Melody") << true;
        QTest::newRow("MELODY") << QByteArray("MELODY") << true;
        QTest::newRow("inside a name") << QByteArray("Right hand melody 2") << true;
        QTest::newRow("songgen's tune of another voice") << QByteArray("Melody (accordion)") << true;
        QTest::newRow("Мелодия, UTF-8") << QByteArray("Мелодия") << true;
        QTest::newRow("МЕЛОДИЯ (флейта), UTF-8") << QByteArray("МЕЛОДИЯ (флейта)") << true;
        QTest::newRow("мелодия, Windows-1251")
            << QByteArray::fromStdString(cp1251({0xEC, 0xE5, 0xEB, 0xEE, 0xE4, 0xE8, 0xFF})) << true;
        QTest::newRow("Мелодия 1, Windows-1251")
            << QByteArray::fromStdString(cp1251({0xCC, 0xE5, 0xEB, 0xEE, 0xE4, 0xE8, 0xFF, ' ', '1'})) << true;
        QTest::newRow("МЕЛОДИЯ, Windows-1251")
            << QByteArray::fromStdString(cp1251({0xCC, 0xC5, 0xCB, 0xCE, 0xC4, 0xC8, 0xDF})) << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("Piano") << QByteArray("Piano") << false;
        QTest::newRow("Melod (cut short)") << QByteArray("Melod") << false;
        QTest::newRow("Мелодика (an instrument)") << QByteArray("Мелодика") << false;
        QTest::newRow("a UTF-8 sequence cut off") << QByteArray("melod\xD0") << false;
        QTest::newRow("stray bytes, then melody") << QByteArray("\xFF\xFE melody") << true;
    }
    void trackNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, melody);
        QCOMPARE(melody::namesMelody(name.toStdString()), melody);
    }

    void chooseThePart_data()
    {
        QTest::addColumn<SongNotes>("song");
        QTest::addColumn<int>("track");  // -1: a channel of every track
        QTest::addColumn<int>("channel");

        // Channel 1 has more notes, but track 0 is named as the tune.
        SongNotes named = channels({{60, 62}, {50, 52, 53, 55}});
        named.trackNames[0] = "Melody";
        QTest::newRow("the named track wins") << named << 0 << 0;

        SongNotes cyrillic = channels({{60, 62}, {50, 52, 53, 55}});
        cyrillic.trackNames[0] = "Piano";
        cyrillic.trackNames[1] = "Мелодия";
        QTest::newRow("Мелодия") << cyrillic << 1 << 1;

        // Channel 0 is on top twice, channel 1 once.
        SongNotes emptyNamed = channels({{60, 62}, {50, 52, 53}, {}});
        emptyNamed.trackNames[2] = "melody";
        QTest::newRow("a named track without notes is passed over") << emptyNamed << -1 << 0;

        SongNotes ranked = channels({{60, 62}, {50, 52}, {64, 65}});
        ranked.trackNames = {"Solo", "Right hand", "Melody (right hand)"};
        QTest::newRow("the plainest name of several") << ranked << 2 << 2;

        SongNotes instrument = channels({{60, 62}, {50, 52}});
        instrument.instrumentNames = {"", "Lead"};
        QTest::newRow("an instrument's name") << instrument << 1 << 1;

        SongNotes backing = channels({{72, 74}, {50, 52}});
        backing.trackNames = {"Backing", ""};
        QTest::newRow("a track named as accompaniment is passed over") << backing << -1 << 1;

        SongNotes bass = channels({{72, 74}, {50, 52}});
        bass.programs[0] = 34;
        QTest::newRow("a bass instrument is passed over") << bass << -1 << 1;

        // A format 0 file: one track holds every channel.
        SongNotes oneTrack;
        oneTrack.trackNames = {"My melody"};
        for (int i = 0; i < 5; ++i)
            oneTrack.notes.push_back(note(0, 3, 64 + i, i * 250));
        for (int i = 0; i < 3; ++i)
            oneTrack.notes.push_back(note(0, 1, 48, i * 250));
        QTest::newRow("a named track of several channels: its busiest") << oneTrack << 0 << 3;

        QTest::newRow("the top voice, though another has more notes")
            << channels({{60, 62, 64}, {45, 47, 48, 50}}) << -1 << 0;
        QTest::newRow("notes above the keyboard count")
            << channels({{80, 82, 84, 86, 88}, {60, 62, 64}}) << -1 << 0;
        QTest::newRow("the highest of three")
            << channels({{48, 50, 52}, {64, 65, 67}, {55, 57, 59}}) << -1 << 1;
        QTest::newRow("as often on top: the most notes on the keyboard")
            << channels({{60, 40}, {50, 70}}) << -1 << 1;
        QTest::newRow("as often on top and as many notes: the higher mean pitch")
            << channels({{60, 50}, {55, 65}}) << -1 << 1;
        // Channel 9 holds the most notes, all on the keyboard's range.
        QTest::newRow("drums never")
            << channels({{}, {50}, {}, {}, {}, {}, {}, {}, {}, {42, 44, 46, 42, 44}}) << -1 << 1;
        QTest::newRow("a tune above the keyboard over a rumble below it")
            << channels({{90, 92}, {20, 22, 24}}) << -1 << 0;
    }
    void chooseThePart()
    {
        QFETCH(SongNotes, song);
        QFETCH(int, track);
        QFETCH(int, channel);
        const auto part = melody::findPart(song);
        QVERIFY(part.has_value());
        QCOMPARE(part->track, track);
        QCOMPARE(part->channel, channel);
    }

    void noTune()
    {
        QVERIFY(!melody::findMelody(SongNotes{}).has_value());
        QVERIFY(!melody::findMelody(channels({{}, {}, {}, {}, {}, {}, {}, {}, {}, {42, 44}})).has_value());
        SongNotes backing = channels({{60, 64}, {40, 43}, {}, {}, {}, {}, {}, {}, {}, {42, 44}});
        backing.trackNames = {"Chords", "Bass"};
        QVERIFY(!melody::findMelody(backing).has_value());
    }

    void nameScores_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("sign");  // of the score
        const auto row = [](const char* name, int sign) { QTest::newRow(name) << QByteArray(name) << sign; };
        row("Melody", 1);
        row("LEAD", 1);
        row("SignLead", 1);
        row("Solo-Right", 1);
        row("Vocal", 1);
        row("Voices", 1);
        row("Singer", 1);
        row("Right hand", 1);
        row("Piano RH", 1);
        row("Мелодия", 1);
        row("Соло", 1);
        row("Голос", 1);
        row("Вокал", 1);
        row("Правая рука", 1);
        row("Piano", 0);
        row("Rhodes", 0);
        row("Accordion", 0);
        row("Melodica", 0);
        row("Мелодика", 0);
        row("Left hand", 0);
        row("Voice 2 (Harmony)", 0);
        row("Voice Oohs", 0);
        row("Harmony", -1);
        row("Backing vocals", -1);
        row("Chords", -1);
        row("Bass", -1);
        row("Walking bass", -1);
        row("Drums", -1);
        row("Acc 1", -1);
        row("Arpeggio", -1);
        row("Аккомпанемент", -1);
        row("Бас", -1);
        row("Ударные", -1);
        row("Bassoon", 0);
        QTest::newRow("Вокал, Windows-1251") << QByteArray("\xC2\xEE\xEA\xE0\xEB") << 1;
        QTest::newRow("БАС, Windows-1251") << QByteArray("\xC1\xC0\xD1") << -1;
    }
    void nameScores()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, sign);
        const int score = melody::tuneNameScore(name.toStdString());
        QCOMPARE((score > 0) - (score < 0), sign);
    }

    void steps_data()
    {
        QTest::addColumn<std::vector<FileNote>>("notes");
        QTest::addColumn<std::vector<Step>>("steps");
        QTest::newRow("single notes, in the order they start")
            << std::vector<FileNote>{note(0, 0, 64, 500), note(0, 0, 60, 0), note(0, 0, 62, 250)}
            << std::vector<Step>{{0, 200 * kMs, {60}}, {250 * kMs, 450 * kMs, {62}}, {500 * kMs, 700 * kMs, {64}}};
        QTest::newRow("a chord within 30 ms, its keys ascending, its end the last")
            << std::vector<FileNote>{note(0, 0, 67, 0), note(0, 0, 60, 10), FileNote{0, 0, 64, 30 * kMs, 900 * kMs}}
            << std::vector<Step>{{0, 900 * kMs, {60, 64, 67}}};
        QTest::newRow("31 ms apart: two steps")
            << std::vector<FileNote>{note(0, 0, 60, 0), note(0, 0, 64, 31)}
            << std::vector<Step>{{0, 200 * kMs, {60}}, {31 * kMs, 231 * kMs, {64}}};
        QTest::newRow("grace notes 20 ms apart do not chain into one chord")
            << std::vector<FileNote>{note(0, 0, 60, 0), note(0, 0, 62, 20), note(0, 0, 64, 40), note(0, 0, 65, 60)}
            << std::vector<Step>{{0, 220 * kMs, {60, 62}}, {40 * kMs, 260 * kMs, {64, 65}}};
        QTest::newRow("out of range: whole octaves onto the keyboard")
            << std::vector<FileNote>{note(0, 0, 84, 0), note(0, 0, 36, 250), note(0, 0, 40, 500), note(0, 0, 77, 750),
                                     note(0, 0, 127, 1000), note(0, 0, 0, 1250)}
            << std::vector<Step>{{0, 200 * kMs, {72}},           {250 * kMs, 450 * kMs, {48}},
                                 {500 * kMs, 700 * kMs, {52}},   {750 * kMs, 950 * kMs, {65}},
                                 {1000 * kMs, 1200 * kMs, {67}}, {1250 * kMs, 1450 * kMs, {48}}};
        QTest::newRow("octave doubling folds into one key")
            << std::vector<FileNote>{note(0, 0, 72, 0), note(0, 0, 96, 0)} << std::vector<Step>{{0, 200 * kMs, {72}}};
        QTest::newRow("the edges stay")
            << std::vector<FileNote>{note(0, 0, 41, 0), note(0, 0, 76, 250)}
            << std::vector<Step>{{0, 200 * kMs, {41}}, {250 * kMs, 450 * kMs, {76}}};
        QTest::newRow("one hand's span: a note more than an octave under the top is left out")
            << std::vector<FileNote>{note(0, 0, 41, 0), note(0, 0, 64, 0), note(0, 0, 76, 0)}
            << std::vector<Step>{{0, 200 * kMs, {64, 76}}};
        QTest::newRow("five keys: the top three")
            << std::vector<FileNote>{note(0, 0, 60, 0), note(0, 0, 64, 0), note(0, 0, 67, 0), note(0, 0, 72, 0),
                                     note(0, 0, 76, 0)}
            << std::vector<Step>{{0, 200 * kMs, {67, 72, 76}}};
        QTest::newRow("two hands on one channel: the upper voice")
            << std::vector<FileNote>{FileNote{0, 0, 72, 0, 1000 * kMs}, note(0, 0, 48, 0), note(0, 0, 52, 250),
                                     note(0, 0, 55, 500), note(0, 0, 74, 1000), note(0, 0, 50, 1000)}
            << std::vector<Step>{{0, 1000 * kMs, {72}}, {1000 * kMs, 1200 * kMs, {74}}};
        QTest::newRow("legato: a note held a little into the next is no second voice")
            << std::vector<FileNote>{FileNote{0, 0, 64, 0, 300 * kMs}, note(0, 0, 62, 250)}
            << std::vector<Step>{{0, 300 * kMs, {64}}, {250 * kMs, 450 * kMs, {62}}};
        QTest::newRow("a grace note sounds with the step before it")
            << std::vector<FileNote>{note(0, 0, 60, 0), FileNote{0, 0, 62, 300 * kMs, 340 * kMs}, note(0, 0, 64, 340)}
            << std::vector<Step>{{0, 340 * kMs, {60}, {62}}, {340 * kMs, 540 * kMs, {64}}};
        QTest::newRow("a trill sounds with the step before it")
            << std::vector<FileNote>{note(0, 0, 60, 0), FileNote{0, 0, 62, 300 * kMs, 350 * kMs},
                                     FileNote{0, 0, 60, 350 * kMs, 400 * kMs}, FileNote{0, 0, 62, 400 * kMs, 450 * kMs},
                                     note(0, 0, 64, 450)}
            << std::vector<Step>{{0, 450 * kMs, {60}, {62, 60, 62}}, {450 * kMs, 650 * kMs, {64}}};
        QTest::newRow("short notes 100 ms apart are steps")
            << std::vector<FileNote>{FileNote{0, 0, 60, 0, 50 * kMs}, FileNote{0, 0, 62, 100 * kMs, 150 * kMs},
                                     FileNote{0, 0, 64, 200 * kMs, 250 * kMs}}
            << std::vector<Step>{{0, 50 * kMs, {60}}, {100 * kMs, 150 * kMs, {62}}, {200 * kMs, 250 * kMs, {64}}};
        QTest::newRow("other channels and tracks left out")
            << std::vector<FileNote>{note(0, 0, 60, 0), note(0, 1, 50, 0), note(1, 0, 70, 100), note(0, 0, 62, 250)}
            << std::vector<Step>{{0, 200 * kMs, {60}}, {250 * kMs, 450 * kMs, {62}}};
    }
    void steps()
    {
        QFETCH(std::vector<FileNote>, notes);
        QFETCH(std::vector<Step>, steps);
        SongNotes song;
        song.trackNames = {"Melody", "Piano"};
        song.notes = notes;
        const auto found = melody::findMelody(song);
        QVERIFY(found.has_value());
        QCOMPARE(found->part, (melody::Part{0, 0}));
        QCOMPARE(found->steps.size(), steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const Step& got = found->steps[i];
            QVERIFY2(got == steps[i], qPrintable(QStringLiteral("step %1: at %2 us, first key %3").arg(i).arg(got.atUs).arg(
                                          got.keys.empty() ? -1 : got.keys.front())));
        }
    }
};

QTEST_GUILESS_MAIN(MelodyTest)
#include "melody_test.moc"
