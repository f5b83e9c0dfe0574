// A song file's tune and its instrument, as a lesson reads them.
#include "lessons/songtune.h"
#include "tests/media/smfbuilder.h"

#include <QTest>

namespace {

std::vector<int> firstKeys(const songs::Tune& t)
{
    std::vector<int> keys;
    for (const melody::Step& s : t.steps)
        keys.push_back(s.keys.front());
    return keys;
}

smf::Bytes named(const char* name)
{
    return smf::Bytes(name, name + std::char_traits<char>::length(name));
}

}  // namespace

class SongTuneTest : public QObject {
    Q_OBJECT
private slots:
    void tuneAndInstrument()
    {
        // A tempo track, a busy low accompaniment, a tune named as such.
        smf::Track tempo;
        tempo.tempo(0, 250'000).end(0);
        smf::Track bass;
        bass.program(0, 0, 32);
        for (int i = 0; i < 8; ++i)
            bass.noteOn(0, 0, 43).noteOff(240, 0, 43);
        bass.end(0);
        smf::Track tune;
        tune.meta(0, 0x03, named("Melody")).control(0, 2, 0, 0).program(0, 2, 73).noteOn(480, 2, 72).noteOff(480, 2, 72);
        // Running status carried across a text event, as some sequencers write it.
        tune.noteOn(0, 2, 74).meta(0, 0x01, named("la")).raw(480, {74, 0}).raw(0, {0x92, 84, 90}).noteOff(480, 2, 84);
        // A later change of instrument does not change the one it starts with.
        tune.program(0, 2, 10).end(0);
        const auto read = songs::readTune(smf::file({tempo, bass, tune}));
        QVERIFY(read.has_value());
        QCOMPARE(read->part, (melody::Part{2, 2}));
        QCOMPARE(read->program, 73);
        QCOMPARE(read->bankMsb, 0);
        // 84 is moved down an octave onto the keyboard.
        QCOMPARE(firstKeys(*read), (std::vector<int>{72, 74, 72}));
        // A quarter note is a quarter second at this tempo.
        QCOMPARE(read->steps[0].atUs, std::int64_t{250'000});
        QCOMPARE(read->steps[1].atUs, std::int64_t{500'000});
        QCOMPARE(read->steps[2].atUs, std::int64_t{750'000});
        QCOMPARE(read->steps[2].endUs, std::int64_t{1'000'000});
    }

    void pianoWhereTheSongSetsNone()
    {
        const auto read = songs::readTune(smf::singleNote(60, 0.5, 0, 3));
        QVERIFY(read.has_value());
        QCOMPARE(read->program, 0);
        QCOMPARE(firstKeys(*read), std::vector<int>{60});
    }

    void nothingToPlay_data()
    {
        QTest::addColumn<QByteArray>("file");
        smf::Track drums;
        drums.noteOn(0, 9, 36).noteOff(100, 9, 36).end();
        const auto bytes = [](const smf::Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); };
        QTest::newRow("drums only") << bytes(smf::file({drums}));
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not MIDI") << QByteArray("RIFF....WAVEfmt ");
        smf::Track broken;
        broken.raw(0, {60, 100});  // data with no status before it
        QTest::newRow("data without status") << bytes(smf::file({broken}));
        QTest::newRow("SMPTE time") << bytes(smf::file({drums}, 1, 0xE728));
    }
    void nothingToPlay()
    {
        QFETCH(QByteArray, file);
        const auto* data = reinterpret_cast<const std::uint8_t*>(file.constData());
        QVERIFY(!songs::readTune(std::span(data, std::size_t(file.size()))).has_value());
    }
};

QTEST_MAIN(SongTuneTest)
#include "songtune_test.moc"
