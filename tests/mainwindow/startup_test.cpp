/*
 * Drives the main window through start-up, a change of screen size and closing, and reads the
 * results from the fixture's recorded dialogs, MIDI port and keyboard state. A test first prepares
 * its files and fakes, then calls create(), which runs the start-up, so anything the start-up
 * should meet has to be in place before that call. The control positions serve as evidence of how
 * far the start-up came: the stored places mean it stopped early, the computed ones that it
 * reached the placing. The last tests check two free text functions without a window.
 */
#include "tests/mainwindow/formfixture.h"
#include "mainwindow/backgroundpicture.h"
#include "mainwindow/speedbutton.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QTest>

namespace {

// The bytes are complete on disk when this returns, because the QFile is closed as it goes out of
// scope. QVERIFY returns only from the function it stands in, so a failed open marks the test as
// failed but the caller still goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A BMP header that claims a picture far too large to hold in memory.
QByteArray bmpHeader(quint32 width, quint32 height)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header, with no pixel data after
    // them. Fields not set below stay zero, which for the compression field means plain
    // uncompressed rows.
    QByteArray b(54, '\0');
    // BMP numbers are stored low byte first, whatever the host's byte order: 9000 is 0x2328 and
    // becomes 28 23 00 00.
    auto put32 = [&b](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    // The file size and the offset of the pixels are both 54, so the pixels would begin exactly
    // where the file ends.
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    // One plane and 24 bits per pixel are 16-bit fields; writing the low byte is enough, as the
    // high byte is already zero.
    b[26] = 1;
    b[28] = 24;
    return b;
}

}  // namespace

