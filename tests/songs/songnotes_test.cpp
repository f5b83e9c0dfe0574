#include "tests/media/smfbuilder.h"

#include "lessons/songnotes.h"

#include <QTest>

using smf::Track;

Q_DECLARE_METATYPE(std::vector<melody::FileNote>)

namespace {

// Microseconds at the default tempo and division 480.
constexpr std::int64_t us(std::int64_t ticks)
{
    return ticks * 500'000 / 480;
}

QString describe(const std::vector<melody::FileNote>& notes)
{
    QStringList out;
    for (const melody::FileNote& n : notes)
        out << QString("t%1 c%2 k%3 %4-%5").arg(n.track).arg(n.channel).arg(n.key).arg(n.onUs).arg(n.offUs);
    return out.join(", ");
}

}  // namespace

// The lesson finds its tune in the notes the song player plays.
class SongNotesTest : public QObject {
    Q_OBJECT

private slots:
    void pairsStartsWithEnds_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<std::vector<melody::FileNote>>("expected");
        const auto bytes = [](const smf::Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); };
        {
            Track a, b;
            a.noteOn(0, 0, 60).noteOff(480, 0, 60).end();
            b.noteOn(240, 1, 60).raw(480, {60, 0}).end();
            QTest::newRow("two tracks, velocity 0 ends") << bytes(smf::file({a, b}))
                                                       << std::vector<melody::FileNote>{
                                                              {0, 0, 60, 0, us(480)},
                                                              {1, 1, 60, us(240), us(720)}};
        }
        {
            Track a;
            a.noteOn(0, 2, 50).noteOn(100, 2, 50).noteOff(100, 2, 50).noteOff(100, 2, 50).end();
            QTest::newRow("the same key twice: the first start ends first")
                << bytes(smf::file({a}))
                << std::vector<melody::FileNote>{{0, 2, 50, 0, us(200)}, {0, 2, 50, us(100), us(300)}};
        }
        {
            Track a, b;
            a.noteOn(0, 3, 70).end(960);
            b.noteOff(100, 3, 71).noteOff(200, 4, 70).end();
            QTest::newRow("never ended: lasts to the song's end")
                << bytes(smf::file({a, b})) << std::vector<melody::FileNote>{{0, 3, 70, 0, us(960)}};
        }
        {
            Track a, b;
            a.noteOn(0, 0, 64).end();
            b.noteOff(480, 0, 64).end();
            QTest::newRow("ended in another track") << bytes(smf::file({a, b}))
                                                    << std::vector<melody::FileNote>{{0, 0, 64, 0, us(480)}};
        }
    }
    void pairsStartsWithEnds()
    {
        QFETCH(QByteArray, file);
        QFETCH(std::vector<melody::FileNote>, expected);
        const plat::Result<plat::SongPlan> plan = plat::scanSong(smf::Bytes(file.begin(), file.end()));
        QVERIFY(plan.ok());
        const melody::SongNotes notes = melody::songNotesOf(plan.value());
        QCOMPARE(describe(notes.notes), describe(expected));
    }

    void keepsTheTrackNames()
    {
        Track a, b, c;
        a.meta(0, 0x03, {'S', 'o', 'n', 'g'}).end();
        b.meta(0, 0x03, {'M', 'e', 'l', 'o', 'd', 'y'}).noteOn(0, 0, 60).noteOff(10, 0, 60).end();
        c.noteOn(0, 1, 40).noteOff(10, 1, 40).end();
        const plat::Result<plat::SongPlan> plan = plat::scanSong(smf::file({a, b, c}));
        QVERIFY(plan.ok());
        const melody::SongNotes notes = melody::songNotesOf(plan.value());
        QCOMPARE(notes.trackNames, (std::vector<std::string>{"Song", "Melody", ""}));
        const auto tune = melody::findMelody(notes);
        QVERIFY(tune.has_value());
        QCOMPARE(tune->part, (melody::Part{1, 0}));
    }
};

QTEST_GUILESS_MAIN(SongNotesTest)
#include "songnotes_test.moc"
