// The window's play-along lessons: song buttons start them, the keys play
// the tune and move it on, the lights show the way, and everything that
// ends a song ends a lesson.
#include "mainwindow/speedbutton.h"
#include "tests/mainwindow/formfixture.h"

#include <QPointingDevice>
#include <QTimer>
#include <QTest>

#include <algorithm>

namespace {

constexpr std::uint32_t on(int note) { return 0x005A009Fu | (std::uint32_t(note) << 8); }
constexpr std::uint32_t off(int note) { return 0x005A008Fu | (std::uint32_t(note) << 8); }
constexpr std::uint32_t program(int p) { return 0x000000CFu | (std::uint32_t(p) << 8); }
constexpr std::uint32_t bank(int msb) { return 0x000000BFu | (std::uint32_t(msb) << 16); }
constexpr int kTuneProgram = 73;  // a flute

SpeedButton* key(TForm1& form, int note)
{
    return form.controls().key(note - 40);
}

QList<int> greenKeys(TForm1& form)
{
    QList<int> keys;
    for (int note = 41; note <= 76; ++note)
        if (key(form, note)->isPressMe())
            keys << note;
    return keys;
}

QList<int> litKeys(TForm1& form)
{
    QList<int> keys;
    for (int note = 41; note <= 76; ++note)
        if (key(form, note)->isLit())
            keys << note;
    return keys;
}

// A note, a chord of two, a note: at 0.5 s, 1 s and 1.5 s of the song.
songs::Tune tune()
{
    songs::Tune t;
    t.program = kTuneProgram;
    t.steps = {{500'000, 900'000, {60}}, {1'000'000, 1'400'000, {64, 67}}, {1'500'000, 1'900'000, {62}}};
    return t;
}

void press(TForm1& form, int note)
{
    QTest::mousePress(key(form, note), Qt::LeftButton);
}
void release(TForm1& form, int note)
{
    QTest::mouseRelease(key(form, note), Qt::LeftButton);
}

struct Lesson {
    explicit Lesson(SongMode mode, bool lights = true)
    {
        f.songMode = mode;
        f.lightKeys = lights;
        f.lessons.tunes["1.mid"] = tune();
        f.create();
        f.form->controls().songButtons[0]->click();
        f.port.sent.clear();
    }
    TForm1& form() { return *f.form; }
    FormFixture f;
};

}  // namespace

class PlayAlongTest : public QObject {
    Q_OBJECT

