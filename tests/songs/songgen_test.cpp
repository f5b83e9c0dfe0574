#include "tools/songgen/instruments.h"
#include "tools/songgen/pitch.h"
#include "tests/songs/smfreader.h"
#include "tools/songgen/smfwriter.h"
#include "tools/songgen/songparser.h"
#include "tools/songgen/vlq.h"

#include <QTest>

#include <algorithm>
#include <tuple>

namespace {

QByteArray hex(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex(' ');
}

// Two voices on separate channels: a pickup, a tie across a bar line, a
// repeated note, a chord, a rest and a tempo change.
constexpr const char* kSmallSong = R"(// a comment line
title: Проба
tempo: 120
time: 3/4
pickup: q

voice tune channel=2 instrument=flute velocity=99
voice bass channel=5 instrument=Acoustic-Bass

tune: G4/q | C5/h E5/q~ | E5/q r/q C5/e C5 | tempo=60 [E4 G4 C5]/h |
bass: r/q | C3/h. | G2/h. | C3/h |
)";

}  // namespace

class SonggenTest : public QObject {
    Q_OBJECT
private slots:
    void variableLengthQuantities_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero") << quint32{0} << QByteArray("00");
        QTest::newRow("largest one byte") << quint32{0x7F} << QByteArray("7f");
        QTest::newRow("smallest two bytes") << quint32{0x80} << QByteArray("81 00");
        QTest::newRow("largest two bytes") << quint32{0x3FFF} << QByteArray("ff 7f");
        QTest::newRow("smallest three bytes") << quint32{0x4000} << QByteArray("81 80 00");
        QTest::newRow("largest") << quint32{0x0FFFFFFF} << QByteArray("ff ff ff 7f");
    }
    void variableLengthQuantities()
    {
        QFETCH(quint32, value);
        QFETCH(QByteArray, bytes);
        const auto encoded = songgen::encodeVlq(value);
        QCOMPARE(hex(encoded), bytes);
        std::size_t pos = 0;
        QCOMPARE(smf::decodeVlq(encoded, &pos), std::optional<std::uint32_t>(value));
        QCOMPARE(pos, encoded.size());
    }

    void tooLargeForAQuantity() { QVERIFY_THROWS_EXCEPTION(std::out_of_range, songgen::encodeVlq(0x10000000)); }

    void noteNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("key");  // -1: refused
        QTest::newRow("middle C") << "C4" << 60;
        QTest::newRow("concert A") << "A4" << 69;
        QTest::newRow("sharp") << "F#3" << 54;
        QTest::newRow("flat") << "Bb3" << 58;
        QTest::newRow("double sharp") << "C##4" << 62;
        QTest::newRow("B sharp goes up an octave") << "B#3" << 60;
        QTest::newRow("C flat goes down") << "Cb4" << 59;
        QTest::newRow("lower case letter") << "e5" << 76;
        QTest::newRow("lowest octave") << "C0" << 12;
        QTest::newRow("highest MIDI note") << "G9" << 127;
        QTest::newRow("above MIDI") << "G#9" << -1;
        QTest::newRow("German H") << "H4" << -1;
        QTest::newRow("no octave") << "C" << -1;
        QTest::newRow("two digit octave") << "C10" << -1;
        QTest::newRow("octave first") << "4C" << -1;
        QTest::newRow("trailing junk") << "C4x" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void noteNames()
    {
        QFETCH(QString, name);
        QFETCH(int, key);
        const auto parsed = songgen::parseNoteName(name.toStdString());
        QCOMPARE(parsed.value_or(-1), key);
    }

    void durations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ticks");  // -1: refused
        QTest::newRow("whole") << "w" << 1920;
        QTest::newRow("half") << "h" << 960;
        QTest::newRow("quarter") << "q" << 480;
        QTest::newRow("eighth") << "e" << 240;
        QTest::newRow("sixteenth") << "s" << 120;
        QTest::newRow("thirty-second") << "t" << 60;
        QTest::newRow("dotted half") << "h." << 1440;
        QTest::newRow("double dotted quarter") << "q.." << 840;
        QTest::newRow("triplet eighth") << "e3" << 160;
        QTest::newRow("unknown letter") << "x" << -1;
        QTest::newRow("doubled letter") << "qq" << -1;
        QTest::newRow("dot before letter") << ".q" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void durations()
    {
        QFETCH(QString, text);
        QFETCH(int, ticks);
        const auto parsed = songgen::parseDuration(text.toStdString());
        QCOMPARE(parsed ? static_cast<int>(*parsed) : -1, ticks);
    }

    void instrumentNames()
    {
        QCOMPARE(songgen::programForInstrument("piano"), std::optional<int>(0));
        QCOMPARE(songgen::programForInstrument("Music Box"), std::optional<int>(10));
        QCOMPARE(songgen::programForInstrument("flute"), std::optional<int>(73));
        QCOMPARE(songgen::programForInstrument("gunshot"), std::optional<int>(127));
        QCOMPARE(songgen::programForInstrument("kazoo"), std::optional<int>());
        for (int program = 0; program < 128; ++program)
            QCOMPARE(songgen::programForInstrument(songgen::instrumentName(program)), std::optional<int>(program));
    }

    void badFiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("complaint");
        const QString head = "title: t\ntempo: 100\ntime: 4/4\nvoice m channel=0 instrument=flute\n";  // lines 1-4
        QTest::newRow("bad note") << head + "m: C4/q D4 E4 F4 |\nm: G4/q X4 A4 B4 |\n" << 6 << "bad note name 'X4'";
        QTest::newRow("bad duration") << head + "m: C4/k C4 C4 C4 |\n" << 5 << "unknown duration 'k'";
        QTest::newRow("bar too long") << head + "m: C4/w |\nm: C4/q C4 C4 C4 C4 |\n" << 6 << "bar 2 of voice 'm' is 5 quarters long";
        QTest::newRow("bar too short") << head + "m: C4/h. |\n" << 5 << "bar 1 of voice 'm' is 3 quarters long";
        QTest::newRow("unfinished last bar") << head + "m: C4/w | C4/h\n" << 5 << "the last bar of voice 'm'";
        QTest::newRow("unknown instrument") << "title: t\ntempo: 100\ntime: 4/4\nvoice m channel=0 instrument=kazoo\n" << 4
                                            << "unknown instrument 'kazoo'";
        QTest::newRow("drum channel") << "title: t\ntempo: 100\ntime: 4/4\nvoice m channel=9 instrument=flute\n" << 4
                                      << "channel must be 0..8";
        QTest::newRow("channel given two instruments")
            << head + "voice n channel=0 instrument=violin\n" << 5 << "channel 0 already plays flute";
        QTest::newRow("unknown voice") << head + "x: C4/w |\n" << 5 << "unknown header key or voice 'x'";
        QTest::newRow("first note without duration") << head + "m: C4 C4 C4 C4 |\n" << 5 << "needs a duration";
        QTest::newRow("tie to another note") << head + "m: C4/h~ D4/h |\n" << 5 << "same note";
        QTest::newRow("chord not closed") << head + "m: [C4 E4 G4/w |\n" << 5 << "without a closing ']'";
        QTest::newRow("voices of different length")
            << head + "voice b channel=1 instrument=cello\nm: C4/w | C4/w |\nb: C3/w |\n" << 7 << "lasts 4 quarters";
        QTest::newRow("notes before the time signature")
            << "title: t\ntempo: 100\nvoice m channel=0 instrument=flute\nm: C4/w |\n" << 4 << "time: must be given";
        QTest::newRow("tempo out of range") << "title: t\ntempo: 1000\n" << 2 << "tempo must be 20..400";
        QTest::newRow("short bar before the end")
            << "title: t\ntempo: 100\ntime: 2/4\npickup: q\nvoice m channel=0 instrument=flute\nm: C4/q | C4/q |\nm: C4/h |\n"
            << 6 << "bar 1 of voice 'm' is 1 quarter long; only the last bar may be shortened";
        QTest::newRow("wrong pickup")
            << "title: t\ntempo: 100\ntime: 2/4\npickup: e\nvoice m channel=0 instrument=flute\nm: C4/q | C4/h |\n"
            << 6 << "the pickup of voice 'm' is 1 quarter long, the pickup needs 0.5 quarters";
        QTest::newRow("no title") << "tempo: 100\ntime: 4/4\nvoice m channel=0 instrument=flute\nm: C4/w |\n" << 1 << "no title";
    }
    void badFiles()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, complaint);
        try {
            songgen::parseSong(text.toStdString(), "bad.txt");
            QFAIL("the file was accepted");
        } catch (const songgen::SongError& e) {
            const QString message = QString::fromStdString(e.what());
            QCOMPARE(e.line(), line);
            QVERIFY2(message.startsWith(QStringLiteral("bad.txt:%1: ").arg(line)), qPrintable(message));
            QVERIFY2(message.contains(complaint), qPrintable(message));
        }
    }

    void parsedNotes()
    {
        const auto song = songgen::parseSong(kSmallSong, "small.txt");
        QCOMPARE(song.title, std::string("Проба"));
        QCOMPARE(song.beatsPerBar, 3);
        QCOMPARE(song.beatUnit, 4);
        QCOMPARE(song.lengthTicks, 480u * 9);
        const std::map<std::uint32_t, int> tempos{{0, 120}, {480 * 7, 60}};
        QVERIFY(song.tempoAt == tempos);
        QCOMPARE(song.voices.size(), std::size_t{2});
        QCOMPARE(song.voices[1].program, 32);
        QCOMPARE(song.voices[1].velocity, 90);
        std::vector<std::tuple<std::uint32_t, std::uint32_t, int>> tune;
        for (const auto& n : song.voices[0].notes)
            tune.emplace_back(n.start, n.length, n.key);
        const std::vector<std::tuple<std::uint32_t, std::uint32_t, int>> expected{
            {0, 480, 67},     {480, 960, 72},   {1440, 960, 76},  {2880, 240, 72},
            {3120, 240, 72},  {3360, 960, 64},  {3360, 960, 67},  {3360, 960, 72}};
        QCOMPARE(tune, expected);
    }

    void writtenFileParsesBack()
    {
        const auto song = songgen::parseSong(kSmallSong, "small.txt");
        const auto bytes = songgen::writeSmf(song);
        smf::File file;
        std::string error;
        QVERIFY2(smf::read(bytes, &file, &error), error.c_str());
        QCOMPARE(file.format, 1);
        QCOMPARE(file.ticksPerQuarter, 480);
        QCOMPARE(file.tracks.size(), std::size_t{3});
        QCOMPARE(smf::trackName(file.tracks[0]), std::optional<std::string>("Проба"));
        QCOMPARE(smf::trackName(file.tracks[2]), std::optional<std::string>("bass"));

        std::vector<std::pair<std::uint32_t, std::uint32_t>> tempos;
        for (const auto& e : file.tracks[0].events) {
            if (e.isMeta() && e.metaType == 0x51)
                tempos.emplace_back(e.tick, (e.metaData[0] << 16) | (e.metaData[1] << 8) | e.metaData[2]);
            if (e.isMeta() && e.metaType == 0x58)
                QCOMPARE(hex(e.metaData), QByteArray("03 02 18 08"));
        }
        const std::vector<std::pair<std::uint32_t, std::uint32_t>> expectedTempos{{0, 500000}, {3360, 1000000}};
        QCOMPARE(tempos, expectedTempos);
        // 7 quarters at 120, then 2 at 60.
        QCOMPARE(smf::secondsAt(file, smf::lastTick(file)), 3.5 + 2.0);

        for (std::size_t t = 0; t < file.tracks.size(); ++t) {
            const auto& events = file.tracks[t].events;
            QCOMPARE(events.back().tick, song.lengthTicks);
            QVERIFY(std::is_sorted(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.tick < b.tick; }));
            if (t == 0)
                continue;
            const auto program = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.kind() == 0xC0; });
            const auto firstNote = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.isNoteOn(); });
            QVERIFY(program != events.end() && program->tick == 0 && program < firstNote);
            QCOMPARE(program->data1, static_cast<std::uint8_t>(song.voices[t - 1].program));
        }

        std::vector<smf::PlayedNote> notes;
        QVERIFY2(smf::pairNotes(file, &notes, &error), error.c_str());
        std::vector<std::tuple<int, int, std::uint32_t, std::uint32_t>> played;
        for (const auto& n : notes)
            played.emplace_back(n.channel, n.key, n.on, n.off);
        std::sort(played.begin(), played.end());
        const std::vector<std::tuple<int, int, std::uint32_t, std::uint32_t>> expected{
            {2, 64, 3360, 4320}, {2, 67, 0, 480},     {2, 67, 3360, 4320}, {2, 72, 480, 1440},
            {2, 72, 2880, 3120}, {2, 72, 3120, 3360}, {2, 72, 3360, 4320}, {2, 76, 1440, 2400},
            {5, 43, 1920, 3360}, {5, 48, 480, 1920},  {5, 48, 3360, 4320}};
        QCOMPARE(played, expected);
    }

    void readerRefusesDamagedFiles_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("chunk longer than the file") << 1 << "runs past the file";
        QTest::newRow("end of track missing") << 0 << "without end-of-track";
    }
    void readerRefusesDamagedFiles()
    {
        QFETCH(int, cut);
        QFETCH(QString, complaint);
        auto bytes = songgen::writeSmf(songgen::parseSong(kSmallSong, "small.txt"));
        if (cut == 1) {
            bytes.pop_back();
        } else {
            // Drop the last track's end-of-track (3 bytes and its delta) and shrink the chunk to match.
            bytes.resize(bytes.size() - 4);
            std::size_t lastChunk = 0;
            for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
                if (std::equal(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(i + 4), "MTrk"))
                    lastChunk = i;
            }
            const auto length = static_cast<std::uint32_t>(bytes.size() - lastChunk - 8);
            for (int b = 0; b < 4; ++b)
                bytes[lastChunk + 4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(length >> (24 - 8 * b));
        }
        smf::File file;
        std::string error;
        QVERIFY(!smf::read(bytes, &file, &error));
        QVERIFY2(QString::fromStdString(error).contains(complaint), error.c_str());
    }
};

QTEST_GUILESS_MAIN(SonggenTest)
#include "songgen_test.moc"
