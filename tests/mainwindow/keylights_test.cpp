// Keys lit by the notes of a playing song.
#include "mainwindow/keylights.h"
#include "mainwindow/speedbutton.h"
#include "tests/mainwindow/formfixture.h"

#include <QTimer>
#include <QTest>

namespace {

SpeedButton* key(TForm1& form, int tag)
{
    return form.controls().keys.at(std::size_t(tag - 1));
}

QList<int> litKeys(TForm1& form)
{
    QList<int> lit;
    for (int tag = 1; tag <= 36; ++tag)
        if (key(form, tag)->isLit())
            lit << tag;
    return lit;
}

QColor middleOf(SpeedButton* b)
{
    const QImage shot = b->grab().toImage();
    return QColor(shot.pixel(shot.width() / 2, shot.height() * 3 / 4));
}

}  // namespace

class KeyLightsTest : public QObject {
    Q_OBJECT
private slots:
    // ---- which notes light which keys ----

    void notesLightKeys_data()
    {
        QTest::addColumn<QList<int>>("script");  // channel, key, on (1/0), in threes
        QTest::addColumn<QList<int>>("lit");
        QTest::newRow("one note on") << QList<int>{0, 53, 1} << QList<int>{13};
        QTest::newRow("on then off") << QList<int>{0, 53, 1, 0, 53, 0} << QList<int>{};
        QTest::newRow("lowest and highest key") << QList<int>{2, 41, 1, 2, 76, 1} << QList<int>{1, 36};
        QTest::newRow("below and above the keyboard") << QList<int>{0, 40, 1, 0, 77, 1} << QList<int>{};
        QTest::newRow("drum channel never lights") << QList<int>{9, 53, 1, 9, 60, 1} << QList<int>{};
        QTest::newRow("keyboard's own channel lights") << QList<int>{15, 60, 1} << QList<int>{20};
        QTest::newRow("two channels, one ended") << QList<int>{0, 60, 1, 1, 60, 1, 0, 60, 0} << QList<int>{20};
        QTest::newRow("two channels, both ended") << QList<int>{0, 60, 1, 1, 60, 1, 1, 60, 0, 0, 60, 0}
                                                 << QList<int>{};
        QTest::newRow("end of a note never started") << QList<int>{3, 60, 0} << QList<int>{};
        QTest::newRow("same note twice, one end") << QList<int>{0, 60, 1, 0, 60, 1, 0, 60, 0} << QList<int>{};
    }
    void notesLightKeys()
    {
        QFETCH(QList<int>, script);
        QFETCH(QList<int>, lit);
        KeyLights lights;
        for (qsizetype i = 0; i + 2 < script.size(); i += 3)
            lights.apply({script[i], script[i + 1], script[i + 2] != 0});
        QList<int> shown;
        for (int tag = 1; tag <= 36; ++tag)
            if (lights.lit(tag))
                shown << tag;
        QCOMPARE(shown, lit);
        std::vector<int> cleared = lights.clear();
        QCOMPARE(QList<int>(cleared.begin(), cleared.end()), lit);
        for (int tag = 1; tag <= 36; ++tag)
            QVERIFY(!lights.lit(tag));
    }

    void applyReportsOnlyChanges()
    {
        KeyLights lights;
        QCOMPARE(lights.apply({0, 60, true}), 20);
        QCOMPARE(lights.apply({1, 60, true}), 0);   // already lit
        QCOMPARE(lights.apply({0, 60, false}), 0);  // still lit by channel 1
        QCOMPARE(lights.apply({1, 60, false}), 20);
        QCOMPARE(lights.apply({9, 60, true}), 0);
    }

    // ---- the window ----

    void songNotesLightTheKeysUntilStop()
    {
        FormFixture f;
        TForm1& form = f.create();
        QVERIFY(!form.lightsTimer->isActive());
        QTest::mouseClick(form.controls().songButtons[0], Qt::LeftButton);
        QVERIFY(form.lightsTimer->isActive());

        f.songs.notes = {{0, 53, true}, {1, 65, true}, {9, 53, true}};
        form.ShowSongNotes();
        QCOMPARE(litKeys(form), (QList<int>{13, 25}));
        f.songs.notes = {{0, 53, false}};
        form.ShowSongNotes();
        QCOMPARE(litKeys(form), QList<int>{25});

        QTest::mouseClick(form.controls().stopButton, Qt::LeftButton);
        QVERIFY(litKeys(form).isEmpty());
        QVERIFY(!form.lightsTimer->isActive());
    }

