// The watcher on a real X server: whatever ends the program, the bars it hid
// come back within two seconds, and none that it did not hide. The program
// is played by barhider, which starts the watcher as the program does.

#include "tests/desktop/xprobe.h"
#include "tests/desktop/xsession.h"
#include "tests/desktop/xtestmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <csignal>

using namespace desktoptest;

namespace {

constexpr int kRestoreLimitMs = 2000;

struct Dock {
    Child process;
    XWindow window = 0;
};

Dock startDock(XDisplay* x, const QString& display, const QString& edge)
{
    Dock dock{Child(QStringLiteral(ZV_DOCKWINDOW), {edge}, display), 0};
    QProcess& process = dock.process.process();
    while (dock.process.isRunning() && !process.canReadLine())
        process.waitForReadyRead(10000);
    dock.window = parseWindowId(process.readLine());
    if (dock.window && !waitUntil([&] { return mapState(x, dock.window) == MapState::Viewable; }))
        dock.window = 0;
    return dock;
}

// A barhider run that has hidden the bars it found; not running if it
// did not get that far.
Child startHider(const QString& display, const QString& how)
{
    Child hider(QStringLiteral(ZV_BARHIDER), {how}, display);
    QProcess& process = hider.process();
    while (hider.isRunning() && !process.canReadLine())
        process.waitForReadyRead(10000);
    if (process.readLine().trimmed() != "hidden")
        hider.stop();
    return hider;
}

bool viewable(XDisplay* x, XWindow window)
{
    return mapState(x, window) == MapState::Viewable;
}

// Milliseconds until the window is shown, or -1 if it is not within the limit.
qint64 msUntilShown(XDisplay* x, XWindow window)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kRestoreLimitMs) {
        if (viewable(x, window))
            return clock.elapsed();
        QTest::qWait(20);
    }
    return viewable(x, window) ? clock.elapsed() : -1;
}

// Stays hidden for a while after the watcher has had every chance to act.
bool staysHidden(XDisplay* x, XWindow window)
{
    QTest::qWait(kRestoreLimitMs);
    return settle(x) && mapState(x, window) == MapState::Unmapped;
}

// The process ids whose parent is `parent`.
QList<pid_t> childrenOf(pid_t parent)
{
    QList<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...; the name may hold spaces, not ')'.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == parent)
            found.append(pid);
    }
    return found;
}

// Gone, or a zombie waiting to be reaped: either way it runs no more.
bool ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

void killWith(Child& child, int signo)
{
    ::kill(static_cast<pid_t>(child.process().processId()), signo);
    child.process().waitForFinished(5000);
}

}  // namespace

class BarWatchTest : public QObject {
    Q_OBJECT

private slots:
    void barsComeBackHoweverTheProgramEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("openbox");
        for (const bool openbox : {false, true}) {
            const char* wm = openbox ? "openbox" : "no window manager";
            QTest::addRow("%s: SIGKILL", wm) << QStringLiteral("kill") << openbox;
            QTest::addRow("%s: crash", wm) << QStringLiteral("crash") << openbox;
            QTest::addRow("%s: normal close", wm) << QStringLiteral("close") << openbox;
        }
    }

    void barsComeBackHoweverTheProgramEnds()
    {
        QFETCH(QString, how);
        QFETCH(bool, openbox);
        XvfbServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        std::optional<Openbox> wm;
        if (openbox) {
            wm.emplace(server.displayName());
            QVERIFY2(wm->error().isEmpty(), qPrintable(wm->error()));
        }
        const DisplayPtr x = desktoptest::connect(server.displayName());
        QVERIFY(x);
        Dock ours = startDock(x.get(), server.displayName(), QStringLiteral("top"));
        Dock others = startDock(x.get(), server.displayName(), QStringLiteral("bottom"));
        QVERIFY(ours.window && others.window);
        // Hidden by someone else before the program starts: not ours to show.
        unmap(x.get(), others.window);
        QVERIFY(waitUntil([&] { return mapState(x.get(), others.window) == MapState::Unmapped; }));

        if (how == "kill") {
            Child hider = startHider(server.displayName(), QStringLiteral("wait"));
            QVERIFY2(hider.isRunning(), "barhider did not hide the bars");
            QVERIFY(waitUntil([&] { return !viewable(x.get(), ours.window); }));
            killWith(hider, SIGKILL);
        } else {
            // These end by themselves right after hiding.
            Child hider(QStringLiteral(ZV_BARHIDER), {how}, server.displayName());
            QVERIFY(hider.process().waitForFinished(10000));
            QVERIFY(hider.process().readAllStandardOutput().startsWith("hidden"));
        }

        const qint64 ms = msUntilShown(x.get(), ours.window);
        QVERIFY2(ms >= 0, "the bar the program hid is still hidden two seconds after its end");
        qInfo("%s: shown again after %lld ms", qPrintable(how), static_cast<long long>(ms));
        QVERIFY(staysHidden(x.get(), others.window));
    }

    // The X server goes away under a program that does not end by itself
    // (barhider waits for ever, as a program stuck on its way out would):
    // the watcher ends it, and then itself. With the bars hidden or not.
    void serverGoneLeavesNoProcess_data()
    {
        QTest::addColumn<bool>("dock");
        QTest::newRow("no bars") << false;
        QTest::newRow("a bar hidden") << true;
    }
    void serverGoneLeavesNoProcess()
    {
        QFETCH(bool, dock);
        XvfbServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        std::optional<Dock> bar;
        if (dock) {
            const DisplayPtr x = desktoptest::connect(server.displayName());
            QVERIFY(x);
            bar.emplace(startDock(x.get(), server.displayName(), QStringLiteral("top")));
            QVERIFY(bar->window);
        }
        Child hider = startHider(server.displayName(), QStringLiteral("wait"));
        QVERIFY2(hider.isRunning(), "barhider did not hide the bars");
        const auto program = static_cast<pid_t>(hider.process().processId());
        const QList<pid_t> watchers = childrenOf(program);
        QCOMPARE(watchers.size(), 1);
        const pid_t watcher = watchers.first();

        server.crash();
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(hider.process().waitForFinished(10000), "the program is still there 10 s after its X server");
        QVERIFY2(waitUntil([&] { return ended(watcher); }), "the watcher stayed behind");
        qInfo("program and watcher ended %lld ms after the server", static_cast<long long>(clock.elapsed()));
    }

    // A second run finds the bars hidden by the first: it hides nothing, and
    // its death leaves them to the first, whose own death brings them back.
    void secondRunDoesNotFightTheFirst()
    {
        XvfbServer server;
        QVERIFY2(server.error().isEmpty(), qPrintable(server.error()));
        const DisplayPtr x = desktoptest::connect(server.displayName());
        QVERIFY(x);
        Dock dock = startDock(x.get(), server.displayName(), QStringLiteral("top"));
        QVERIFY(dock.window);

        Child first = startHider(server.displayName(), QStringLiteral("wait"));
        QVERIFY(first.isRunning());
        QVERIFY(waitUntil([&] { return !viewable(x.get(), dock.window); }));
        Child second = startHider(server.displayName(), QStringLiteral("wait"));
        QVERIFY(second.isRunning());

        killWith(second, SIGKILL);
        QVERIFY2(staysHidden(x.get(), dock.window), "the second run's end showed the first run's bar");
        killWith(first, SIGKILL);
        QVERIFY2(msUntilShown(x.get(), dock.window) >= 0, "the first run's end did not show its bar");
    }
};

int main(int argc, char** argv)
{
    BarWatchTest test;
    return runWithXvfb(test, argc, argv);
}

#include "barwatch_test.moc"
