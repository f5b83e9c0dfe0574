#include "tests/media/smfbuilder.h"

#include "platform/media/mediaresult.h"
#include "platform/songfile/songfile.h"
#include "platform/songfile/songscan.h"

#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using smf::Bytes;
using smf::Track;

Q_DECLARE_METATYPE(Bytes)

namespace {

QByteArray toQt(const Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

Bytes fromQt(const QByteArray& q)
{
    return Bytes(q.begin(), q.end());
}

Bytes withHeader(const Bytes& header, const Bytes& rest)
{
    Bytes out = header;
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

Bytes songBytes()
{
    Track t;
    t.tempo(0, 400000).program(0, 0, 40).noteOn(0, 0, 60).noteOff(480, 0, 60).end();
    return smf::file({t});
}

}  // namespace

class SongScanTest : public QObject {
    Q_OBJECT

private slots:
    void acceptsOrRefuses_data();
    void acceptsOrRefuses();
    void plansTheInstrumentInEffectAtTheFirstNote();
    void channelsWithoutProgramStartFromDefaults();
    void endTickIsTheLastEventOfAnyTrack();
    void listsEveryInstrumentOfEachChannel();
    void readsEveryEventWithItsTime();
    void readsRegularFilesOnly_data();
    void readsRegularFilesOnly();
    void movedChannelTakesItsSetupAndEvents_data();
    void movedChannelTakesItsSetupAndEvents();
};

void SongScanTest::acceptsOrRefuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("valid");

    const Bytes good = songBytes();
    QTest::newRow("simple song") << toQt(good) << true;
    {
        Track t;
        t.noteOn(0, 0, 60).raw(480, {62, 100}).raw(480, {60, 0}).raw(0, {62, 0}).end();
        QTest::newRow("running status") << toQt(smf::file({t})) << true;
    }
    {
        Track a, b;
        a.tempo(0, 500000).end();
        b.program(0, 1, 10).noteOn(0, 1, 50).noteOff(100, 1, 50).end();
        QTest::newRow("format 1, two tracks") << toQt(smf::file({a, b})) << true;
        Bytes withAlien = smf::file({a, b});
        const Bytes alien{'X', 'F', 'I', 'H', 0, 0, 0, 2, 1, 2};
        withAlien.insert(withAlien.begin() + 14, alien.begin(), alien.end());
        QTest::newRow("unknown chunk skipped") << toQt(withAlien) << true;
        Bytes garbageChunk = smf::file({a, b});
        const Bytes binary{0x80, 0x01, 0xFE, 0x00, 0, 0, 0, 0};
        garbageChunk.insert(garbageChunk.begin() + 14, binary.begin(), binary.end());
        QTest::newRow("binary chunk name") << toQt(garbageChunk) << false;
        Bytes trailing = smf::file({a, b});
        trailing.push_back(0);
        QTest::newRow("padding after the last track") << toQt(trailing) << true;
    }
    {
        Track t;
        t.sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).noteOn(0, 0, 60).noteOff(10, 0, 60).end();
        QTest::newRow("system exclusive") << toQt(smf::file({t})) << true;
    }
    {
        Track t;
        t.noteOn(0, 0, 60).end().raw(0, {0xF4, 1, 2, 3});
        QTest::newRow("bytes after end of track") << toQt(smf::file({t})) << true;
    }
    {
        Track t;
        t.noteOn(0x0FFFFFFF, 0, 60).end();
        QTest::newRow("longest delta") << toQt(smf::file({t})) << true;
    }
    {
        Track t;
        t.noteOn(0, 0, 60).noteOff(10, 0, 60);
        QTest::newRow("no end-of-track event") << toQt(smf::file({t})) << true;
    }

    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("header only") << toQt(Bytes(good.begin(), good.begin() + 14)) << false;
    for (std::size_t cut : {5ul, 13ul, 18ul, 22ul, good.size() - 1}) {
        QTest::addRow("truncated to %zu bytes", cut) << toQt(Bytes(good.begin(), good.begin() + cut)) << false;
    }
    {
        Bytes garbage(3000);
        std::uint32_t x = 12345;
        for (auto& b : garbage) {
            x = x * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(x >> 16);
        }
        QTest::newRow("random bytes") << toQt(garbage) << false;
        garbage[0] = 'M', garbage[1] = 'T', garbage[2] = 'h', garbage[3] = 'd';
        QTest::newRow("random bytes behind MThd") << toQt(garbage) << false;
    }
    QTest::newRow("text file") << QByteArray("MThd is what this text talks about, nothing else\n") << false;