// Each test that needs a window builds its own fixture on the stack, so no files, messages or
// handles pass from one test to the next.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void cleanStartOpensTheOutputQuietly()
    {
        FormFixture f;
        TForm1& form = f.create();
        QVERIFY(f.dialogs.messages.isEmpty());
        QVERIFY(f.dialogs.errors.isEmpty());
        // Exactly one open: a second attempt during the same start would fail here even if it
        // succeeded.
        QCOMPARE(f.port.opens, 1);
        QVERIFY(f.keyboard.MidiOut != 0);
        QVERIFY(form.Timer1->isActive());
        QCOMPARE(form.Timer1->interval(), 50);
        QCOMPARE(form.windowTitle(), QString::fromUtf8("Звонкуша"));
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    }

    void placementForTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("close");
        QTest::addColumn<int>("help");
        QTest::addColumn<int>("title");
        QTest::addColumn<QPoint>("panel");
        // The columns are width - 18, width - 34 and width - 124, and the panel stands at (width /
        // 2 - 350, height / 2 - 172). For 1024 x 768 that gives 1006, 990, 900 and (162, 212).
        QTest::newRow("1024x768") << QSize(1024, 768) << 1006 << 990 << 900 << QPoint(162, 212);
        QTest::newRow("1280x1024") << QSize(1280, 1024) << 1262 << 1246 << 1156 << QPoint(290, 340);
        // Halves are rounded down: 1025 / 2 is 512 and 769 / 2 is 384, so the panel stands where
        // it does on 1024 x 768 while the buttons move one pixel right.
        QTest::newRow("odd 1025x769") << QSize(1025, 769) << 1007 << 991 << 901 << QPoint(162, 212);
    }
    void placementForTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(int, close);
        QFETCH(int, help);
        QFETCH(int, title);
        QFETCH(QPoint, panel);
        FormFixture f(screen);
        TForm1& form = f.create();
        QCOMPARE(form.control("Button1")->pos(), QPoint(close, 2));
        QCOMPARE(form.control("Button2")->pos(), QPoint(help, 2));
        QCOMPARE(form.control("Label1")->pos(), QPoint(title, 2));
        QCOMPARE(form.control("Panel4")->pos(), panel);
        // The help button's last column is the close button's first.
        QCOMPARE(form.control("Button2")->geometry().right(), form.control("Button1")->x());
        // The same for every row, as this panel's place does not depend on the screen.
        QCOMPARE(form.control("Panel5")->pos(), QPoint(96, 48));
    }

    // A screen that changes size while the piano runs: the window covers
    // the new screen, and the controls stand where a start on it puts them.
    void screenChangePlacesAgain_data()
    {
        QTest::addColumn<QSize>("start");
        QTest::addColumn<QList<QRect>>("changes");
        QTest::newRow("larger") << QSize(1024, 768) << QList<QRect>{QRect(0, 0, 1280, 1024)};
        QTest::newRow("smaller") << QSize(1280, 1024) << QList<QRect>{QRect(0, 0, 800, 600)};
        QTest::newRow("there and back") << QSize(1024, 768)
                                        << QList<QRect>{QRect(0, 0, 1920, 1080), QRect(0, 0, 1024, 768)};
        QTest::newRow("odd, moved") << QSize(1024, 768) << QList<QRect>{QRect(0, 0, 1025, 769), QRect(0, 0, 1366, 768)};
    }
    void screenChangePlacesAgain()
    {
        QFETCH(QSize, start);
        QFETCH(QList<QRect>, changes);
        // Each pass checks one more step of the list on a new window. For "there and back" the
        // first pass stops at 1920 x 1080, and the second goes through both sizes and must match a
        // start on 1024 x 768. The inner loop stops at the first equal rectangle, so a row must
        // not list the same one twice.
        for (const QRect& screen : changes) {
            // The same window started on the new screen, to compare with.
            FormFixture fresh(screen.size());
            const TForm1& started = fresh.create();
            FormFixture f(start);
            TForm1& form = f.create();
            for (const QRect& step : changes) {
                form.ScreenChanged(step);
                if (step == screen)
                    break;
            }
            QCOMPARE(form.geometry(), screen);
            for (const char* name : {"Button1", "Button2", "Label1", "Panel4", "Panel5", "Panel3", "SpeedButton8"})
                QCOMPARE(form.control(name)->geometry(), started.control(name)->geometry());
            QVERIFY(f.dialogs.messages.isEmpty() && f.dialogs.errors.isEmpty());
        }
        // And in figures, for the first change.
        FormFixture f(start);
        TForm1& form = f.create();
        const QRect first = changes.first();
        form.ScreenChanged(first);
        // The comparison above would also pass if both windows were wrong in the same way; these
        // figures rule that out. For 800 x 600 they are x = 782, 766 and 676, and the panel at
        // (50, 128).
        QCOMPARE(form.control("Button1")->pos(), QPoint(first.width() - 18, 2));
        QCOMPARE(form.control("Button2")->pos(), QPoint(first.width() - 34, 2));
        QCOMPARE(form.control("Label1")->pos(), QPoint(first.width() - 124, 2));
        QCOMPARE(form.control("Panel4")->pos(), QPoint(first.width() / 2 - 350, first.height() / 2 - 172));
    }

    // A start-up that failed before placing the controls left them at their
    // stored places; a new screen size does not place them either.
    void screenChangeAfterAFailedStartKeepsTheStoredPlaces()
    {
        FormFixture f;
        // The missing file has to be removed before create(), which is where the start-up looks
        // for it and reports the one error.
        f.removeFile("instr.ini");
        TForm1& form = f.create();
        QCOMPARE(f.dialogs.errors.size(), 1);
        form.ScreenChanged(QRect(0, 0, 1280, 1024));
        QCOMPARE(form.geometry(), QRect(0, 0, 1280, 1024));
        QCOMPARE(form.control("Panel4")->pos(), QPoint(0, 24));
        QCOMPARE(form.control("Button1")->pos(), QPoint(680, 2));
    }

    // The desktop's screen saver and lock are held off from the window's
    // creation to its close, also when the start-up stops half-way.
    void screenSaverHeldOffWhileTheWindowRuns_data()
    {
        QTest::addColumn<bool>("instrumentFile");
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("clean start, closed by Х") << true << true;
        QTest::newRow("clean start, closed by the system") << true << false;
        QTest::newRow("start-up stopped by a missing file") << false << true;
    }
    void screenSaverHeldOffWhileTheWindowRuns()
    {
        QFETCH(bool, instrumentFile);
        QFETCH(bool, closeButton);
        // Declared before the fixture, so it is destroyed after it and the pointer handed over
        // stays valid for as long as the window may call it. One list for both calls keeps their
        // order as well as their number.
        struct FakeScreenSaver final : plat::ScreenSaver {
            QStringList calls;
            void inhibit() override { calls << "inhibit"; }
            void release() override { calls << "release"; }
        } saver;
        FormFixture f;
        f.screenSaver = &saver;
        if (!instrumentFile)
            f.removeFile("instr.ini");
        TForm1& form = f.create();
        QCOMPARE(f.dialogs.errors.size(), instrumentFile ? 0 : 1);
        // Already held off before the window is shown, and the check after show() proves that
        // showing does not ask a second time.
        QCOMPARE(saver.calls, QStringList{"inhibit"});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(saver.calls, QStringList{"inhibit"});
        if (closeButton)
            QTest::mouseClick(form.control("Button1"), Qt::LeftButton);
        else
            form.close();
        QVERIFY(!form.isVisible());
        // Comparing the whole list demands exactly one release, whichever way the window was
        // closed.
        QCOMPARE(saver.calls, (QStringList{"inhibit", "release"}));
    }

    void failedOpenShowsOneMessageAndGoesOn()
    {
        FormFixture f(QSize(1024, 768), plat::MM_NO_SOUNDFONT);
        TForm1& form = f.create();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages.first(), QString::fromStdString(MidiErrorText(plat::MM_NO_SOUNDFONT)));
        QVERIFY(f.dialogs.errors.isEmpty());
        // The later steps still ran.
        QCOMPARE(form.control("Panel4")->pos(), QPoint(162, 212));
        // Forgets whatever was sent during the start, so the check below sees only what NoteOn
        // does: without an open output it sends nothing.
        f.port.sent.clear();
        form.NoteOn(53);
        QVERIFY(f.port.sent.empty());
    }

    void withoutBackgroundTheWindowIsPlain()
    {
        FormFixture f;
        TForm1& form = f.create();
        // A small window is enough, as only a corner of it is grabbed.
        form.resize(64, 64);
        QImage shot = form.grab(QRect(0, 0, 8, 8)).toImage();
        QCOMPARE(QColor(shot.pixel(3, 3)), QColor(192, 192, 192));
        QVERIFY(form.control<QLabel>("Image1")->pixmap().isNull());
    }

    void backgroundIsTiledFromTheCorner()
    {
        FormFixture f;
        QImage tile(10, 10, QImage::Format_RGB32);
        tile.fill(QColor(10, 200, 30));
        // One odd pixel marks the tile's origin. It must show again at (30, 10), three tiles right
        // and one down, while (5, 5) has the fill colour; a stretched or centred picture would not
        // give all three.
        tile.setPixel(0, 0, qRgb(250, 0, 0));
        QVERIFY(tile.save(f.path("fon.bmp"), "BMP"));
        TForm1& form = f.create();
        QVERIFY(f.dialogs.errors.isEmpty());
        form.resize(64, 64);
        const QImage shot = form.grab(QRect(0, 0, 40, 40)).toImage();
        QCOMPARE(QColor(shot.pixel(0, 0)), QColor(250, 0, 0));
        QCOMPARE(QColor(shot.pixel(30, 10)), QColor(250, 0, 0));
        QCOMPARE(QColor(shot.pixel(5, 5)), QColor(10, 200, 30));
        const QPixmap shown = form.control<QLabel>("Image1")->pixmap();
        QCOMPARE(shown.size(), QSize(10, 10));  // the picture is smaller than 25 x 25
    }

    // The largest picture allowed, as a 4K screen needs it, loads.
    void backgroundAtTheLimitLoads()
    {
        FormFixture f;
        QImage picture(3840, 2400, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 30));
        // 3840 x 2400 is 9,216,000 pixels. This ties the test to the constant: if the limit is
        // changed, it fails here, and the header rows of the next test need new sizes too.
        QCOMPARE(qint64(picture.width()) * picture.height(), kMaxBackgroundPixels);
        QVERIFY(picture.save(f.path("fon.bmp"), "BMP"));
        TForm1& form = f.create();
        QVERIFY2(f.dialogs.errors.isEmpty(), qPrintable(f.dialogs.errors.join(' ')));
        // The small label shows at most 25 x 25 pixels, however large the background is.
        QCOMPARE(form.control<QLabel>("Image1")->pixmap().size(), QSize(25, 25));
        QCOMPARE(f.port.opens, 1);
    }

    void unreadableBackgroundEndsStartUp_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("garbage") << QByteArray("this is not a picture at all") << QString("cannot be read");
        QTest::newRow("empty") << QByteArray() << QString("cannot be read");
        QTest::newRow("header claims 9000 x 9000") << bmpHeader(9000, 9000) << QString("too large");
        // 3841 x 2400 is 9,218,400 pixels, 2,400 over the limit; the next row sits exactly on it,
        // passes the size check and fails only when the absent pixels are decoded.
        QTest::newRow("header claims one column past the limit") << bmpHeader(3841, 2400) << QString("too large");
        QTest::newRow("header at the limit, no pixels") << bmpHeader(3840, 2400) << QString("cannot be read");
        // 200000 x 200000 is 40,000,000,000, more than 32 bits can hold. The expected answer is
        // the reading error, not the size one.
        QTest::newRow("header claims 200000 x 200000") << bmpHeader(200000, 200000) << QString("cannot be read");
        // Stored top-down (negative height), which the size query does not
        // report: 4,653,058 x 2 pixels, past the limit once decoded.
        QTest::newRow("top-down, too wide")
            << QByteArray::fromHex("424d4600000000000000360000002800000002004700feffffff010020000000000010000000130b0000"
                                   "130b0000000000000000000001024d4600000000000000360000002800000002000000feffffff0100"
                                   "20000000000010000000130b0000130b00000000000000000000010203ff010203ff010203ff010203"
                                   "ff010203ff010203ff010203ff")
            << QString("too large");
    }
    void unreadableBackgroundEndsStartUp()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mentions);
        FormFixture f;
        writeFile(f.path("fon.bmp"), bytes);
        TForm1& form = f.create();
        QCOMPARE(f.dialogs.errors.size(), 1);
        const QString error = f.dialogs.errors.first();
        // The message has to name both the file and the reason, so that the two kinds of failure
        // can be told apart.
        QVERIFY2(error.contains("fon.bmp") && error.contains(mentions), qPrintable(error));
        QVERIFY(error.endsWith('.'));
        // The steps after the background did not run.
        QCOMPARE(f.port.opens, 0);
        QCOMPARE(f.keyboard.MidiOut, MidiHandle(0));
        QCOMPARE(form.control("Panel4")->pos(), QPoint(0, 24));
        QCOMPARE(form.control("Button1")->pos(), QPoint(680, 2));
    }

    void closingReleasesTheOutput()
    {
        FormFixture f;
        TForm1& form = f.create();
        // The handle is counted before and after, so the zero at the end shows a release and not
        // an output that was never opened.
        QCOMPARE(f.system.openHandles(), std::size_t(1));
        form.show();
        form.close();
        QCOMPARE(f.system.openHandles(), std::size_t(0));
    }

    void closeButtonClosesTheWindow()
    {
        FormFixture f;
        TForm1& form = f.create();
        form.show();
        // The click needs a window that is really on screen, unlike the test above, which calls
        // close() directly.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.control("Button1"), Qt::LeftButton);
        QVERIFY(!form.isVisible());
        QCOMPARE(f.system.openHandles(), std::size_t(0));
    }

    void errorMessagesEndWithAFullStop_data()
    {
        // A stop is added only when the last character sorts after '.', which is code 46. So ')'
        // (41) and '-' (45) get none, '5' (53) and letters do, and an empty message stays empty.
        // Only the last character counts: the row with quotes ends in a letter.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Cannot open file a" << "Cannot open file a.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("quote") << "'x' is not a valid integer value" << "'x' is not a valid integer value.";
        QTest::newRow("closing paren sorts before") << "oops (a)" << "oops (a)";
        QTest::newRow("dash sorts before") << "a-" << "a-";
        QTest::newRow("digit sorts after") << "line 5" << "line 5.";
        QTest::newRow("empty") << "" << "";
    }
    void errorMessagesEndWithAFullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(withFullStop(message), shown);
    }

    void applicationTitle_data()
    {
        // The directory goes, and so does everything from the first dot, not the last:
        // "Zvon.test.bin" gives "Zvon". Capitals after the first letter become small, but a small
        // first letter is kept.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/zvonkushka" << "zvonkushka";
        QTest::newRow("upper") << "/opt/PIANO.EXE" << "Piano";
        QTest::newRow("two dots") << "./Zvon.test.bin" << "Zvon";
        QTest::newRow("one letter") << "x" << "x";
    }
    void applicationTitle()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        // The leading :: is needed because this slot has the same name as the function and would
        // hide it.
        QCOMPARE(::applicationTitle(path), title);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
