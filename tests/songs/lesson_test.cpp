#include "lessons/lesson.h"

#include <QMap>
#include <QStringList>
#include <QTest>

Q_DECLARE_METATYPE(SongMode)

namespace {

using lesson::Light;

// Everything a lesson asks of the window, one line each.
class RecordingOutput final : public lesson::Output {
public:
    QStringList log;
    bool withLights = true;

    void noteOn(int key) override { log << QStringLiteral("on %1").arg(key); }
    void noteOff(int key) override { log << QStringLiteral("off %1").arg(key); }
    void light(int key, Light light) override
    {
        if (withLights)
            log << QStringLiteral("light %1 %2").arg(key).arg(name(light));
    }
    void playSongUntil(std::int64_t us) override
    {
        log << (us == lesson::kNoLimit ? QStringLiteral("until end") : QStringLiteral("until %1").arg(us / 1000));
    }
    void finish() override { log << QStringLiteral("finish"); }

    static const char* name(Light light)
    {
        switch (light) {
        case Light::Off: return "off";
        case Light::Song: return "song";
        case Light::Follow: return "follow";
        }
        return "?";
    }
};

// "60 | 62 ~64 | 60 64 67": one step a second from `firstMs` on, its keys as
// listed, those after "~" the ornaments that sound with it.
std::vector<melody::Step> tune(const QString& text, std::int64_t firstMs = 1000)
{
    std::vector<melody::Step> steps;
    std::int64_t at = firstMs;
    for (const QString& step : text.split('|')) {
        melody::Step s{at * 1000, (at + 500) * 1000, {}};
        for (const QString& key : step.split(' ', Qt::SkipEmptyParts)) {
            if (key.startsWith('~'))
                s.grace.push_back(key.mid(1).toInt());
            else
                s.keys.push_back(key.toInt());
        }
        steps.push_back(s);
        at += 1000;
    }
    return steps;
}

// Runs "p60@100 r60@200 e@300 t@400" (press, release, song ended, tick; the
// time in ms) on a lesson started at 0.
void play(lesson::Lesson& l, const QString& script)
{
    for (const QString& action : script.split(' ', Qt::SkipEmptyParts)) {
        const QStringList parts = action.mid(1).split('@');
        const std::int64_t at = parts.value(1).toLongLong();
        switch (action.at(0).toLatin1()) {
        case 'p': l.press(parts[0].toInt(), at); break;
        case 'r': l.release(parts[0].toInt(), at); break;
        case 'e': l.songEnded(at); break;
        case 't': l.tick(at); break;
        default: QFAIL(qPrintable("bad action " + action));
        }
    }
}

}  // namespace