    const Bytes track = Track().noteOn(0, 0, 60).end().chunk();
    QTest::newRow("header length 7")
        << toQt(withHeader({'M', 'T', 'h', 'd', 0, 0, 0, 7, 0, 0, 0, 1, 1, 0xE0, 0}, track)) << false;
    QTest::newRow("format 3") << toQt(withHeader({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 3, 0, 1, 1, 0xE0}, track))
                              << false;
    QTest::newRow("no tracks") << toQt(withHeader({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 1, 0xE0}, track))
                               << false;
    QTest::newRow("128 tracks") << toQt(smf::file(std::vector<Track>(128, Track().end()))) << false;
    QTest::newRow("127 tracks") << toQt(smf::file(std::vector<Track>(127, Track().end()))) << true;
    QTest::newRow("SMPTE division")
        << toQt(withHeader({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0xE7, 0x28}, track)) << false;
    QTest::newRow("zero division") << toQt(withHeader({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0}, track))
                                   << false;
    QTest::newRow("fewer tracks than announced")
        << toQt(withHeader({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 1, 0xE0}, track)) << false;

    const auto oneTrack = [](Track t) { return toQt(smf::file({t})); };
    QTest::newRow("data without status") << oneTrack(Track().raw(0, {60, 100}).end()) << false;
    QTest::newRow("running status after meta")
        << oneTrack(Track().noteOn(0, 0, 60).tempo(0, 500000).raw(0, {60, 0}).end()) << true;
    QTest::newRow("running status after system exclusive")
        << oneTrack(Track().noteOn(0, 0, 60).sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).raw(0, {60, 0}).end()) << true;
    QTest::newRow("data after only a meta event")
        << oneTrack(Track().meta(0, 0x01, {'a'}).raw(0, {60, 100}).end()) << false;
    QTest::newRow("status byte as data") << oneTrack(Track().raw(0, {0x90, 0x90, 100}).end()) << false;
    QTest::newRow("escape sysex") << oneTrack(Track().raw(0, {0xF7, 1, 0xF8}).end()) << false;
    QTest::newRow("system realtime") << oneTrack(Track().raw(0, {0xF8}).end()) << false;
    QTest::newRow("five-byte delta") << oneTrack(Track().verbatim({0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 100}).end()) << false;
    QTest::newRow("zero tempo") << oneTrack(Track().tempo(0, 0).end()) << false;
    QTest::newRow("tempo of 2 bytes") << oneTrack(Track().meta(0, 0x51, {7, 0xA1}).end()) << false;
    QTest::newRow("end of track with data") << oneTrack(Track().meta(0, 0x2F, {1})) << false;
    QTest::newRow("time signature of 3 bytes") << oneTrack(Track().meta(0, 0x58, {4, 2, 24}).end()) << false;
    QTest::newRow("meta longer than track") << oneTrack(Track().raw(0, {0xFF, 0x01, 0x40, 'a'})) << false;
    QTest::newRow("event cut by track end") << oneTrack(Track().raw(0, {0x90, 60})) << false;
    {
        Bytes longTrack = smf::file({Track().noteOn(0, 0, 60).end()});
        longTrack[21] = static_cast<std::uint8_t>(longTrack[21] + 10);
        QTest::newRow("track length past file end") << toQt(longTrack) << false;
    }
    {
        Track t;
        for (int i = 0; i < 20; ++i)
            t.noteOn(0x0FFFFFFF, 0, 60);
        QTest::newRow("absurd length") << oneTrack(t.end()) << false;
    }
}

