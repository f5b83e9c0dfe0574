// The keyboard and the buttons under fingers.
#include "mainwindow/keyboardtouch.h"
#include "mainwindow/panel.h"
#include "mainwindow/pushbutton.h"
#include "mainwindow/speedbutton.h"
#include "tests/mainwindow/formfixture.h"

#include <QPointingDevice>
#include <QTest>

namespace {

// A short MIDI message packed low byte first: status, note, velocity. 0x9F is note on for the
// sixteenth channel, 0x8F note off, and 0x5A a velocity of 90. Note 53 is 0x35, so on(53) is
// 0x005A359F.
constexpr std::uint32_t on(int note) { return 0x005A009Fu | (std::uint32_t(note) << 8); }
constexpr std::uint32_t off(int note) { return 0x005A008Fu | (std::uint32_t(note) << 8); }

// Tags count from 1 and the list from 0, so tag 1 is the first entry and 36 the last one used
// here.
SpeedButton* key(TForm1& form, int tag)
{
    return form.controls().keys.at(std::size_t(tag - 1));
}

// Where a finger lands on a key, in window coordinates: low on a white key
// (below the black ones), in the middle of a black one.
QPoint onKey(TForm1& form, int tag)
{
    SpeedButton* k = key(form, tag);
    // The height tells the two kinds apart: a key taller than 100 pixels is treated as white and
    // touched 20 pixels above its lower edge.
    const QPoint inKey(k->width() / 2, k->height() > 100 ? k->height() - 20 : k->height() / 2);
    return k->mapTo(&form, inKey);
}

QPoint middleOf(TForm1& form, QWidget* w)
{
    return w->mapTo(&form, w->rect().center());
}

}  // namespace

// Touches are sent to the window, not to a key, so finding the widget under a finger is part of
// what is tested. Key tag t plays note t + 40. A touch sequence written as a temporary is sent at
// the end of its statement; one kept in a variable is sent by commit(), which must come before the
// checks.
class TouchTest : public QObject {
    Q_OBJECT

    QPointingDevice* screen_ = nullptr;

    static void show(TForm1& form)
    {
        // A fixed size keeps the computed touch points inside the window, and they are only
        // meaningful once it is exposed.
        form.setGeometry(0, 0, 1024, 768);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

private slots:
    // Runs once before the tests, which all share this one touch device.
    void initTestCase() { screen_ = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen); }

