// Where a lesson finds the tune in a song file: one small file for each way
// a tune can be marked in it, or hidden, read as the piano reads songs.
#include "lessons/songtune.h"
#include "tests/media/smfbuilder.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

// 480 ticks a quarter note at 120 a minute: a quarter is 500 ms.
constexpr std::uint32_t kQuarter = 480;

smf::Bytes text(const std::string& s)
{
    return smf::Bytes(s.begin(), s.end());
}

// A track of one part: its name (none when empty), its channel's program
// (none when -1), and notes of `length` ticks, each starting `gap` ticks
// after the one before, the first at `start`; a key below 0 rests.
struct Voice {
    Voice(std::string trackName, int ch, std::vector<int> notes)
        : name(std::move(trackName)), channel(ch), keys(std::move(notes))
    {
    }
    Voice& every(std::uint32_t g, std::uint32_t l)
    {
        gap = g;
        length = l;
        return *this;
    }
    Voice& from(std::uint32_t s)
    {
        start = s;
        return *this;
    }
    Voice& playing(int p)
    {
        program = p;
        return *this;
    }
    Voice& named(std::string i)
    {
        instrument = std::move(i);
        return *this;
    }
    Voice& chords(int n)
    {
        chordSize = n;
        return *this;
    }

    std::string name;
    int channel = 0;
    std::vector<int> keys;
    std::uint32_t gap = kQuarter;
    std::uint32_t length = kQuarter;
    std::uint32_t start = 0;
    int program = -1;
    std::string instrument;
    int chordSize = 1;  // each key with this many notes a third apart above it
};

smf::Track track(const Voice& v)
{
    smf::Track t;
    if (!v.name.empty())
        t.meta(0, 0x03, text(v.name));
    if (!v.instrument.empty())
        t.meta(0, 0x04, text(v.instrument));
    if (v.program >= 0)
        t.program(0, v.channel, v.program);
    std::uint32_t wait = v.start;
    for (int key : v.keys) {
        if (key < 0) {
            wait += v.gap;
            continue;
        }
        for (int n = 0; n < v.chordSize; ++n) {
            t.noteOn(n == 0 ? wait : 0, v.channel, key + 4 * n);
        }
        for (int n = 0; n < v.chordSize; ++n)
            t.noteOff(n == 0 ? v.length : 0, v.channel, key + 4 * n);
        wait = v.gap - v.length;
    }
    return t.end(0);
}

smf::Track words(const std::vector<std::uint32_t>& syllableTicks, int type, bool karaokeHeader)
{
    smf::Track t;
    if (karaokeHeader)
        t.meta(0, 0x01, text("@KMIDI KARAOKE FILE"));
    std::uint32_t at = 0;
    for (std::uint32_t tick : syllableTicks) {
        t.meta(tick - at, type, text("la"));
        at = tick;
    }
    return t.end(0);
}

QByteArray bytes(const smf::Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

QByteArray song(const std::vector<Voice>& voices, const std::vector<smf::Track>& more = {})
{
    std::vector<smf::Track> tracks;
    for (const Voice& v : voices)
        tracks.push_back(track(v));
    tracks.insert(tracks.end(), more.begin(), more.end());
    return bytes(smf::file(tracks));
}

std::string cp1251(std::initializer_list<unsigned char> b)
{
    return std::string(b.begin(), b.end());
}

// Busy chords on channel 0 in the keyboard's middle, the usual competitor:
// many notes, and the top of the music wherever nothing is above them.
Voice chords(std::string name = "Piano")
{
    return Voice(std::move(name), 0, std::vector<int>(32, 55)).every(kQuarter / 2, kQuarter / 2).playing(0).chords(3);
}

// Sixteen quarter notes of a tune.
std::vector<int> tuneKeys(int base)
{
    std::vector<int> k;
    for (int i = 0; i < 16; ++i)
        k.push_back(base + (i % 5) * 2);
    return k;
}

}  // namespace

class TuneFindingTest : public QObject {
    Q_OBJECT
private slots:
    void ways_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("channel");  // 1-16, 0: no tune