void SongScanTest::acceptsOrRefuses()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, valid);
    const Bytes bytes = fromQt(file);
    const plat::Result<plat::SongPlan> scanned = plat::scanSong(bytes);
    const std::string why = scanned ? std::string() : scanned.error().detail;
    QVERIFY2(scanned.ok() == valid, why.c_str());
    QCOMPARE(why.empty(), valid);
    if (!valid)
        QCOMPARE(scanned.error().kind, plat::ErrorKind::BadFile);
}

void SongScanTest::plansTheInstrumentInEffectAtTheFirstNote()
{
    Track a, b;
    // Channel 0: bank 8 program 5, set before its first note in another track.
    a.control(0, 0, 0, 8).control(0, 0, 32, 1).program(0, 0, 5).end();
    b.noteOn(0, 0, 60).noteOff(100, 0, 60).program(0, 0, 70).noteOn(0, 0, 62).noteOff(100, 0, 62);
    // Channel 3: the program change comes after its first note.
    b.noteOn(0, 3, 60).program(10, 3, 30).noteOff(10, 3, 60);
    // Channel 5: only controllers, no note.
    b.control(0, 5, 7, 100).program(0, 5, 20).end();
    // Channel 9: a note with a program set at the same tick earlier in the track.
    Track c;
    c.program(0, 9, 16).noteOn(0, 9, 36).noteOff(10, 9, 36).end();
    const plat::Result<plat::SongPlan> scanned = plat::scanSong(smf::file({a, b, c}));
    QVERIFY(scanned.ok());
    const plat::SongPlan& plan = scanned.value();

    const auto& ch0 = plan.channels[0];
    QVERIFY(ch0.used && ch0.sounds);
    QCOMPARE(ch0.bankMsb, 8);
    QCOMPARE(ch0.bankLsb, 1);
    QCOMPARE(ch0.program, 5);

    const auto& ch3 = plan.channels[3];
    QVERIFY(ch3.used && ch3.sounds);
    QCOMPARE(ch3.program, -1);

    const auto& ch5 = plan.channels[5];
    QVERIFY(ch5.used);
    QVERIFY(!ch5.sounds);

    QCOMPARE(plan.channels[9].program, 16);
    QCOMPARE(plan.channels[9].bankMsb, -1);
    for (int ch : {1, 2, 4, 6, 7, 8, 10, 11, 12, 13, 14, 15})
        QVERIFY2(!plan.channels[ch].used, qPrintable(QString::number(ch)));
}

void SongScanTest::channelsWithoutProgramStartFromDefaults()
{
    // A program change in an earlier track at a later tick does not count.
    Track a, b;
    a.program(500, 2, 40).end();
    b.noteOn(0, 2, 70).noteOff(1000, 2, 70).end();
    const plat::Result<plat::SongPlan> scanned = plat::scanSong(smf::file({a, b}));
    QVERIFY(scanned.ok());
    const plat::SongPlan& plan = scanned.value();
    QCOMPARE(plan.channels[2].program, -1);
    QVERIFY(plan.channels[2].sounds);
}

void SongScanTest::endTickIsTheLastEventOfAnyTrack()
{
    Track a, b;
    a.noteOn(0, 0, 60).noteOff(300, 0, 60).end(50);
    b.noteOn(100, 1, 60).noteOff(400, 1, 60).end();
    const plat::Result<plat::SongPlan> scanned = plat::scanSong(smf::file({a, b}));
    QVERIFY(scanned.ok());
    const plat::SongPlan& plan = scanned.value();
    QCOMPARE(plan.endTick, std::int64_t{500});
}