    void endingSwitchingAndClosingPutEveryLightOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("song ends by itself") << "end";
        QTest::newRow("another song") << "switch";
        QTest::newRow("an instrument") << "instrument";
        QTest::newRow("window closed") << "close";
    }
    void endingSwitchingAndClosingPutEveryLightOut()
    {
        QFETCH(QString, how);
        FormFixture f;
        TForm1& form = f.create();
        form.show();
        QTest::mouseClick(form.controls().songButtons[1], Qt::LeftButton);
        f.songs.notes = {{0, 41, true}, {2, 76, true}, {4, 60, true}};
        form.ShowSongNotes();
        QCOMPARE(litKeys(form).size(), 3);

        if (how == "end") {
            // The song's last notes are still queued when it reports its end.
            f.songs.notes = {{0, 41, false}};
            f.songs.songPlaying = false;
            form.ShowSongNotes();
            QVERIFY(!form.lightsTimer->isActive());
        } else if (how == "switch") {
            QTest::mouseClick(form.controls().songButtons[4], Qt::LeftButton);
            QVERIFY(form.lightsTimer->isActive());
        } else if (how == "instrument") {
            QTest::mouseClick(form.controls().instrumentButtons[3], Qt::LeftButton);
            QVERIFY(!form.lightsTimer->isActive());
        } else {
            form.close();
            QVERIFY(!form.lightsTimer->isActive());
        }
        QVERIFY(litKeys(form).isEmpty());
    }

    void lostNotesStartFromDark()
    {
        FormFixture f;
        TForm1& form = f.create();
        QTest::mouseClick(form.controls().songButtons[0], Qt::LeftButton);
        f.songs.notes = {{0, 60, true}};
        form.ShowSongNotes();
        f.songs.lost = true;
        f.songs.notes = {{0, 62, true}};
        form.ShowSongNotes();
        QCOMPARE(litKeys(form), QList<int>{22});
    }

    void plainKeysNeverLight()
    {
        FormFixture f;
        f.lightKeys = false;
        TForm1& form = f.create();
        QTest::mouseClick(form.controls().songButtons[0], Qt::LeftButton);
        QVERIFY(!form.lightsTimer->isActive());
        QVERIFY(f.songs.notes.empty());
        QVERIFY(litKeys(form).isEmpty());
    }

    // A lit key looks unlike a key at rest and unlike a pressed one, white
    // and black keys alike, and the light does not change what a press sends.
    void litLookIsItsOwn_data()
    {
        QTest::addColumn<int>("tag");
        QTest::newRow("white key") << 13;
        QTest::newRow("black key") << 14;
    }
    void litLookIsItsOwn()
    {
        QFETCH(int, tag);
        FormFixture f;
        TForm1& form = f.create();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        SpeedButton* k = key(form, tag);
        const QColor rest = middleOf(k);
        QTest::mousePress(k, Qt::LeftButton);
        const QColor pressed = middleOf(k);
        QTest::mouseRelease(k, Qt::LeftButton);
        k->setLit(true);
        const QColor lit = middleOf(k);
        const auto far = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 120;
        };
        QVERIFY2(far(lit, rest), qPrintable(lit.name() + " vs " + rest.name()));
        QVERIFY2(far(lit, pressed), qPrintable(lit.name() + " vs " + pressed.name()));
        // Warm: more red than blue.
        QVERIFY(lit.red() > lit.blue() + 60);

        f.port.sent.clear();
        QTest::mousePress(k, Qt::LeftButton);
        QTest::mouseRelease(k, Qt::LeftButton);
        QCOMPARE(f.port.sent.size(), std::size_t(2));
    }
};

QTEST_MAIN(KeyLightsTest)
#include "keylights_test.moc"
