// The desktop's bars on a real X server: found, hidden and shown again
// without the keyboard focus moving, with openbox managing them and with no
// window manager at all.

#include "tests/desktop/xprobe.h"
#include "tests/desktop/xsession.h"
#include "tests/desktop/xtestmain.h"

#include "platform/desktop/desktop.h"

#include <QTest>

#include <algorithm>
#include <optional>

using namespace desktoptest;

namespace {

using Bars = std::vector<plat::BarWindow>;

// A fresh server per test, so that nothing one test left on it (a bar, a
// property, the window manager's state) can decide another.
struct Scene {
    explicit Scene(bool withOpenbox)
    {
        if (!server.error().isEmpty()) {
            error = server.error();
            return;
        }
        if (withOpenbox) {
            wm.emplace(server.displayName());
            error = wm->error();
        }
        display = connect(server.displayName());
        if (error.isEmpty() && !display)
            error = QStringLiteral("cannot connect to ") + server.displayName();
    }

    XDisplay* x() const { return display.get(); }

    XvfbServer server;
    std::optional<Openbox> wm;
    DisplayPtr display;
    QString error;
};

struct Dock {
    Child process;
    XWindow window = 0;
};

Dock startDock(const Scene& scene, const QStringList& arguments)
{
    Dock dock{Child(QStringLiteral(ZV_DOCKWINDOW), arguments, scene.server.displayName()), 0};
    QProcess& process = dock.process.process();
    while (dock.process.isRunning() && !process.canReadLine())
        process.waitForReadyRead(10000);
    dock.window = parseWindowId(process.readLine());
    if (dock.window && !waitUntil([&] { return mapState(scene.x(), dock.window) == MapState::Viewable; }))
        dock.window = 0;
    if (dock.window && !settle(scene.x()))
        dock.window = 0;
    return dock;
}

bool isShown(const Scene& scene, XWindow window)
{
    return waitUntil([&] { return mapState(scene.x(), window) == MapState::Viewable; }) && settle(scene.x()) &&
           mapState(scene.x(), window) == MapState::Viewable;
}

bool isHidden(const Scene& scene, XWindow window)
{
    return settle(scene.x()) && mapState(scene.x(), window) == MapState::Unmapped;
}

// What someone other than the program does to hide a bar.
bool hideBehindOurBack(const Scene& scene, XWindow window)
{
    unmap(scene.x(), window);
    return isHidden(scene, window);
}

bool isManaged(const Scene& scene, XWindow window)
{
    const std::vector<XWindow> clients = clientList(scene.x());
    return std::ranges::find(clients, window) != clients.end();
}

Bars sorted(Bars bars)
{
    std::ranges::sort(bars);
    return bars;
}

// The bars a desktop had before the test's docks came (openbox keeps an
// unmapped dock of its own for dock apps) plus those docks.
Bars plus(const Bars& before, const Bars& docks)
{
    Bars all = before;
    all.insert(all.end(), docks.begin(), docks.end());
    return sorted(all);
}

std::unique_ptr<plat::Desktop> openDesktop(const Scene& scene)
{
    return plat::openX11Desktop(scene.server.displayName().toStdString());
}

}  // namespace

#define MAKE_SCENE(name, withOpenbox)                                                                                  \
    Scene name(withOpenbox);                                                                                           \
    QVERIFY2(name.error.isEmpty(), qPrintable(name.error))

#define START_DOCK(name, scene, arguments)                                                                             \
    Dock name = startDock(scene, arguments);                                                                           \
    QVERIFY2(name.window != 0, "the dock window did not come up")

class DesktopBarsTest : public QObject {
    Q_OBJECT

private:
    static void addWindowManagerRows()
    {
        QTest::addColumn<bool>("openbox");
        QTest::newRow("no window manager") << false;
        QTest::newRow("openbox") << true;
    }

private slots:
    void hideAndShow_data()
    {
        QTest::addColumn<bool>("openbox");
        QTest::addColumn<QStringList>("dockArguments");
        for (const bool openbox : {false, true}) {
            const char* wm = openbox ? "openbox: " : "no window manager: ";
            QTest::addRow("%stop", wm) << openbox << QStringList{QStringLiteral("top")};
            QTest::addRow("%sbottom", wm) << openbox << QStringList{QStringLiteral("bottom")};
            QTest::addRow("%soverride-redirect", wm)
                << openbox << QStringList{QStringLiteral("top"), QStringLiteral("override-redirect")};
        }
        // What a reparenting window manager makes of a bar, built by hand.
        QTest::newRow("no window manager: inside a frame")
            << false << QStringList{QStringLiteral("bottom"), QStringLiteral("in-frame")};
    }

    void hideAndShow()
    {
        QFETCH(bool, openbox);
        QFETCH(QStringList, dockArguments);
        MAKE_SCENE(scene, openbox);
        const std::unique_ptr<plat::Desktop> desktop = openDesktop(scene);
        QVERIFY(desktop);
        const Bars before = desktop->findBars();
        START_DOCK(dock, scene, dockArguments);
        const bool managed = isManaged(scene, dock.window);
        const XWindow focus = makeFocusedWindow(scene.x());
        QVERIFY2(focus != 0, "the test's own window did not get the focus");

        const Bars bars = desktop->findBars();
        QCOMPARE(sorted(bars), plus(before, {dock.window}));

        desktop->hideBars(bars);
        QVERIFY(isHidden(scene, dock.window));
        QVERIFY2(!isManaged(scene, dock.window), "the window manager still holds the hidden bar");
        QCOMPARE(focusedWindow(scene.x()), focus);

        const Bars stillThere = desktop->findBars();
        QCOMPARE(sorted(stillThere), plus(before, {dock.window}));
        desktop->showBarsNoActivate(stillThere);
        QVERIFY(isShown(scene, dock.window));
        QCOMPARE(focusedWindow(scene.x()), focus);
        QCOMPARE(isManaged(scene, dock.window), managed);
    }