void SongScanTest::listsEveryInstrumentOfEachChannel()
{
    using Choice = plat::ProgramChoice;
    Track a, b;
    // Channel 0: starts on program 5, changes to 70, back to 5, then to
    // bank 8 program 70 (another instrument than plain 70).
    a.program(0, 0, 5).noteOn(0, 0, 60).noteOff(100, 0, 60).program(0, 0, 70).noteOn(0, 0, 60);
    a.program(100, 0, 5).control(0, 0, 0, 8).program(0, 0, 70).noteOff(10, 0, 60).end();
    // Channel 3: plays program 0 of the default bank before its first change;
    // a bank select alone selects nothing.
    b.noteOn(0, 3, 60).control(10, 3, 32, 2).program(10, 3, 30).noteOff(10, 3, 60).end();
    // Channel 5: changes programs but plays no note.
    b.program(0, 5, 20).program(0, 5, 21);
    // Channel 9: drum kits, the later one set in another track at a later tick.
    Track c;
    c.program(0, 9, 16).noteOn(0, 9, 36).noteOff(10, 9, 36).end();
    Track d;
    d.program(500, 9, 25).end();
    const plat::Result<plat::SongPlan> scanned = plat::scanSong(smf::file({a, b.end(), c, d}));
    QVERIFY(scanned.ok());
    const plat::SongPlan& plan = scanned.value();
    QCOMPARE(plan.channels[0].instruments, (std::vector<Choice>{{-1, -1, 5}, {-1, -1, 70}, {8, -1, 70}}));
    QCOMPARE(plan.channels[3].instruments, (std::vector<Choice>{{-1, -1, 0}, {-1, 2, 30}}));
    QVERIFY(plan.channels[5].instruments.empty());
    QCOMPARE(plan.channels[9].instruments, (std::vector<Choice>{{-1, -1, 16}, {-1, -1, 25}}));
    for (int ch : {1, 2, 4, 6, 7, 8, 10, 11, 12, 13, 14, 15})
        QVERIFY(plan.channels[ch].instruments.empty());
}