    QPointingDevice* screen_ = nullptr;

private slots:
    void initTestCase() { screen_ = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen); }

    // ---- starting ----

    void songButtonStartsALesson_data()
    {
        QTest::addColumn<SongMode>("mode");
        QTest::addColumn<QList<int>>("green");
        QTest::newRow("follow") << SongMode::Follow << QList<int>{60};
        QTest::newRow("magic") << SongMode::Magic << QList<int>{};
    }
    void songButtonStartsALesson()
    {
        QFETCH(SongMode, mode);
        QFETCH(QList<int>, green);
        FormFixture f;
        f.songMode = mode;
        f.lessons.tunes["2.mid"] = tune();
        TForm1& form = f.create();
        f.port.sent.clear();
        const int opens = f.port.opens;
        form.controls().songButtons[1]->click();
        QCOMPARE(f.lessons.started, std::vector<std::string>{"2.mid"});
        QCOMPARE(form.CurrentSong, std::string("2.mid"));
        QVERIFY(form.currentLesson());
        // The song player plays nothing of its own: the lesson holds the song.
        QVERIFY(std::ranges::none_of(f.songs.commands, [](const std::string& c) { return c.starts_with("play"); }));
        // The keys keep their output, fresh and in the tune's instrument.
        QCOMPARE(f.port.opens, opens + 1);
        QCOMPARE(f.port.sent.back(), program(kTuneProgram));
        // The accompaniment waits before the tune's first note.
        QCOMPARE(f.lessons.limits, std::vector<std::int64_t>{500'000});
        QCOMPARE(greenKeys(form), green);
        QVERIFY(!form.lightsTimer->isActive());
    }

    // The keys take the tune's whole instrument, its bank and program; the
    // stop button's fresh channel puts bank 0 back before the piano.
    void keysTakeTheTunesBankAndProgram_data()
    {
        QTest::addColumn<int>("tuneBank");
        QTest::newRow("bank 0") << 0;
        QTest::newRow("bank 8") << 8;
    }
    void keysTakeTheTunesBankAndProgram()
    {
        QFETCH(int, tuneBank);
        FormFixture f;
        f.songMode = SongMode::Follow;
        songs::Tune t = tune();
        t.bankMsb = tuneBank;
        f.lessons.tunes["1.mid"] = t;
        TForm1& form = f.create();
        f.port.sent.clear();
        form.controls().songButtons[0]->click();
        QVERIFY(form.currentLesson());
        QVERIFY(f.port.sent.size() >= 2);
        QCOMPARE(f.port.sent.back(), program(kTuneProgram));
        QCOMPARE(f.port.sent[f.port.sent.size() - 2], bank(tuneBank));

        f.port.sent.clear();
        form.controls().stopButton->click();
        QVERIFY(!form.currentLesson());
        QCOMPARE(f.port.sent.back(), program(0));
        const auto lastBank = std::ranges::find_if(f.port.sent.rbegin(), f.port.sent.rend(), [](std::uint32_t m) {
            return (m & 0xFFFFu) == bank(0);
        });
        QVERIFY2(lastBank != f.port.sent.rend(), "no bank select after the lesson");
        QCOMPARE(*lastBank, bank(0));
    }

    // The song is read off the window's thread: until it is, no lesson and
    // no light, and the keys play as they did; then the first key lights.
    // A start called off before its song was read stays off.
    void lessonBeginsOnceItsSongIsRead_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "";
        QTest::newRow("a key") << "key";
        QTest::newRow("the stop button") << "stop";
    }
    void lessonBeginsOnceItsSongIsRead()
    {
        QFETCH(QString, meanwhile);
        FormFixture f;
        f.songMode = SongMode::Follow;
        f.lessons.tunes["1.mid"] = tune();
        f.lessons.readLater = true;
        TForm1& form = f.create();
        form.controls().songButtons[0]->click();
        QVERIFY(!form.currentLesson());
        QVERIFY(greenKeys(form).empty());
        QVERIFY(f.lessons.limits.empty());
        f.port.sent.clear();
        if (meanwhile == "key") {
            press(form, 61);
            release(form, 61);
            QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(61), off(61)}));
        } else if (meanwhile == "stop") {
            form.controls().stopButton->click();
        }
        const bool calledOff = meanwhile == "stop";
        QCOMPARE(f.lessons.stops, calledOff ? 1 : 0);
        // The start's answer, late.
        f.lessons.tell();
        QCOMPARE(bool(form.currentLesson()), !calledOff);
        QCOMPARE(greenKeys(form), calledOff ? QList<int>{} : QList<int>{60});
        QCOMPARE(f.lessons.limits, calledOff ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{500'000});
        if (!calledOff)
            QCOMPARE(f.port.sent.back(), program(kTuneProgram));
    }

    void listenIsAsBefore()
    {
        FormFixture f;
        f.lessons.tunes["1.mid"] = tune();
        TForm1& form = f.create();
        form.controls().songButtons[0]->click();
        QVERIFY(f.lessons.started.empty());
        QVERIFY(!form.currentLesson());
        QCOMPARE(f.songs.commands.back(), std::string("play 1.mid"));
        // The keys are silent while the song plays.
        f.port.sent.clear();
        press(form, 60);
        QVERIFY(f.port.sent.empty());
    }

    // A teacher's song without a tune is still worth hearing.
    void songWithoutTuneIsPlayedToListen()
    {
        FormFixture f;
        f.songMode = SongMode::Follow;
        TForm1& form = f.create();
        form.controls().songButtons[2]->click();
        QCOMPARE(f.lessons.started, std::vector<std::string>{"3.mid"});
        QVERIFY(!form.currentLesson());
        QCOMPARE(f.songs.commands.back(), std::string("play 3.mid"));
    }

    // ---- follow ----

    void followKeys_data()
    {
        QTest::addColumn<QList<int>>("presses");  // notes pressed and released in turn
        QTest::addColumn<QList<int>>("green");    // lit to press next
        QTest::addColumn<int>("limits");          // how far the accompaniment was let on
        QTest::newRow("nothing pressed") << QList<int>{} << QList<int>{60} << 1;
        QTest::newRow("right key") << QList<int>{60} << QList<int>{64, 67} << 2;
        QTest::newRow("wrong key") << QList<int>{61} << QList<int>{60} << 1;
        QTest::newRow("wrong, then right") << QList<int>{59, 60} << QList<int>{64, 67} << 2;
        QTest::newRow("half a chord") << QList<int>{60, 67} << QList<int>{64} << 2;
        QTest::newRow("a whole chord") << QList<int>{60, 67, 64} << QList<int>{62} << 3;
        QTest::newRow("a chord key twice") << QList<int>{60, 67, 67} << QList<int>{64} << 2;
    }
    void followKeys()
    {
        QFETCH(QList<int>, presses);
        QFETCH(QList<int>, green);
        QFETCH(int, limits);
        Lesson l(SongMode::Follow);
        TForm1& form = l.form();
        std::vector<std::uint32_t> sounded;
        for (int note : presses) {
            press(form, note);
            release(form, note);
            sounded.push_back(on(note));
            sounded.push_back(off(note));
        }
        // Every key sounds, right or wrong, on the keyboard's channel.
        QCOMPARE(l.f.port.sent, sounded);
        QCOMPARE(greenKeys(form), green);
        QCOMPARE(int(l.f.lessons.limits.size()), limits);
        const std::vector<std::int64_t> all{500'000, 1'000'000, 1'500'000};
        QVERIFY(std::equal(l.f.lessons.limits.begin(), l.f.lessons.limits.end(), all.begin()));
    }

    void followLightsTheKeyWithPlainKeys()
    {
        Lesson l(SongMode::Follow, false);
        QCOMPARE(greenKeys(l.form()), QList<int>{60});
        press(l.form(), 60);
        QCOMPARE(greenKeys(l.form()), (QList<int>{64, 67}));
        QVERIFY(litKeys(l.form()).empty());
    }

    // A finger counts as a press, as a mouse's does.
    void fingerMovesTheTuneOn()
    {
        Lesson l(SongMode::Follow);
        TForm1& form = l.form();
        form.setGeometry(0, 0, 1024, 768);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        SpeedButton* k = key(form, 60);
        const QPoint at = k->mapTo(&form, QPoint(k->width() / 2, k->height() - 20));
        QTest::touchEvent(&form, screen_).press(0, at);
        QTest::touchEvent(&form, screen_).release(0, at);
        QCOMPARE(l.f.port.sent, (std::vector<std::uint32_t>{on(60), off(60)}));
        QCOMPARE(greenKeys(form), (QList<int>{64, 67}));
    }

    // ---- magic ----

    void magicKeysPlayTheTune_data()
    {
        QTest::addColumn<bool>("lights");
        QTest::newRow("song lights") << true;
        QTest::newRow("plain keys") << false;
    }
    void magicKeysPlayTheTune()
    {
        QFETCH(bool, lights);
        Lesson l(SongMode::Magic, lights);
        TForm1& form = l.form();
        // Whichever key: the tune's next step sounds while it is held.
        press(form, 41);
        QCOMPARE(l.f.port.sent, std::vector<std::uint32_t>{on(60)});
        QCOMPARE(litKeys(form), lights ? QList<int>{60} : QList<int>{});
        release(form, 41);
        QCOMPARE(l.f.port.sent.back(), off(60));
        QVERIFY(litKeys(form).empty());
        l.f.port.sent.clear();
        press(form, 76);
        QCOMPARE(l.f.port.sent, (std::vector<std::uint32_t>{on(64), on(67)}));
        QCOMPARE(litKeys(form), lights ? (QList<int>{64, 67}) : QList<int>{});
        press(form, 50);
        QCOMPARE(l.f.port.sent.back(), on(62));
        QCOMPARE(l.f.lessons.limits, (std::vector<std::int64_t>{500'000, 1'000'000, 1'500'000, lesson::kNoLimit}));
        QVERIFY(greenKeys(form).empty());
    }

    // ---- the end ----

    void whatEndsALesson_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop button") << "stop";
        QTest::newRow("instrument button") << "instrument";
        QTest::newRow("another song") << "song";
        QTest::newRow("closing") << "close";
    }
    void whatEndsALesson()
    {
        QFETCH(QString, how);
        Lesson l(SongMode::Follow);
        TForm1& form = l.form();
        // A key held when the lesson ends does not ring on.
        press(form, 61);
        const int stops = l.f.lessons.stops;
        if (how == "stop")
            form.controls().stopButton->click();
        else if (how == "instrument")
            form.controls().instrumentButtons[4]->click();
        else if (how == "song")
            form.controls().songButtons[3]->click();
        else
            form.close();
        QVERIFY(!form.currentLesson());
        QCOMPARE(l.f.lessons.stops, stops + 1);
        QVERIFY(greenKeys(form).empty());
        QVERIFY(std::ranges::find(l.f.port.sent, off(61)) != l.f.port.sent.end());
        if (how == "close")
            return;
        // The keys play as they do outside a lesson.
        l.f.port.sent.clear();
        press(form, 60);
        if (how == "song")
            QVERIFY(l.f.port.sent.empty());  // song 4 has no tune: it plays to listen, keys silent
        else
            QCOMPARE(l.f.port.sent, std::vector<std::uint32_t>{on(60)});
        QVERIFY(greenKeys(form).empty());
    }

    void minuteWithoutPlayEnds()
    {
        Lesson l(SongMode::Follow);
        TForm1& form = l.form();
        form.controls().songButtons[0]->setDown(true);
        l.f.clockMs += 30'000;
        press(form, 60);
        release(form, 60);
        l.f.clockMs += 59'000;
        form.LessonTick();
        QVERIFY(form.currentLesson());
        QCOMPARE(greenKeys(form), (QList<int>{64, 67}));
        // The minute counts from when the song reached the next step, half a
        // second after the press.
        l.f.clockMs += 1'000;
        form.LessonTick();
        QVERIFY(form.currentLesson());
        l.f.clockMs += 500;
        form.LessonTick();
        QVERIFY(!form.currentLesson());
        QVERIFY(greenKeys(form).empty());
        // As after the stop button: it is down, the keys have program 0.
        QVERIFY(form.controls().stopButton->isDown());
        QVERIFY(!form.controls().songButtons[0]->isDown());
        QCOMPARE(l.f.port.sent.back(), program(0));
    }

    // A song whose tune begins after a 75 s introduction: the lesson waits on
    // its lit key all that time, and its minute counts only from there, at
    // the tempo the song plays at.
    void aLongIntroductionKeepsTheLesson_data()
    {
        QTest::addColumn<int>("tempo");
        QTest::newRow("as written") << 100;
        QTest::newRow("--tempo 50") << 50;
    }
    void aLongIntroductionKeepsTheLesson()
    {
        QFETCH(int, tempo);
        FormFixture f;
        f.songMode = SongMode::Follow;
        songs::Tune late = tune();
        for (melody::Step& step : late.steps)
            step.atUs += 75'000'000;
        f.lessons.tunes["1.mid"] = late;
        f.lessons.tempo = tempo;
        f.create();
        TForm1& form = *f.form;
        form.controls().songButtons[0]->click();
        const std::int64_t startMs = f.clockMs;
        f.clockMs = startMs + 70'000;
        form.LessonTick();
        QVERIFY(form.currentLesson());
        QCOMPARE(greenKeys(form), QList<int>{60});
        const std::int64_t restMs = startMs + 75'500LL * 100 / tempo;
        f.clockMs = restMs + lesson::kIdleEndMs - 1;
        form.LessonTick();
        QVERIFY(form.currentLesson());
        QCOMPARE(greenKeys(form), QList<int>{60});
        f.clockMs = restMs + lesson::kIdleEndMs;
        form.LessonTick();
        QVERIFY(!form.currentLesson());
        QVERIFY(greenKeys(form).empty());
    }

    void endOfSongCelebrates()
    {
        Lesson l(SongMode::Follow);
        TForm1& form = l.form();
        for (int note : {60, 64, 67, 62}) {
            press(form, note);
            release(form, note);
        }
        QCOMPARE(l.f.lessons.limits.back(), lesson::kNoLimit);
        QVERIFY(form.currentLesson());
        // Waits for the accompaniment to reach its end, then the lights run.
        form.LessonTick();
        QVERIFY(greenKeys(form).empty());
        l.f.lessons.endAccompaniment();
        form.LessonTick();
        QCOMPARE(greenKeys(form), QList<int>{41});
        int mostLit = 0;
        bool chordRang = false;
        for (int i = 0; i < 200 && form.currentLesson(); ++i) {
            l.f.clockMs += 30;
            form.LessonTick();
            mostLit = std::max<int>(mostLit, int(greenKeys(form).size()));
            chordRang = chordRang || std::ranges::find(l.f.port.sent, on(50)) != l.f.port.sent.end();
        }
        QVERIFY(!form.currentLesson());
        QCOMPARE(mostLit, 4);
        // The final chord on the tune's last note, an octave down: D, A, D.
        QVERIFY(chordRang);
        for (int note : {50, 57, 62})
            QVERIFY(std::ranges::find(l.f.port.sent, off(note)) != l.f.port.sent.end());
        QVERIFY(greenKeys(form).empty());
        QVERIFY(form.controls().stopButton->isDown());
        QCOMPARE(l.f.port.sent.back(), program(0));
    }

    // The timer wakes the lesson by itself: the celebration runs without a key.
    void timerRunsTheCelebration()
    {
        FormFixture f;
        f.songMode = SongMode::Magic;
        f.lessons.tunes["1.mid"] = tune();
        f.realClock = true;
        TForm1& form = f.create();
        form.controls().songButtons[0]->click();
        f.lessons.endAccompaniment();
        for (int note : {41, 42, 43}) {
            press(form, note);
            release(form, note);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form.currentLesson(), 5000);
        QVERIFY(form.controls().stopButton->isDown());
    }
};

QTEST_MAIN(PlayAlongTest)
#include "playalong_test.moc"