        // Below the chords' top, so only the name can tell.
        const std::vector<int> low = tuneKeys(50);
        QTest::newRow("a track named Lead Vocal")
            << song({chords(), Voice("Lead Vocal", 3, low)}) << 4;
        QTest::newRow("Solo-Right beside Solo-Left")
            << song({chords(), Voice("Solo-Left", 2, low), Voice("Solo-Right", 3, low)}) << 4;
        QTest::newRow("Правая рука, Windows-1251")
            << song({chords(), Voice(cp1251({0xCF, 0xF0, 0xE0, 0xE2, 0xE0, 0xFF, ' ', 0xF0, 0xF3, 0xEA, 0xE0}), 5, low)})
            << 6;
        QTest::newRow("Голос, UTF-8") << song({chords(), Voice("Голос", 6, low)}) << 7;
        QTest::newRow("RH") << song({chords(), Voice("Piano RH", 1, low)}) << 2;
        QTest::newRow("an instrument named Soloist in an unnamed track")
            << song({chords(), Voice("", 4, low).playing(73).named("Soloist")}) << 5;
        QTest::newRow("Voice 2 (Harmony) is not the tune, Voice 1 is")
            << song({chords(), Voice("Voice 2 (Harmony)", 2, tuneKeys(70)), Voice("Voice 1", 3, low)}) << 4;

        // Words sung with channel 3's notes; channel 2 lies above it, off the syllables.
        std::vector<std::uint32_t> sung;
        for (std::uint32_t i = 0; i < 16; ++i)
            sung.push_back(i * kQuarter);
        const Voice singer("", 2, low);
        const Voice above = Voice("", 1, tuneKeys(80)).from(kQuarter / 2);
        QTest::newRow("lyric events: the channel they are sung with")
            << song({singer, above}, {words(sung, 0x05, false)}) << 3;
        QTest::newRow("a karaoke file's words as text events")
            << song({singer, above}, {words(sung, 0x01, true)}) << 3;
        QTest::newRow("text events of a file that is no karaoke say nothing")
            << song({singer, above}, {words(sung, 0x01, false)}) << 2;
        const std::vector<std::uint32_t> few(sung.begin(), sung.begin() + 4);
        QTest::newRow("too few syllables say nothing") << song({singer, above}, {words(few, 0x05, false)}) << 2;

        // The skyline.
        QTest::newRow("a tune above the keyboard, over busier chords on it")
            << song({chords(), Voice("", 8, tuneKeys(84))}) << 9;
        QTest::newRow("a tune over a held high pad that started first")
            << song({Voice("", 5, {90}).every(kQuarter * 16, kQuarter * 16), Voice("", 6, tuneKeys(72)).from(kQuarter / 4), chords()})
            << 7;
        QTest::newRow("named accompaniment above: the unnamed part under it")
            << song({chords("Chords"), Voice("", 2, tuneKeys(40))}) << 3;
        QTest::newRow("a bass instrument is never the tune, whatever its notes")
            << song({Voice("", 4, tuneKeys(70)).playing(33), Voice("", 1, tuneKeys(50))}) << 2;
        // Two voices each on top half the time: the one with more notes (the
        // second, so that the first of equals would be wrong).
        QTest::newRow("the skyline cannot tell: the busiest part")
            << song({Voice("", 0, {60, 40, 60, 40, 60, 40, 60, 40}),
                     Voice("", 1, {50, 70, 50, 70, 50, 70, 50, 70}).every(kQuarter, kQuarter / 4).chords(2)})
            << 2;

        QTest::newRow("only accompaniment: chords, bass and drums")
            << song({chords("Chords"), Voice("Bass", 1, tuneKeys(36)), Voice("Drums", 9, tuneKeys(36))}) << 0;
        QTest::newRow("unnamed bass over drums") << song({Voice("", 1, tuneKeys(36)).playing(33),
                                                          Voice("", 9, tuneKeys(36))})
                                                 << 0;
        QTest::newRow("karaoke words over accompaniment only")
            << song({chords("Chord"), Voice("Bass", 1, tuneKeys(36))}, {words(sung, 0x05, false)}) << 0;
    }
    void ways()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, channel);
        const auto* data = reinterpret_cast<const std::uint8_t*>(file.constData());
        const auto tune = songs::readTune(std::span(data, std::size_t(file.size())));
        if (channel == 0) {
            QVERIFY2(!tune.has_value(), qPrintable(QString("found channel %1").arg(tune ? tune->part.channel + 1 : 0)));
            return;
        }
        QVERIFY(tune.has_value());
        QCOMPARE(tune->part.channel + 1, channel);
    }
};

QTEST_MAIN(TuneFindingTest)
#include "tunefinding_test.moc"