void SongScanTest::readsEveryEventWithItsTime()
{
    using plat::SongEvent;
    using plat::ShortMessage;
    const auto text = [](std::string_view s) { return Bytes(s.begin(), s.end()); };
    Track a, b;
    // The conductor's tempo changes hold for every track.
    a.meta(0, 0x03, text("Conductor")).tempo(0, 500000).program(0, 0, 5).tempo(960, 250000).end();
    // Running status after a meta and a system exclusive event.
    b.meta(0, 0x03, text("Melody")).meta(0, 0x03, text("second name")).noteOn(0, 0, 60).meta(0, 0x01, text("hi"));
    b.raw(480, {60, 0}).sysex(0, {0x7E, 0xF7}).raw(480, {62, 90}).raw(960, {62, 0}).end().raw(0, {0x90, 1, 1});
    const plat::Result<plat::SongPlan> scanned = plat::scanSong(smf::file({a, b}));
    QVERIFY2(scanned.ok(), scanned ? "" : scanned.error().detail.c_str());
    const plat::SongPlan& plan = scanned.value();
    const std::vector<SongEvent> expected{
        {0, 0, 0, ShortMessage{0xC0, 5, 0}},
        {0, 0, 1, ShortMessage{0x90, 60, 100}},
        {500'000, 480, 1, ShortMessage{0x90, 60, 0}},
        {1'000'000, 960, 1, ShortMessage{0x90, 62, 90}},
        {1'500'000, 1920, 1, ShortMessage{0x90, 62, 0}},
    };
    QCOMPARE(plan.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        QVERIFY2(plan.events[i] == expected[i], qPrintable(QString::number(i)));
    QCOMPARE(plan.endTick, std::int64_t{1920});
    QCOMPARE(plan.endUs, std::int64_t{1'500'000});
    QCOMPARE(plan.trackNames, (std::vector<std::string>{"Conductor", "Melody"}));
}

void SongScanTest::readsRegularFilesOnly_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<uint>("expected");
    QTest::newRow("regular") << "regular" << uint(plat::MM_OK);
    QTest::newRow("missing") << "missing" << uint(plat::MM_MEDIA_NO_FILE);
    QTest::newRow("directory") << "directory" << uint(plat::MM_MEDIA_CANNOT_READ);
    QTest::newRow("fifo") << "fifo" << uint(plat::MM_MEDIA_CANNOT_READ);
    QTest::newRow("link to a device") << "device" << uint(plat::MM_MEDIA_CANNOT_READ);
    QTest::newRow("too large") << "large" << uint(plat::MM_MEDIA_TOO_LARGE);
    QTest::newRow("at the limit") << "limit" << uint(plat::MM_OK);
    QTest::newRow("no permission") << "private" << uint(plat::MM_MEDIA_CANNOT_READ);
}

void SongScanTest::readsRegularFilesOnly()
{
    QFETCH(QString, kind);
    QFETCH(uint, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("song.mid").toStdString();
    const Bytes song = songBytes();
    if (kind == "regular" || kind == "private") {
        QVERIFY(smf::write(path, song));
    } else if (kind == "directory") {
        QVERIFY(QDir(dir.path()).mkdir("song.mid"));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "device") {
        QCOMPARE(::symlink("/dev/zero", path.c_str()), 0);
    } else if (kind == "large") {
        QVERIFY(smf::write(path, Bytes(plat::kMaxSongFileBytes + 1, 0)));
    } else if (kind == "limit") {
        QVERIFY(smf::write(path, Bytes(plat::kMaxSongFileBytes, 0)));
    }
    if (kind == "private") {
        if (::geteuid() == 0)
            QSKIP("the superuser reads any file");
        QCOMPARE(::chmod(path.c_str(), 0), 0);
    }

    const plat::Result<Bytes> read = plat::readSongFile(path);
    QCOMPARE(read.code(), plat::MMResult{expected});
    if (kind == "regular")
        QVERIFY(read.value() == song);
    else if (kind == "limit")
        QCOMPARE(read.value().size(), plat::kMaxSongFileBytes);
}

QTEST_GUILESS_MAIN(SongScanTest)
// A part moved off a channel takes everything with it, to the lowest
// channel the song leaves free and never to the drums'; the rest of the song
// stays where it was.
void SongScanTest::movedChannelTakesItsSetupAndEvents_data()
{
    QTest::addColumn<QList<int>>("taken");  // channels besides 0 and 15 the song sends on
    QTest::addColumn<int>("to");            // -1: none free
    QTest::newRow("the first free") << QList<int>{1, 2} << 3;
    QTest::newRow("past the drums") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << 10;
    QTest::newRow("only the drums' free") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14} << -1;
}

void SongScanTest::movedChannelTakesItsSetupAndEvents()
{
    QFETCH(QList<int>, taken);
    QFETCH(int, to);
    Track t;
    t.control(0, 15, 0, 8).program(0, 15, 19).noteOn(0, 15, 48).program(10, 15, 40).noteOff(10, 15, 48);
    t.program(0, 0, 73).noteOn(0, 0, 72).noteOff(10, 0, 72);
    for (int ch : taken)
        t.control(0, ch, 7, 100);
    t.end();
    const plat::Result<plat::SongPlan> scanned = plat::scanSong(smf::file({t}));
    QVERIFY(scanned.ok());
    const plat::SongPlan before = scanned.value();
    plat::SongPlan plan = before;

    const std::optional<int> moved = plat::moveChannel(plan, 15);
    if (to < 0) {
        QVERIFY(!moved);
        QCOMPARE(plan.events, before.events);
        QVERIFY(plan.channels[15].used);
        return;
    }
    QCOMPARE(moved, std::optional<int>(to));
    QVERIFY(!plan.channels[15].used);
    const plat::ChannelSetup& setup = plan.channels[to];
    QVERIFY(setup.used && setup.sounds);
    QCOMPARE(setup.bankMsb, 8);
    QCOMPARE(setup.program, 19);
    QCOMPARE(setup.instruments, (std::vector<plat::ProgramChoice>{{8, -1, 19}, {8, -1, 40}}));
    QCOMPARE(plan.events.size(), before.events.size());
    for (std::size_t i = 0; i < plan.events.size(); ++i) {
        const plat::ShortMessage was = before.events[i].message;
        const plat::ShortMessage now = plan.events[i].message;
        QCOMPARE(now.channel(), was.channel() == 15 ? to : was.channel());
        QCOMPARE(now.kind(), was.kind());
        QCOMPARE(now.data1, was.data1);
        QCOMPARE(now.data2, was.data2);
        QCOMPARE(plan.events[i].us, before.events[i].us);
    }
    // A song with nothing on the channel is left as it is.
    QCOMPARE(plat::moveChannel(plan, 15), std::optional<int>(15));
    QCOMPARE(plan.events.size(), before.events.size());
}

#include "songscan_test.moc"
