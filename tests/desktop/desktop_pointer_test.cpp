// The pointer on a real X server: read in screen pixels and moved relative
// to where it is, through XTest and, on a server without XTest, by warping.
// Xvfb applies no acceleration to XTest motion (measured: even with
// `xset m 10 1` a move of 300 pixels lands 300 pixels away), so the
// landing points are exact.

#include "tests/desktop/xprobe.h"
#include "tests/desktop/xsession.h"
#include "tests/desktop/xtestmain.h"

#include "platform/desktop/desktop.h"

#include <QPoint>
#include <QTest>

#include <optional>

using namespace desktoptest;

namespace {

QPoint toPoint(plat::PointerPos pos)
{
    return {pos.x, pos.y};
}

// One server with XTest and one without, each with a connection of the test's own.
struct Server {
    explicit Server(const QStringList& arguments) : xvfb(arguments), display(connect(xvfb.displayName())) {}
    XvfbServer xvfb;
    DisplayPtr display;
};

}  // namespace

class DesktopPointerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        withXTest_.emplace(QStringList{});
        withoutXTest_.emplace(QStringList{QStringLiteral("-extension"), QStringLiteral("XTEST")});
        for (const Server* server : {&*withXTest_, &*withoutXTest_}) {
            QVERIFY2(server->xvfb.error().isEmpty(), qPrintable(server->xvfb.error()));
            QVERIFY(server->display);
        }
        QVERIFY(hasExtension(withXTest_->display.get(), "XTEST"));
        QVERIFY2(!hasExtension(withoutXTest_->display.get(), "XTEST"), "the server was to run without XTest");
    }

    void cleanupTestCase()
    {
        withoutXTest_.reset();
        withXTest_.reset();
    }

    void relativeMove_data()
    {
        QTest::addColumn<bool>("xtest");
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QPoint>("landing");
        for (const bool xtest : {true, false}) {
            const char* how = xtest ? "xtest: " : "warp: ";
            QTest::addRow("%sleft and down", how) << xtest << QPoint(100, 200) << QPoint(-50, 30) << QPoint(50, 230);
            QTest::addRow("%sfar right and up", how)
                << xtest << QPoint(500, 400) << QPoint(300, -200) << QPoint(800, 200);
            QTest::addRow("%sone pixel", how) << xtest << QPoint(639, 479) << QPoint(1, 0) << QPoint(640, 479);
            QTest::addRow("%sno move", how) << xtest << QPoint(100, 200) << QPoint(0, 0) << QPoint(100, 200);
            QTest::addRow("%spast the top-left corner", how)
                << xtest << QPoint(10, 20) << QPoint(-50, -60) << QPoint(0, 0);
            QTest::addRow("%spast the bottom-right corner", how)
                << xtest << QPoint(1000, 760) << QPoint(100, 100) << QPoint(1023, 767);
        }
    }

    void relativeMove()
    {
        QFETCH(bool, xtest);
        QFETCH(QPoint, start);
        QFETCH(QPoint, delta);
        QFETCH(QPoint, landing);
        const Server& server = xtest ? *withXTest_ : *withoutXTest_;
        XDisplay* display = server.display.get();
        if (xtest) {
            QVERIFY(runTool(server.xvfb.displayName(), QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(start.x()), QString::number(start.y())}));
        } else {
            warpPointer(display, start);
        }
        QCOMPARE(pointerPosition(display), start);

        const std::unique_ptr<plat::Desktop> desktop = plat::openX11Desktop(server.xvfb.displayName().toStdString());
        QVERIFY(desktop);
        QCOMPARE(toPoint(desktop->pointerPos()), start);
        desktop->movePointerRelative(delta.x(), delta.y());
        QCOMPARE(pointerPosition(display), landing);
        QCOMPARE(toPoint(desktop->pointerPos()), landing);
        // The two readings asked at once give the same as one by one.
        const auto [first, second] = desktop->pointerReadings();
        QCOMPARE(toPoint(first), landing);
        QCOMPARE(toPoint(second), landing);
    }

    // The guard skips its readings while the desktop tells of no motion:
    // a device's motion (XTest's, as a mouse's) is told, once; a warp by
    // another client is not, and is left to the guard's reading twice a
    // second.
    void motionTold()
    {
        const Server& server = *withXTest_;
        XDisplay* display = server.display.get();
        warpPointer(display, QPoint(100, 100));
        const std::unique_ptr<plat::Desktop> desktop = plat::openX11Desktop(server.xvfb.displayName().toStdString());
        QVERIFY(desktop);
        QVERIFY2(desktop->pointerMayHaveMoved(), "the first call cannot know and must say yes");
        QTest::qWait(200);
        QVERIFY(!desktop->pointerMayHaveMoved());

        // Relative motion through XTest, as another client fakes a mouse.
        QVERIFY(runTool(server.xvfb.displayName(), QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove_relative"), QStringLiteral("--"), QStringLiteral("1400"),
                         QStringLiteral("200")}));
        QVERIFY(waitUntil([&] { return desktop->pointerMayHaveMoved(); }));
        QCOMPARE(toPoint(desktop->pointerPos()), QPoint(1023, 300));
        QVERIFY(!desktop->pointerMayHaveMoved());

        // The guard's own move is motion too: the next step reads again.
        desktop->movePointerRelative(-200, 0);
        QVERIFY(waitUntil([&] { return desktop->pointerMayHaveMoved(); }));
        QVERIFY(!desktop->pointerMayHaveMoved());

        // Warps, the test's own and xdotool's absolute move.
        warpPointer(display, QPoint(700, 500));
        QCOMPARE(pointerPosition(display), QPoint(700, 500));
        QTest::qWait(200);
        QVERIFY(!desktop->pointerMayHaveMoved());
        QCOMPARE(toPoint(desktop->pointerPos()), QPoint(700, 500));
        QVERIFY(runTool(server.xvfb.displayName(), QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("30")}));
        QCOMPARE(pointerPosition(display), QPoint(20, 30));
        QTest::qWait(200);
        QVERIFY(!desktop->pointerMayHaveMoved());
    }

private:
    std::optional<Server> withXTest_;
    std::optional<Server> withoutXTest_;
};

int main(int argc, char** argv)
{
    DesktopPointerTest test;
    return runWithXvfb(test, argc, argv);
}

#include "desktop_pointer_test.moc"