class LessonTest : public QObject {
    Q_OBJECT
private slots:
    void steps_data()
    {
        QTest::addColumn<SongMode>("mode");
        QTest::addColumn<bool>("songLights");
        QTest::addColumn<QString>("tune");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("log");  // after the start's own lines

        const auto F = SongMode::Follow;
        const auto M = SongMode::Magic;
        QTest::newRow("follow: the right key sounds, goes out, the song runs to the next step")
            << F << true << "60 | 62 | 64" << "p60@100 r60@300"
            << QStringList{"on 60", "light 60 off", "until 2000", "light 62 follow", "off 60"};
        QTest::newRow("follow: a wrong key sounds and the song waits")
            << F << true << "60 | 62" << "p61@100 r61@200 p59@300 r59@400"
            << QStringList{"on 61", "off 61", "on 59", "off 59"};
        QTest::newRow("follow: a chord goes on once each key was pressed, one after another")
            << F << true << "60 64 67 | 62" << "p60@100 p64@150 r60@200 p60@250 r64@300 p67@400"
            << QStringList{"on 60",  "light 60 off", "on 64",      "light 64 off",    "off 60", "on 60",
                           "off 64", "on 67",        "light 67 off", "until 2000", "light 62 follow"};
        QTest::newRow("follow: a key held into the next step must be pressed again")
            << F << true << "60 | 60 | 62" << "p60@100 t@500 r60@1000 p60@1100"
            << QStringList{"on 60",  "light 60 off", "until 2000", "light 60 follow",
                           "off 60", "on 60",        "light 60 off", "until 3000", "light 62 follow"};
        QTest::newRow("follow: pressed before it lit, it does not count")
            << F << true << "60 | 62" << "p62@100 p60@200 r62@300"
            << QStringList{"on 62", "on 60", "light 60 off", "until 2000", "light 62 follow", "off 62"};
        QTest::newRow("follow: the last step lets the song play to its end")
            << F << true << "60" << "p60@100 r60@200"
            << QStringList{"on 60", "light 60 off", "until end", "off 60"};
        QTest::newRow("follow: keys pressed after the tune still sound")
            << F << true << "60" << "p60@100 r60@200 p50@300 r50@400"
            << QStringList{"on 60", "light 60 off", "until end", "off 60", "on 50", "off 50"};
        QTest::newRow("follow: a step's ornaments sound with the press that completes it, end with its release")
            << F << true << "60 ~62 ~64 | 65" << "p60@100 r60@300"
            << QStringList{"on 60", "light 60 off", "on 62", "on 64", "until 2000", "light 65 follow",
                           "off 62", "off 64", "off 60"};
        QTest::newRow("follow: --plain-keys still lights the keys to press")
            << F << false << "60 | 62" << "p60@100" << QStringList{"on 60", "light 60 off", "until 2000", "light 62 follow"};

        QTest::newRow("magic: any key plays the next step, its release ends it")
            << M << true << "60 | 62 | 64" << "p41@100 r41@300 p76@400 r76@500"
            << QStringList{"on 60", "light 60 song", "until 2000", "off 60", "light 60 off",
                           "on 62", "light 62 song", "until 3000", "off 62", "light 62 off"};
        QTest::newRow("magic: a chord sounds whole")
            << M << true << "60 64 67 | 62" << "p50@100 r50@300"
            << QStringList{"on 60",  "light 60 song", "on 64",        "light 64 song", "on 67",
                           "light 67 song", "until 2000", "off 60", "light 60 off", "off 64",
                           "light 64 off",  "off 67",        "light 67 off"};
        QTest::newRow("magic: two fingers, two steps, each ends with its own finger")
            << M << true << "60 | 62 | 64" << "p50@100 p52@200 r50@300 r52@400"
            << QStringList{"on 60", "light 60 song", "until 2000", "on 62", "light 62 song", "until 3000",
                           "off 60", "light 60 off", "off 62", "light 62 off"};
        QTest::newRow("magic: a repeated note held by two fingers ends with the last")
            << M << true << "60 | 60 | 64" << "p50@100 p52@200 r50@300 r52@400"
            << QStringList{"on 60", "light 60 song", "until 2000", "on 60", "until 3000", "off 60", "light 60 off"};
        QTest::newRow("magic: a step's ornaments sound with it")
            << M << true << "60 ~62 | 64" << "p50@100 r50@300"
            << QStringList{"on 60", "light 60 song", "on 62", "until 2000", "off 60", "light 60 off", "off 62"};
        QTest::newRow("magic: --plain-keys, no lights")
            << M << false << "60 | 62" << "p50@100 r50@300" << QStringList{"on 60", "until 2000", "off 60"};
        QTest::newRow("magic: after the tune a key sounds itself")
            << M << true << "60" << "p50@100 r50@200 p55@300 r55@400"
            << QStringList{"on 60", "light 60 song", "until end", "off 60", "light 60 off", "on 55", "off 55"};

        // The press at 0.1 s lets the song play on to the next step at 2 s:
        // the minute counts from there.
        QTest::newRow("a minute after the press, the song still on its way then: still on")
            << F << true << "60 | 62" << "p60@100 r60@200 t@60100 t@61999"
            << QStringList{"on 60", "light 60 off", "until 2000", "light 62 follow", "off 60"};
        QTest::newRow("a minute waiting at the step: over, lights out, as after stop")
            << F << true << "60 | 62" << "p60@100 r60@200 t@62000"
            << QStringList{"on 60",           "light 60 off", "until 2000", "light 62 follow",
                           "off 60",          "light 62 off", "finish"};
        QTest::newRow("a wrong key while the song waits starts the minute again")
            << F << true << "60 | 62" << "p60@100 r60@200 p61@30000 r61@30100 t@89999 t@90000"
            << QStringList{"on 60",  "light 60 off", "until 2000",   "light 62 follow", "off 60",
                           "on 61",  "off 61",       "light 62 off", "finish"};
        QTest::newRow("a minute at the step with a key held: its note ends too")
            << M << true << "60 | 62" << "p50@0 t@62000"
            << QStringList{"on 60", "light 60 song", "until 2000", "off 60", "light 60 off", "finish"};
        QTest::newRow("a minute at the first step when nobody plays at all")
            << F << true << "60" << "t@60999 t@61000" << QStringList{"light 60 off", "finish"};
        QTest::newRow("nothing after the end")
            << F << true << "60 | 62" << "t@61000 p60@61100 r60@61200 e@61300 t@90000"
            << QStringList{"light 60 off", "finish"};
    }
    void steps()
    {
        QFETCH(SongMode, mode);
        QFETCH(bool, songLights);
        QFETCH(QString, tune);
        QFETCH(QString, script);
        QFETCH(QStringList, log);

        RecordingOutput out;
        lesson::Lesson l(mode, ::tune(tune), out, 0, songLights);
        QStringList start{"until 1000"};
        if (mode == SongMode::Follow) {
            for (int key : l.steps().front().keys)
                start << QStringLiteral("light %1 follow").arg(key);
        }
        QCOMPARE(out.log, start);
        out.log.clear();
        play(l, script);
        QCOMPARE(out.log, log);
    }

