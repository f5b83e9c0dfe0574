// The one message at start about missing sound, driven by a scripted check.
#include "app/soundnotice.h"
#include "midiout/midiout.h"
#include "tests/support/recordingdialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace {

using namespace std::chrono_literals;
constexpr int kUndecided = -1;

// Answers one after another from a list, the last one again and again.
struct ScriptedCheck {
    QList<int> answers;
    int asked = 0;
    std::optional<plat::MMResult> operator()()
    {
        const int a = answers.at(std::min<qsizetype>(asked, answers.size() - 1));
        ++asked;
        return a == kUndecided ? std::nullopt : std::optional(plat::MMResult(a));
    }
};

// A modal box runs an event loop of its own while it is open.
class ModalDialogs : public RecordingDialogs {
public:
    void showMessage(const QString& text) override
    {
        RecordingDialogs::showMessage(text);
        QTest::qWait(60);
    }
};

// A box that stays open until it is closed from outside or `patience` has
// passed, as a box nobody answers; it counts how it ended.
class PatientDialogs : public RecordingDialogs {
public:
    explicit PatientDialogs(std::chrono::milliseconds patience) : patience_(patience) {}
    void showMessage(const QString& text) override
    {
        RecordingDialogs::showMessage(text);
        QEventLoop loop;
        loop_ = &loop;
        QTimer::singleShot(patience_, &loop, [this, &loop] {
            ++timedOut;
            loop.quit();
        });
        loop.exec();
        loop_ = nullptr;
    }
    void close()
    {
        ++closeCalls;
        if (loop_)
            loop_->quit();
    }
    int closeCalls = 0;
    int timedOut = 0;

private:
    std::chrono::milliseconds patience_;
    QEventLoop* loop_ = nullptr;
};

}  // namespace

class SoundNoticeTest : public QObject {
    Q_OBJECT
private slots:
    void answers_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("polls");
        QTest::addColumn<int>("asked");    // how often the check ran
        QTest::addColumn<int>("message");  // the code whose text is shown; -1 none
        QTest::addColumn<bool>("settled");
        const int noAudio = int(plat::MM_NO_AUDIO);
        QTest::newRow("sound at once") << QList<int>{0} << 5 << 1 << -1 << true;
        QTest::newRow("sound after a wait") << QList<int>{kUndecided, kUndecided, 0} << 6 << 3 << -1 << true;
        QTest::newRow("no sound after the wait") << QList<int>{kUndecided, kUndecided, noAudio} << 6 << 3 << noAudio << true;
        QTest::newRow("no sound known at once") << QList<int>{noAudio} << 4 << 1 << noAudio << true;
        QTest::newRow("still undecided") << QList<int>{kUndecided} << 8 << 8 << -1 << false;
    }
    void answers()
    {
        QFETCH(QList<int>, answers);
        QFETCH(int, polls);
        QFETCH(int, asked);
        QFETCH(int, message);
        QFETCH(bool, settled);
        ScriptedCheck script{answers};
        RecordingDialogs dialogs;
        int activations = 0;
        // A long interval: only the polls made here count.
        // As the window shows a message: the dialog, then the window activated again.
        SoundNotice notice(
            [&script] { return script(); },
            [&dialogs, &activations](const QString& text) {
                dialogs.showMessage(text);
                ++activations;
            },
            1h);
        for (int i = 0; i < polls; ++i)
            notice.poll();
        QCOMPARE(script.asked, asked);
        QCOMPARE(notice.settled(), settled);
        if (message < 0) {
            QVERIFY(dialogs.messages.isEmpty());
            QCOMPARE(activations, 0);
        } else {
            QCOMPARE(dialogs.messages, QStringList{QString::fromStdString(MidiErrorText(plat::MMResult(message)))});
            QCOMPARE(activations, 1);
        }
        QVERIFY(dialogs.errors.isEmpty());
    }

    // The timer asks until there is an answer and then stops, also while
    // the message's own modal loop runs; the text says what is missing and
    // how to fix it.
    void timerAsksUntilDecidedAndShowsOnce()
    {
        ScriptedCheck script{{kUndecided, kUndecided, kUndecided, int(plat::MM_NO_AUDIO)}};
        ModalDialogs dialogs;
        SoundNotice notice([&script] { return script(); }, [&dialogs](const QString& text) { dialogs.showMessage(text); },
                           5ms);
        QTRY_COMPARE(dialogs.messages.size(), 1);
        QTest::qWait(60);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(script.asked, 4);
        const QString text = dialogs.messages.first();
        QVERIFY2(text.startsWith("No sound:") && text.contains("PulseAudio") && text.contains("sound card"),
                 qPrintable(text));
        QVERIFY2(!text.contains("stop button"), qPrintable(text));
    }

    // The server answers while the message is open: the message goes by
    // itself, once; a server that never answers leaves it to the user.
    void messageTakenBackWhenTheSoundComes_data()
    {
        QTest::addColumn<int>("soundAfterMs");  // -1: never
        QTest::addColumn<int>("closeCalls");
        QTest::addColumn<int>("timedOut");
        QTest::newRow("sound comes") << 100 << 1 << 0;
        QTest::newRow("sound never comes") << -1 << 0 << 1;
    }
    void messageTakenBackWhenTheSoundComes()
    {
        QFETCH(int, soundAfterMs);
        QFETCH(int, closeCalls);
        QFETCH(int, timedOut);
        ScriptedCheck script{{kUndecided, int(plat::MM_NO_AUDIO)}};
        PatientDialogs dialogs(1500ms);
        bool sound = false;
        int recoveredAsked = 0;
        if (soundAfterMs >= 0)
            QTimer::singleShot(soundAfterMs, [&sound] { sound = true; });
        SoundNotice notice([&script] { return script(); }, [&dialogs](const QString& text) { dialogs.showMessage(text); },
                           5ms);
        notice.withdrawWhen(
            [&sound, &recoveredAsked] {
                ++recoveredAsked;
                return sound;
            },
            [&dialogs] { dialogs.close(); });
        QTRY_COMPARE(dialogs.messages.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.closeCalls + dialogs.timedOut, 1, 5000);
        QCOMPARE(dialogs.closeCalls, closeCalls);
        QCOMPARE(dialogs.timedOut, timedOut);
        QVERIFY(recoveredAsked > 0);
        // Closed: nothing is asked or taken back any more, whatever comes.
        const int askedAtClose = recoveredAsked;
        sound = true;
        QTest::qWait(50);
        QCOMPARE(recoveredAsked, askedAtClose);
        QCOMPARE(dialogs.closeCalls, closeCalls);
        QCOMPARE(dialogs.messages.size(), 1);
    }

    // The real message box closes when told to, as its OK button would.
    void messageBoxClosesWhenTold()
    {
        MessageBoxDialogs dialogs("Test");
        bool closedInTime = false;
        QTimer::singleShot(50, [&dialogs] { dialogs.closeMessage(); });
        // Should closing fail, the box is closed here instead of blocking.
        QTimer::singleShot(5000, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                box->close();
        });
        QElapsedTimer clock;
        clock.start();
        dialogs.showMessage("No sound");
        closedInTime = clock.elapsed() < 4000;
        QVERIFY(closedInTime);
        dialogs.closeMessage();  // no box open: nothing happens
    }
};

QTEST_MAIN(SoundNoticeTest)
#include "soundnotice_test.moc"