    void everyFingerPlaysItsKey_data()
    {
        QTest::addColumn<QList<int>>("tags");
        QTest::newRow("two fingers") << QList<int>{13, 17};
        QTest::newRow("three fingers, a chord") << QList<int>{13, 17, 20};
        QTest::newRow("black and white") << QList<int>{2, 14, 36};
    }
    void everyFingerPlaysItsKey()
    {
        QFETCH(QList<int>, tags);
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        // Drops what the start sent, so that the list below holds only the notes of the touches.
        f.port.sent.clear();
        auto press = QTest::touchEvent(&form, screen_);
        for (int i = 0; i < tags.size(); ++i)
            press.press(i, onKey(form, tags[i]));
        press.commit();
        // Points of one event come in no particular order.
        const auto sorted = [](std::vector<std::uint32_t> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        std::vector<std::uint32_t> ons, offs;
        for (int tag : tags) {
            ons.push_back(on(tag + 40));
            offs.push_back(off(tag + 40));
        }
        QCOMPARE(sorted(f.port.sent), sorted(ons));
        for (int tag : tags)
            QVERIFY(key(form, tag)->isTouched());

        auto lift = QTest::touchEvent(&form, screen_);
        for (int i = 0; i < tags.size(); ++i)
            lift.release(i, onKey(form, tags[i]));
        lift.commit();
        // One note off for each note on and nothing else. The first tags.size() entries were
        // checked above, so the rest must be the note offs.
        QCOMPARE(f.port.sent.size(), 2 * tags.size());
        QCOMPARE(sorted({f.port.sent.begin() + tags.size(), f.port.sent.end()}), sorted(offs));
        for (int tag : tags)
            QVERIFY(!key(form, tag)->isTouched());
    }

    void fingersComeAndGoOneByOne()
    {
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        f.port.sent.clear();
        QTest::touchEvent(&form, screen_).press(0, onKey(form, 13));
        // A finger that stays down is listed as stationary, so the event describes both fingers
        // and the first note is expected to go on sounding.
        QTest::touchEvent(&form, screen_).stationary(0).press(1, onKey(form, 15));
        QTest::touchEvent(&form, screen_).release(0, onKey(form, 13)).stationary(1);
        QTest::touchEvent(&form, screen_).release(1, onKey(form, 15));
        // The notes end in the order the fingers lift, each on its own: 53 stops while 55 still
        // sounds.
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(53), on(55), off(53), off(55)}));
    }

    void slideIsAGlissando()
    {
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        f.port.sent.clear();
        QTest::touchEvent(&form, screen_).press(0, onKey(form, 13));
        // Three pixels to the side is still key 13, so this move must send nothing; a note
        // restarted on every move would add messages to the list.
        QTest::touchEvent(&form, screen_).move(0, onKey(form, 13) + QPoint(3, 0));  // still on its key
        QTest::touchEvent(&form, screen_).move(0, onKey(form, 14));
        QTest::touchEvent(&form, screen_).move(0, onKey(form, 15));
        QTest::touchEvent(&form, screen_).release(0, onKey(form, 15));
        // The old note ends before the next begins, and the last one ends with the release: three
        // keys, six messages.
        QCOMPARE(f.port.sent,
                 (std::vector<std::uint32_t>{on(53), off(53), on(54), off(54), on(55), off(55)}));
    }

    void slideOffTheKeyboardEndsTheNote()
    {
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        f.port.sent.clear();
        // An instrument button serves as a place that is in the window but on no key.
        const QPoint above = middleOf(form, form.controls().instrumentButtons[5]);
        QTest::touchEvent(&form, screen_).press(0, onKey(form, 20));
        QTest::touchEvent(&form, screen_).move(0, above);
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(60), off(60)}));
        QTest::touchEvent(&form, screen_).release(0, above);
        // The note ended when the finger left the keys, so lifting it must not send a second note
        // off.
        QCOMPARE(f.port.sent.size(), std::size_t(2));
    }

    void twoFingersOnOneKeyHoldItOnce()
    {
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        f.port.sent.clear();
        // The second finger lands slightly off the first but on the same key, which must not
        // strike the note again.
        QTest::touchEvent(&form, screen_).press(0, onKey(form, 13)).press(1, onKey(form, 13) + QPoint(4, -10));
        QCOMPARE(f.port.sent, std::vector<std::uint32_t>{on(53)});
        QTest::touchEvent(&form, screen_).release(0, onKey(form, 13)).stationary(1);
        QCOMPARE(f.port.sent, std::vector<std::uint32_t>{on(53)});
        // Only the last finger to leave ends the note.
        QTest::touchEvent(&form, screen_).release(1, onKey(form, 13));
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(53), off(53)}));
    }

    // Ten fingers down, lifted in an odd order, some sliding: every note that
    // started ends, and nothing is left held.
    void tenFingersLeaveNothingSounding()
    {
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        f.port.sent.clear();
        const int tags[10] = {1, 3, 5, 8, 13, 14, 20, 25, 31, 36};
        auto press = QTest::touchEvent(&form, screen_);
        for (int i = 0; i < 10; ++i)
            press.press(i, onKey(form, tags[i]));
        press.commit();
        auto slide = QTest::touchEvent(&form, screen_);
        for (int i = 0; i < 10; ++i) {
            // Fingers 0, 3, 6 and 9 slide to the neighbouring key, 1 to 2, 8 to 9 and 20 to 21.
            // Tag 36 is the last key, so that finger goes down to 35 instead.
            if (i % 3 == 0)
                slide.move(i, onKey(form, tags[i] == 36 ? 35 : tags[i] + 1));
            else
                slide.stationary(i);
        }
        slide.commit();
        // A fixed shuffled order, so a failure can be repeated. Each event names only the finger
        // being lifted, at the key it first pressed, even if it has slid since.
        for (int i : {7, 2, 9, 0, 4, 1, 8, 3, 6, 5}) {
            auto lift = QTest::touchEvent(&form, screen_);
            for (int j = 0; j < 10; ++j) {
                if (j == i)
                    lift.release(j, onKey(form, tags[j]));
            }
            lift.commit();
        }
        // Each note on counts +1 and any other message -1 under its note number. A sum above zero
        // is a note left sounding, one below zero a note ended too often.
        std::map<int, int> balance;
        for (std::uint32_t m : f.port.sent)
            balance[int((m >> 8) & 0x7F)] += (m & 0xF0) == 0x90 ? 1 : -1;
        for (const auto& [note, count] : balance)
            QVERIFY2(count == 0, qPrintable(QString("note %1 left at %2").arg(note).arg(count)));
        QCOMPARE(form.keyboardTouch().fingers(), 0);
        for (int tag = 1; tag <= 36; ++tag)
            QVERIFY(!key(form, tag)->isTouched());
    }

    void cancelledOrLostTouchEndsEveryNote_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("touch cancelled") << "cancel";
        QTest::newRow("window deactivated") << "deactivate";
        QTest::newRow("keyboard hidden") << "hide";
    }
    void cancelledOrLostTouchEndsEveryNote()
    {
        QFETCH(QString, how);
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        f.port.sent.clear();
        QTest::touchEvent(&form, screen_).press(0, onKey(form, 13)).press(1, onKey(form, 22));
        QCOMPARE(f.port.sent.size(), std::size_t(2));
        QWidget* keyboard = form.controls().keyboard;
        if (how == "cancel") {
            // Sent straight to the keyboard widget with no points, so every finger has to be ended
            // from what the keyboard itself remembers.
            QTouchEvent cancel(QEvent::TouchCancel, screen_, Qt::NoModifier, QList<QEventPoint>{});
            QCoreApplication::sendEvent(keyboard, &cancel);
        } else if (how == "deactivate") {
            QEvent deactivate(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(keyboard, &deactivate);
        } else {
            keyboard->hide();
        }
        // Skips the two note ons. The rest is sorted because the order in which the held notes end
        // is not laid down.
        std::vector<std::uint32_t> offs(f.port.sent.begin() + 2, f.port.sent.end());
        std::sort(offs.begin(), offs.end());
        QCOMPARE(offs, (std::vector<std::uint32_t>{off(53), off(62)}));
        QCOMPARE(form.keyboardTouch().fingers(), 0);
    }

    // The keyboard takes its touches itself: none arrives again as a mouse
    // press, and the mouse still plays as before.
    void noMousePressMadeFromATouch()
    {
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        f.port.sent.clear();
        QTest::touchEvent(&form, screen_).press(0, onKey(form, 13));
        QTest::touchEvent(&form, screen_).release(0, onKey(form, 13));
        // Lets a mouse press that was queued from the touch arrive before the checks; without this
        // it could come too late to be noticed.
        QCoreApplication::processEvents();
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(53), off(53)}));
        QVERIFY(!key(form, 13)->isShownPressed());

        // The same key by mouse gives the same two messages, so taking touches has not cost the
        // mouse its notes.
        f.port.sent.clear();
        QTest::mousePress(key(form, 13), Qt::LeftButton);
        QTest::mouseRelease(key(form, 13), Qt::LeftButton);
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(53), off(53)}));
    }

    // ---- buttons ----

    void tapsClickTheButtons()
    {
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        const FormControls& c = form.controls();
        // Press and release at one point, then the event loop runs so that the click has taken
        // effect when the caller checks it.
        const auto tap = [&](QWidget* w) {
            const QPoint at = middleOf(form, w);
            QTest::touchEvent(&form, screen_).press(0, at);
            QTest::touchEvent(&form, screen_).release(0, at);
            QCoreApplication::processEvents();
        };
        tap(c.songButtons[2]);
        QCOMPARE(form.CurrentSong, std::string("3.mid"));
        QVERIFY(c.songButtons[2]->isDown());
        tap(c.stopButton);
        QVERIFY(c.stopButton->isDown());
        tap(c.instrumentButtons[4]);
        QVERIFY(c.instrumentButtons[4]->isDown());
        // 0xCF is a program change on the sixteenth channel and 0x49 is 73. It is the last message
        // sent, as the tap on the instrument came last.
        QCOMPARE(f.port.sent.back(), 0x000049CFu);  // program 73, the fixture's fifth
        tap(c.helpButton);
        QVERIFY(c.helpPanel->isVisible());
        tap(c.helpCloseButton);
        QVERIFY(!c.helpPanel->isVisible());
        // Comes last because it closes the window the other taps need.
        tap(c.closeButton);
        QVERIFY(!form.isVisible());
    }

    void tapThatSlidesOffDoesNothing()
    {
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        const FormControls& c = form.controls();
        const QPoint on3 = middleOf(form, c.songButtons[2]);
        // 200 pixels below the button, so the finger is well outside it when it lifts.
        const QPoint off3 = on3 + QPoint(0, 200);
        QTest::touchEvent(&form, screen_).press(0, on3);
        QTest::touchEvent(&form, screen_).move(0, off3);
        QTest::touchEvent(&form, screen_).release(0, off3);
        QCoreApplication::processEvents();
        QCOMPARE(form.CurrentSong, std::string());
        // The stop button is still down as after the start, so neither the press nor the release
        // chose a song.
        QVERIFY(c.stopButton->isDown());
    }
};

QTEST_MAIN(TouchTest)
#include "touch_test.moc"