    // At the end: the lights run across the keyboard, a last chord rings,
    // then the lesson ends, every note it started ended.
    void celebration_data()
    {
        QTest::addColumn<SongMode>("mode");
        QTest::addColumn<QString>("script");
        QTest::addColumn<std::int64_t>("startMs");  // when the celebration begins
        QTest::newRow("follow: the song ends after the last step") << SongMode::Follow << "p60@100 r60@200 p62@300 r62@400 e@3000"
                                                                    << std::int64_t{3000};
        QTest::newRow("follow: the tune's last step after the song's end")
            << SongMode::Follow << "p60@100 r60@200 e@1500 p62@2000" << std::int64_t{2000};
        QTest::newRow("magic") << SongMode::Magic << "p50@100 r50@200 p50@300 e@4000 r50@4100" << std::int64_t{4000};
    }
    void celebration()
    {
        QFETCH(SongMode, mode);
        QFETCH(QString, script);
        QFETCH(std::int64_t, startMs);

        RecordingOutput out;
        lesson::Lesson l(mode, tune("60 | 62"), out, 0, true);
        play(l, script);
        QVERIFY(!l.finished());
        const QString colour = mode == SongMode::Follow ? "follow" : "song";
        // Frame by frame as a timer would call it, a little late each time.
        for (int guard = 0; !l.finished() && guard < 1000; ++guard) {
            QVERIFY(l.nextTickMs() >= startMs);
            l.tick(l.nextTickMs() + 3);
        }
        QVERIFY(l.finished());
        QCOMPARE(out.log.back(), QStringLiteral("finish"));

        // The run: every key from 41 to 76 lights in order.
        const qsizetype run = out.log.indexOf("light 41 " + colour);
        QVERIFY(run >= 0);
        QStringList runOn;
        for (const QString& line : out.log.mid(run)) {
            if (line.endsWith(" " + colour) && runOn.size() < 36)
                runOn << line.section(' ', 1, 1);
        }
        QStringList keys;
        for (int k = 41; k <= 76; ++k)
            keys << QString::number(k);
        QCOMPARE(runOn, keys);
        // Then the last chord on the tune's last note: root, fifth and octave
        // from an octave below it.
        const qsizetype chord = out.log.indexOf("on 50");
        QVERIFY(chord > out.log.indexOf("light 76 " + colour));
        QCOMPARE(out.log.mid(chord, 6),
                 (QStringList{"on 50", "light 50 " + colour, "on 57", "light 57 " + colour, "on 62", "light 62 " + colour}));
        // Nothing is left lit or sounding.
        QMap<QString, QString> lastState;
        for (const QString& line : out.log) {
            if (line.startsWith("light"))
                lastState["light " + line.section(' ', 1, 1)] = line.section(' ', 2, 2);
            else if (line.startsWith("on ") || line.startsWith("off "))
                lastState["note " + line.section(' ', 1, 1)] = line.section(' ', 0, 0);
        }
        for (auto it = lastState.cbegin(); it != lastState.cend(); ++it)
            QVERIFY2(it.value() == "off", qPrintable(it.key() + " left " + it.value()));
    }

