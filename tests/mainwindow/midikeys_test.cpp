// The window and the MIDI keyboards: a key held on a keyboard shows its
// on-screen key pressed, the keyboards sound by themselves only while the
// mouse keys would, and in a lesson their keys are presses of the lesson.
#include "mainwindow/speedbutton.h"
#include "tests/mainwindow/formfixture.h"

#include <QTest>

#include <algorithm>

namespace {

constexpr std::uint32_t on(int note) { return 0x005A009Fu | (std::uint32_t(note) << 8); }

QList<int> pressedTags(TForm1& form)
{
    QList<int> tags;
    for (int tag = 1; tag <= 36; ++tag)
        if (form.controls().key(tag)->isPlayed())
            tags << tag;
    return tags;
}

QList<int> greenNotes(TForm1& form)
{
    QList<int> notes;
    for (int tag = 1; tag <= 36; ++tag)
        if (form.controls().key(tag)->isPressMe())
            notes << tag + 40;
    return notes;
}

void play(FormFixture& f, int note, bool down)
{
    f.midiKeys.play(static_cast<std::uint8_t>(note), 100, down);
    QCoreApplication::processEvents();
}

}  // namespace

class MidiKeysTest : public QObject {
    Q_OBJECT

private slots:
    // Notes off the screen's keyboard show the key of their octave on it.
    void aHeldNoteShowsItsKeyPressed_data()
    {
        QTest::addColumn<int>("note");
        QTest::addColumn<int>("tag");
        QTest::newRow("middle C") << 60 << 20;
        QTest::newRow("F2, the lowest") << 41 << 1;
        QTest::newRow("E5, the highest") << 76 << 36;
        QTest::newRow("E2, just below") << 40 << 12;
        QTest::newRow("F5, just above") << 77 << 25;
        QTest::newRow("A0, a piano's lowest") << 21 << 5;
        QTest::newRow("C8, a piano's highest") << 108 << 32;
        QTest::newRow("note 0") << 0 << 8;
        QTest::newRow("note 127") << 127 << 27;
    }
    void aHeldNoteShowsItsKeyPressed()
    {
        QFETCH(int, note);
        QFETCH(int, tag);
        FormFixture f;
        TForm1& form = f.create();
        f.port.sent.clear();
        play(f, note, true);
        QCOMPARE(pressedTags(form), QList<int>{tag});
        play(f, note, false);
        QCOMPARE(pressedTags(form), QList<int>{});
        // The keyboard's notes sound without the window.
        QCOMPARE(f.port.sent, std::vector<std::uint32_t>{});
    }

    // C2 and C3 both show key 8: it stays pressed while either is held.
    void aKeyStaysPressedWhileAnyOfItsNotesIsHeld()
    {
        FormFixture f;
        TForm1& form = f.create();
        play(f, 36, true);
        play(f, 48, true);
        play(f, 36, false);
        QCOMPARE(pressedTags(form), QList<int>{8});
        play(f, 48, false);
        QCOMPARE(pressedTags(form), QList<int>{});
        // A key let go twice does not stay up when pressed again.
        play(f, 48, false);
        play(f, 48, true);
        QCOMPARE(pressedTags(form), QList<int>{8});
    }

    // As the mouse keys: silent from a song's start to the stop button or
    // an instrument button, which give the keys their sound back.
    void theKeyboardsSoundWhileTheKeysHoldTheOutput()
    {
        FormFixture f;
        TForm1& form = f.create();
        QVERIFY(!f.midiKeys.sounding.empty());
        QCOMPARE(f.midiKeys.sounding.back(), true);
        form.controls().songButtons[2]->click();
        QCOMPARE(f.midiKeys.sounding.back(), false);
        form.controls().stopButton->click();
        QCOMPARE(f.midiKeys.sounding.back(), true);
        form.controls().songButtons[0]->click();
        QCOMPARE(f.midiKeys.sounding.back(), false);
        form.controls().instrumentButtons[4]->click();
        QCOMPARE(f.midiKeys.sounding.back(), true);
        form.close();
        QCOMPARE(f.midiKeys.sounding.back(), false);
    }

    // In a follow lesson the keyboard's key is the child's press: the
    // lesson sounds it and moves on; the keyboard is not to sound itself.
    void inAFollowLessonTheKeyboardMovesTheLessonOn_data()
    {
        QTest::addColumn<int>("tuneNote");
        QTest::addColumn<int>("played");
        QTest::newRow("the note itself") << 60 << 60;
        QTest::newRow("an octave below the keyboard") << 41 << 29;
        QTest::newRow("two octaves above it") << 76 << 100;
    }
    void inAFollowLessonTheKeyboardMovesTheLessonOn()
    {
        QFETCH(int, tuneNote);
        QFETCH(int, played);
        FormFixture f;
        f.songMode = SongMode::Follow;
        songs::Tune tune;
        tune.program = 73;
        tune.steps = {{500'000, 900'000, {tuneNote}}, {1'000'000, 1'400'000, {64}}};
        f.lessons.tunes["1.mid"] = tune;
        TForm1& form = f.create();
        form.controls().songButtons[0]->click();
        QVERIFY(form.currentLesson());
        QCOMPARE(f.midiKeys.sounding.back(), false);
        QCOMPARE(greenNotes(form), QList<int>{tuneNote});
        f.port.sent.clear();
        play(f, played, true);
        QVERIFY(std::ranges::find(f.port.sent, on(tuneNote)) != f.port.sent.end());
        play(f, played, false);
        QCOMPARE(greenNotes(form), QList<int>{64});
        form.controls().stopButton->click();
        QCOMPARE(f.midiKeys.sounding.back(), true);
    }

    // In magic, any key of the keyboard plays the tune's next note.
    void inMagicAnyKeyPlaysTheTune()
    {
        FormFixture f;
        f.songMode = SongMode::Magic;
        songs::Tune tune;
        tune.program = 73;
        tune.steps = {{500'000, 900'000, {67}}, {1'000'000, 1'400'000, {64}}};
        f.lessons.tunes["1.mid"] = tune;
        TForm1& form = f.create();
        form.controls().songButtons[0]->click();
        f.port.sent.clear();
        play(f, 30, true);
        QVERIFY(std::ranges::find(f.port.sent, on(67)) != f.port.sent.end());
        QVERIFY(std::ranges::find(f.port.sent, on(42)) == f.port.sent.end());
    }
};

QTEST_MAIN(MidiKeysTest)
#include "midikeys_test.moc"