    void barsHiddenByOthersStayHidden_data() { addWindowManagerRows(); }

    void barsHiddenByOthersStayHidden()
    {
        QFETCH(bool, openbox);
        MAKE_SCENE(scene, openbox);
        const std::unique_ptr<plat::Desktop> desktop = openDesktop(scene);
        QVERIFY(desktop);
        const Bars before = desktop->findBars();
        START_DOCK(top, scene, QStringList{QStringLiteral("top")});
        START_DOCK(bottom, scene, QStringList{QStringLiteral("bottom")});
        QVERIFY(hideBehindOurBack(scene, bottom.window));

        const Bars bars = desktop->findBars();
        QCOMPARE(sorted(bars), plus(before, {top.window, bottom.window}));
        desktop->hideBars(bars);
        QVERIFY(isHidden(scene, top.window));

        desktop->showBarsNoActivate(desktop->findBars());
        QVERIFY(isShown(scene, top.window));
        QVERIFY(isHidden(scene, bottom.window));
    }

    // Once shown, a bar is no longer ours: hidden later by someone else, it
    // stays hidden through another show.
    void showingForgetsTheBar_data() { addWindowManagerRows(); }

    void showingForgetsTheBar()
    {
        QFETCH(bool, openbox);
        MAKE_SCENE(scene, openbox);
        START_DOCK(dock, scene, QStringList{QStringLiteral("top")});
        const std::unique_ptr<plat::Desktop> desktop = openDesktop(scene);
        QVERIFY(desktop);

        desktop->hideBars(desktop->findBars());
        QVERIFY(isHidden(scene, dock.window));
        desktop->showBarsNoActivate(desktop->findBars());
        QVERIFY(isShown(scene, dock.window));

        QVERIFY(hideBehindOurBack(scene, dock.window));
        desktop->showBarsNoActivate(desktop->findBars());
        QVERIFY(isHidden(scene, dock.window));
    }

    // A run killed before its shutdown leaves the bars hidden; the next run
    // hides nothing new at its start and brings them back at its shutdown.
    void laterRunBringsBackBarsOfAKilledRun_data() { addWindowManagerRows(); }

    void laterRunBringsBackBarsOfAKilledRun()
    {
        QFETCH(bool, openbox);
        MAKE_SCENE(scene, openbox);
        START_DOCK(dock, scene, QStringList{QStringLiteral("bottom")});
        {
            const std::unique_ptr<plat::Desktop> killedRun = openDesktop(scene);
            QVERIFY(killedRun);
            killedRun->hideBars(killedRun->findBars());
        }
        QVERIFY(isHidden(scene, dock.window));

        const std::unique_ptr<plat::Desktop> nextRun = openDesktop(scene);
        QVERIFY(nextRun);
        nextRun->hideBars(nextRun->findBars());
        QVERIFY(isHidden(scene, dock.window));
        nextRun->showBarsNoActivate(nextRun->findBars());
        QVERIFY(isShown(scene, dock.window));
    }

    // A bar can vanish between the lookup and its use (its panel quit); the
    // others are still handled and the program goes on.
    void vanishedWindowsAreSkipped_data() { addWindowManagerRows(); }

    void vanishedWindowsAreSkipped()
    {
        QFETCH(bool, openbox);
        MAKE_SCENE(scene, openbox);
        const std::unique_ptr<plat::Desktop> desktop = openDesktop(scene);
        QVERIFY(desktop);
        const Bars before = desktop->findBars();
        START_DOCK(gone, scene, QStringList{QStringLiteral("top")});
        START_DOCK(kept, scene, QStringList{QStringLiteral("bottom")});
        QCOMPARE(sorted(desktop->findBars()), plus(before, {gone.window, kept.window}));

        gone.process.stop();
        QVERIFY(waitUntil([&] { return !mapState(scene.x(), gone.window).has_value(); }));
        const plat::BarWindow neverExisted = 0x7ffffff0;
        const Bars bars{gone.window, neverExisted, kept.window};

        desktop->hideBars(bars);
        QVERIFY(isHidden(scene, kept.window));
        desktop->showBarsNoActivate(bars);
        QVERIFY(isShown(scene, kept.window));
        QCOMPARE(sorted(desktop->findBars()), plus(before, {kept.window}));
    }

    void noServerGivesNoDesktop()
    {
        const QByteArray saved = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        const bool noneWithoutDisplay = plat::openX11Desktop() == nullptr;
        if (!saved.isNull())
            qputenv("DISPLAY", saved);
        QVERIFY(noneWithoutDisplay);
        QVERIFY(plat::openX11Desktop("/nonexistent/zvonkushka:0") == nullptr);
    }
};

int main(int argc, char** argv)
{
    DesktopBarsTest test;
    return runWithXvfb(test, argc, argv);
}

#include "desktop_bars_test.moc"