    void celebrationTakesUnderThreeSeconds()
    {
        RecordingOutput out;
        out.withLights = false;
        lesson::Lesson l(SongMode::Follow, tune("60"), out, 0, true);
        play(l, "p60@100 r60@200 e@1000");
        QVERIFY(!l.finished());
        l.tick(1000 + 2500);
        QVERIFY(!l.finished());
        l.tick(1000 + 3000);
        QVERIFY(l.finished());
        QCOMPARE(l.nextTickMs(), lesson::kNoLimit);
    }

    // The stop button, an instrument or another song end the lesson: its
    // notes end and its lights go out, and it asks nothing more.
    void stoppedFromOutside()
    {
        RecordingOutput out;
        lesson::Lesson l(SongMode::Follow, tune("60 64 | 62"), out, 0, true);
        play(l, "p60@100 p30@150");
        out.log.clear();
        l.stop();
        QCOMPARE(out.log, (QStringList{"off 30", "off 60", "light 64 off"}));
        out.log.clear();
        play(l, "r60@300 p64@400 t@70000 e@70000");
        QVERIFY(out.log.isEmpty());
        QCOMPARE(l.nextTickMs(), lesson::kNoLimit);
    }

    void nextTickIsTheIdleEnd()
    {
        RecordingOutput out;
        // The song reaches the first step 1 s after the start.
        lesson::Lesson l(SongMode::Magic, tune("60 | 62 | 64"), out, 5000, true);
        QCOMPARE(l.nextTickMs(), std::int64_t{66000});
        // Pressed at the step: the song goes on to the next, 1 s later.
        l.press(50, 7000);
        QCOMPARE(l.nextTickMs(), std::int64_t{68000});
        l.release(50, 30000);
        QCOMPARE(l.nextTickMs(), std::int64_t{68000});
        // Pressed at 30.5 s: the song goes on from the step at 2 s to the next
        // at 3 s, a second.
        l.press(50, 30500);
        QCOMPARE(l.nextTickMs(), std::int64_t{91500});
    }

    // A song whose tune begins late: its introduction plays for 75 s, and the
    // lesson waits on its lit key all that time and a minute beyond.
    void aLongIntroductionIsNoIdleTime_data()
    {
        QTest::addColumn<int>("tempo");
        QTest::addColumn<std::int64_t>("restMs");  // when the song reaches the tune
        QTest::newRow("at its own speed") << 100 << std::int64_t{75000};
        QTest::newRow("at half speed") << 50 << std::int64_t{150000};
        QTest::newRow("at double speed") << 200 << std::int64_t{37500};
    }
    void aLongIntroductionIsNoIdleTime()
    {
        QFETCH(int, tempo);
        QFETCH(std::int64_t, restMs);
        RecordingOutput out;
        lesson::Lesson l(SongMode::Follow, tune("60 | 62", 75'000), out, 0, true, tempo);
        l.tick(std::min<std::int64_t>(70'000, restMs + lesson::kIdleEndMs - 1));
        QVERIFY(!l.finished());
        QCOMPARE(out.log.back(), QStringLiteral("light 60 follow"));
        l.tick(restMs + lesson::kIdleEndMs - 1);
        QVERIFY(!l.finished());
        l.tick(restMs + lesson::kIdleEndMs);
        QVERIFY(l.finished());
    }

    void aSongWithoutTunePlaysThrough()
    {
        RecordingOutput out;
        lesson::Lesson l(SongMode::Follow, {}, out, 0, true);
        QCOMPARE(out.log, QStringList{"until end"});
        l.press(60, 100);
        QCOMPARE(out.log.back(), QStringLiteral("on 60"));
        l.release(60, 200);
        l.songEnded(3000);
        for (int guard = 0; !l.finished() && guard < 1000; ++guard)
            l.tick(l.nextTickMs());
        QCOMPARE(out.log.back(), QStringLiteral("finish"));
    }
};

QTEST_GUILESS_MAIN(LessonTest)
#include "lesson_test.moc"
