// The one message at start about missing sound, driven by a scripted check.
#include "app/soundnotice.h"
#include "midiout/midiout.h"
#include "tests/support/recordingdialogs.h"

#include <QTest>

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
};

QTEST_GUILESS_MAIN(SoundNoticeTest)
#include "soundnotice_test.moc"
