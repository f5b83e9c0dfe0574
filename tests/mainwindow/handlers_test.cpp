// Songs, the stop command, instruments, the help panel and the kiosk guard,
// seen through what the window sends to the MIDI output and shows.
#include "tests/mainwindow/formfixture.h"
#include "mainwindow/textfiles/helptext.h"
#include "mainwindow/speedbutton.h"
#include "tests/support/keyboardreset.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

namespace {

constexpr std::uint32_t program(int p) { return 0xCFu | (std::uint32_t(p & 0xFF) << 8); }

// What the keyboard sends when it takes the output back and then chooses
// `p`: its channel put back to the defaults first, then the program.
std::vector<std::uint32_t> takeBackWith(int p)
{
    std::vector<std::uint32_t> messages = keyboardChannelReset();
    messages.push_back(program(p));
    return messages;
}

SpeedButton* button(TForm1& form, int number)
{
    return form.control<SpeedButton>(QStringLiteral("SpeedButton%1").arg(number));
}

QList<int> instrumentTags(TForm1& form)
{
    QList<int> tags;
    for (int i = 44; i <= 55; ++i)
        tags << button(form, i)->tag();
    return tags;
}

// A pointer that records every movement; the window's timer reads it.
class FakeDesktop : public plat::Desktop {
public:
    std::vector<plat::BarWindow> findBars() override
    {
        ++finds;
        return bars;
    }
    void hideBars(const std::vector<plat::BarWindow>& b) override { hidden.push_back(b); }
    void showBarsNoActivate(const std::vector<plat::BarWindow>& b) override { shown.push_back(b); }
    bool pointerMayHaveMoved() override { return moving; }
    plat::PointerPos pointerPos() override
    {
        ++reads;
        const plat::PointerPos p = readings.empty() ? pos : readings.front();
        if (!readings.empty())
            readings.erase(readings.begin());
        return p;
    }
    void movePointerRelative(int dx, int dy) override { moves.emplace_back(dx, dy); }

    std::vector<plat::BarWindow> bars{101, 202};
    int finds = 0;
    std::vector<std::vector<plat::BarWindow>> hidden, shown;
    plat::PointerPos pos;
    std::vector<plat::PointerPos> readings;  // taken first, one per reading
    bool moving = true;  // what pointerMayHaveMoved tells
    int reads = 0;
    std::vector<std::pair<int, int>> moves;
};

}  // namespace

class HandlersTest : public QObject {
    Q_OBJECT
private slots:
    // ---- songs and the stop command ----

    void stopButtonIsDownAtStart()
    {
        FormFixture f;
        TForm1& form = f.create();
        QVERIFY(button(form, 7)->isDown());
        for (int i = 1; i <= 6; ++i)
            QVERIFY(!button(form, i)->isDown());
        QVERIFY(button(form, 44)->isDown());
        QCOMPARE(form.CurrentSong, std::string());
    }

    void songButtonHandsTheOutputToTheSong()
    {
        FormFixture f;
        TForm1& form = f.create();
        QCOMPARE(f.system.openHandles(), std::size_t(1));
        QTest::mouseClick(button(form, 3), Qt::LeftButton);
        QVERIFY(button(form, 3)->isDown());
        QVERIFY(!button(form, 7)->isDown());
        QCOMPARE(form.CurrentSong, std::string("3.mid"));
        QCOMPARE(f.system.openHandles(), std::size_t(0));
        // The keys are silent while the song holds the output.
        f.port.sent.clear();
        QTest::mousePress(button(form, 15), Qt::LeftButton);
        QTest::mouseRelease(button(form, 15), Qt::LeftButton);
        QVERIFY(f.port.sent.empty());
        // Clicking the down song again keeps it down and restarts it.
        QTest::mouseClick(button(form, 3), Qt::LeftButton);
        QVERIFY(button(form, 3)->isDown());
        QCOMPARE(form.CurrentSong, std::string("3.mid"));
    }

    // What reaches the song player, in order: the song asked for last is
    // stopped by name before the next starts, and by the stop button.
    void songCommandsInOrder()
    {
        FormFixture f;
        TForm1& form = f.create();
        QTest::mouseClick(button(form, 2), Qt::LeftButton);
        QTest::mouseClick(button(form, 6), Qt::LeftButton);
        QTest::mouseClick(button(form, 7), Qt::LeftButton);
        QTest::mouseClick(button(form, 45), Qt::LeftButton);
        const std::vector<std::string> expected{"stop ",       "play 2.mid", "stop 2.mid", "play 6.mid",
                                                "stop 6.mid",  "stop 6.mid"};
        QCOMPARE(f.songs.commands, expected);
    }

    void stopCommandTakesTheOutputBackWithProgramZero()
    {
        FormFixture f;
        TForm1& form = f.create();
        QTest::mouseClick(button(form, 5), Qt::LeftButton);   // instrument 2
        QTest::mouseClick(button(form, 2), Qt::LeftButton);   // song 2
        const int opens = f.port.opens;
        f.port.sent.clear();
        QTest::mouseClick(button(form, 7), Qt::LeftButton);
        QVERIFY(button(form, 7)->isDown());
        QVERIFY(!button(form, 2)->isDown());
        QCOMPARE(f.port.opens, opens + 1);
        QCOMPARE(f.system.openHandles(), std::size_t(1));
        QCOMPARE(f.port.sent, takeBackWith(0));
        // The stop command leaves the song's name.
        QCOMPARE(form.CurrentSong, std::string("2.mid"));
        // Clicking the stop button again runs it all again.
        f.port.sent.clear();
        QTest::mouseClick(button(form, 7), Qt::LeftButton);
        QCOMPARE(f.port.opens, opens + 2);
        QCOMPARE(f.port.sent, takeBackWith(0));
        QCOMPARE(f.system.openHandles(), std::size_t(1));
    }

    void stopWithoutOutputShowsTheMessageAndStillSendsProgram()
    {
        FormFixture f(QSize(1024, 768), plat::MM_NO_AUDIO);
        TForm1& form = f.create();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QTest::mouseClick(button(form, 7), Qt::LeftButton);
        QCOMPARE(f.dialogs.messages.size(), 2);
        // An instrument shows it twice: once from the stop command, once reopening.
        QTest::mouseClick(button(form, 46), Qt::LeftButton);
        QCOMPARE(f.dialogs.messages.size(), 4);
        QVERIFY(f.port.sent.empty());
    }

    void closingStopsTheSongAndReleasesTheOutput()
    {
        FormFixture f;
        TForm1& form = f.create();
        form.show();
        QTest::mouseClick(button(form, 1), Qt::LeftButton);
        f.port.sent.clear();
        form.close();
        QCOMPARE(f.system.openHandles(), std::size_t(0));
        // The stop command reopened and sent program 0 before the release.
        QCOMPARE(f.port.sent, takeBackWith(0));
    }

    // ---- instruments ----

    void instrumentClickOrder()
    {
        FormFixture f;
        TForm1& form = f.create();
        QTest::mouseClick(button(form, 4), Qt::LeftButton);  // a song plays
        const int opens = f.port.opens;
        f.port.sent.clear();
        QTest::mouseClick(button(form, 48), Qt::LeftButton);  // instrument 5: program 73
        std::vector<std::uint32_t> expected = takeBackWith(0);
        const std::vector<std::uint32_t> instrument = takeBackWith(73);
        expected.insert(expected.end(), instrument.begin(), instrument.end());
        QCOMPARE(f.port.sent, expected);
        QCOMPARE(f.port.opens, opens + 2);
        QCOMPARE(f.system.openHandles(), std::size_t(1));
        QVERIFY(button(form, 7)->isDown());
        QVERIFY(!button(form, 4)->isDown());
        QVERIFY(button(form, 48)->isDown());
        QVERIFY(!button(form, 44)->isDown());
        // The down instrument clicked again sends its program again.
        f.port.sent.clear();
        QTest::mouseClick(button(form, 48), Qt::LeftButton);
        QCOMPARE(f.port.sent, expected);
        QVERIFY(button(form, 48)->isDown());
    }

    void instrumentTable_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<int>>("tags");
        QTest::addColumn<QString>("error");
        const QList<int> stored{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        QTest::newRow("three lines") << QByteArray("0\r\n24\r\n40\r\n")
                                     << QList<int>{0, 24, 40, 0, 0, 0, 0, 0, 0, 0, 0, 0} << QString();
        QTest::newRow("fifteen lines")
            << QByteArray("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n")
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << QString();
        QTest::newRow("mixed line ends") << QByteArray("5\r\n6\n7\r8\r\n$18")
                                         << QList<int>{5, 6, 7, 8, 24, 0, 0, 0, 0, 0, 0, 0} << QString();
        QTest::newRow("bad line in the middle")
            << QByteArray("10\n20\n12 \n40\n") << QList<int>{10, 20, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
            << QString("'12 ' is not a valid integer value.");
        QTest::newRow("empty line") << QByteArray("10\n\n30\n") << QList<int>{10, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
                                    << QString("'' is not a valid integer value.");
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << stored
                                << QString("'\\x89PNG' is not a valid integer value.");
    }
    void instrumentTable()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<int>, tags);
        QFETCH(QString, error);
        FormFixture f;
        f.writeFile("instr.ini", file);
        TForm1& form = f.create();
        QCOMPARE(instrumentTags(form), tags);
        if (error.isEmpty()) {
            QVERIFY(f.dialogs.errors.isEmpty());
            QCOMPARE(f.port.opens, 1);
        } else {
            QCOMPARE(f.dialogs.errors.size(), 1);
            if (!error.startsWith("'\\x89"))
                QCOMPARE(f.dialogs.errors.first(), error);
            else
                QVERIFY2(f.dialogs.errors.first().contains("is not a valid integer value"),
                         qPrintable(f.dialogs.errors.first()));
            // The start-up ended there: no output, stored places.
            QCOMPARE(f.port.opens, 0);
            QCOMPARE(form.control("Panel4")->pos(), QPoint(0, 24));
        }
    }

    void missingInstrumentTable()
    {
        FormFixture f;
        f.removeFile("instr.ini");
        TForm1& form = f.create();
        QCOMPARE(instrumentTags(form), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
        QCOMPARE(f.dialogs.errors.size(), 1);
        QCOMPARE(f.dialogs.errors.first(), QString("Cannot open file %1.").arg(f.path("instr.ini")));
        QVERIFY(f.dialogs.messages.isEmpty());
        // Keys are silent until the stop button opens the output.
        f.port.sent.clear();
        form.NoteOn(53);
        QVERIFY(f.port.sent.empty());
        QTest::mouseClick(button(form, 7), Qt::LeftButton);
        form.NoteOn(53);
        QCOMPARE(f.port.sent.back(), 0x005A359Fu);
    }

    // ---- help panel ----

    void helpPanelShowsAndHides()
    {
        FormFixture f;
        TForm1& form = f.create();
        QWidget* panel = form.control("Panel5");
        QVERIFY(!panel->isVisibleTo(&form));
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(form.control("Button2"), Qt::LeftButton);
            QVERIFY(panel->isVisibleTo(&form));
        }
        QCOMPARE(panel->pos(), QPoint(96, 48));
        // It lies above the main panel.
        const QObjectList& order = form.children();
        QVERIFY(order.indexOf(panel) > order.indexOf(form.control("Panel4")));
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(form.control("Button3"), Qt::LeftButton);
            QVERIFY(!panel->isVisibleTo(&form));
        }
    }

    void helpTextIsReadAtEveryActivation()
    {
        FormFixture f;
        f.writeFile("help.tx", "\xcf\xf0\xe8\xe2\xe5\xf2\r\nline two\r\n");  // "Привет" in Windows-1251
        TForm1& form = f.create();
        auto* memo = form.control<QPlainTextEdit>("Memo1");
        QCOMPARE(memo->toPlainText(), QString());
        form.FormActivate();
        QCOMPARE(memo->toPlainText(), QString::fromUtf8("Привет\nline two"));
        memo->setPlainText("typed by a child");
        form.FormActivate();
        QCOMPARE(memo->toPlainText(), QString::fromUtf8("Привет\nline two"));
    }

    void missingHelpFileAddsOneLinePerActivation()
    {
        FormFixture f;
        TForm1& form = f.create();
        auto* memo = form.control<QPlainTextEdit>("Memo1");
        const QString line = QString::fromUtf8("Файл помощи не найден.. (help.tx)");
        form.FormActivate();
        QCOMPARE(memo->toPlainText(), line);
        form.FormActivate();
        QCOMPARE(memo->toPlainText(), line + "\n" + line);
        // A failure keeps what was there.
        memo->setPlainText("kept");
        form.FormActivate();
        QCOMPARE(memo->toPlainText(), "kept\n" + line);
    }

    // The data files are read from the folder the window is given, by its
    // path, whatever the working directory holds: a folder removed and made
    // again there while the piano runs is read anew at the next activation.
    void dataFilesAreReadFromTheFolderByItsPath()
    {
        FormFixture f;
        f.writeFile("help.tx", "the working directory's help\r\n");
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath("data");
        const auto fill = [&folder](const QByteArray& help) {
            QFile table(folder + "/instr.ini"), text(folder + "/help.tx");
            return QDir().mkdir(folder) && table.open(QIODevice::WriteOnly)
                   && table.write(QByteArray("5\r\n").repeated(12)) == 36 && text.open(QIODevice::WriteOnly)
                   && text.write(help) == help.size();
        };
        QVERIFY(fill("first\r\n"));
        f.dataFolder = QFile::encodeName(folder).toStdString();
        TForm1& form = f.create();
        auto* memo = form.control<QPlainTextEdit>("Memo1");
        QCOMPARE(instrumentTags(form), QList<int>(12, 5));
        form.FormActivate();
        QCOMPARE(memo->toPlainText(), QString("first"));
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(fill("second\r\n"));
        form.FormActivate();
        QCOMPARE(memo->toPlainText(), QString("second"));
        QVERIFY(f.dialogs.errors.isEmpty());
    }

    void largeHelpFileLoadsWithoutBlocking()
    {
        FormFixture f;
        QByteArray big("\xcf\xf0\xe8\xe2\xe5\xf2\r\n");  // "Привет"
        while (big.size() < 3 * 1024 * 1024)
            big += "a line of a long help text for the piano\r\n";
        f.writeFile("help.tx", big);
        TForm1& form = f.create();
        auto* memo = form.control<QPlainTextEdit>("Memo1");
        form.FormActivate();
        form.FormActivate();  // the first load is outdated by the second
        QTRY_COMPARE_WITH_TIMEOUT(memo->document()->firstBlock().text(), QString::fromUtf8("Привет"), 60000);
        // More lines than the panel takes: the first ones and the note.
        QCOMPARE(memo->blockCount(), int(textfiles::kMaxHelpLines) + 1);
        QCOMPARE(memo->document()->lastBlock().text(), textfiles::helpCutNote(textfiles::HelpCut::TooManyLines));
        QCoreApplication::processEvents();
        QCOMPARE(memo->document()->firstBlock().text(), QString::fromUtf8("Привет"));
        // The next small file replaces it again.
        f.writeFile("help.tx", "short\r\n");
        form.FormActivate();
        QCOMPARE(memo->toPlainText(), QString("short"));
        QTest::qWait(50);
        QCOMPARE(memo->toPlainText(), QString("short"));
    }

    void unreadableHelpKeepsTheText()
    {
        FormFixture f;
        QDir(f.dir.path()).mkdir("help.tx");  // a folder where the file should be
        TForm1& form = f.create();
        form.FormActivate();
        QCOMPARE(form.control<QPlainTextEdit>("Memo1")->toPlainText(),
                 QString::fromUtf8("Файл помощи не найден.. (help.tx)"));
    }

    void messageDialogActivatesTheWindow()
    {
        FormFixture f(QSize(1024, 768), plat::MM_NO_AUDIO);
        TForm1& form = f.create();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* memo = form.control<QPlainTextEdit>("Memo1");
        const int before = memo->blockCount();
        QTest::mouseClick(button(form, 7), Qt::LeftButton);  // the message dialog again
        QCOMPARE(memo->blockCount(), before + 1);
        QCOMPARE(QApplication::focusWidget(), form.control("Button2"));
    }

    void focusMovesThroughThePushButtons()
    {
        FormFixture f;
        TForm1& form = f.create();
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.FormActivate();
        QCOMPARE(QApplication::focusWidget(), form.control("Button2"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.control("Button1"));
        QTest::mouseClick(form.control("Button2"), Qt::LeftButton);  // show the help panel
        form.control("Button2")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.control("Button3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.control("Memo1"));
        // Enter on a focused push button clicks it.
        form.control("Button3")->setFocus();
        QTest::keyClick(form.control("Button3"), Qt::Key_Return);
        QTRY_VERIFY(!form.control("Panel5")->isVisibleTo(&form));
        // Picture buttons never take the focus.
        for (SpeedButton* b : form.findChildren<SpeedButton*>())
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    }

    // ---- kiosk guard ----

    void barsHiddenAtStartShownAtClose()
    {
        FakeDesktop desktop;
        FormFixture f;
        auto form = std::make_unique<TForm1>(f.services(&desktop), TForm1::Settings{.screenSize = QSize(1024, 768)});
        QCOMPARE(desktop.hidden.size(), std::size_t(1));
        QCOMPARE(desktop.hidden[0], (std::vector<plat::BarWindow>{101, 202}));
        QCOMPARE(form->TrayWindow, (std::vector<plat::BarWindow>{101, 202}));
        desktop.bars = {303};  // looked up afresh at the end
        form->show();
        form->close();
        QCOMPARE(desktop.shown.size(), std::size_t(1));
        QCOMPARE(desktop.shown[0], std::vector<plat::BarWindow>{303});
    }

    void confinementStep_data()
    {
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        QTest::addColumn<QList<QPoint>>("moves");
        using Moves = QList<QPoint>;
        QTest::newRow("inside") << QPoint(500, 400) << QPoint(500, 400) << Moves{};
        QTest::newRow("corner inside") << QPoint(1023, 767) << QPoint(1023, 767) << Moves{};
        QTest::newRow("left") << QPoint(-5, 300) << QPoint(-5, 300) << Moves{QPoint(5, 0)};
        QTest::newRow("top") << QPoint(10, -3) << QPoint(10, -3) << Moves{QPoint(0, 3)};
        QTest::newRow("right") << QPoint(1500, 300) << QPoint(1500, 300) << Moves{QPoint(-477, 0)};
        QTest::newRow("bottom") << QPoint(10, 800) << QPoint(10, 800) << Moves{QPoint(0, -33)};
        QTest::newRow("top left corner") << QPoint(-2, -4) << QPoint(-2, -4) << Moves{QPoint(2, 0), QPoint(0, 4)};
        QTest::newRow("bottom right corner") << QPoint(1030, 770) << QPoint(1030, 770)
                                             << Moves{QPoint(-7, 0), QPoint(0, -3)};
        // x comes from the first reading, y from the second.
        QTest::newRow("readings differ") << QPoint(-5, 900) << QPoint(2000, 100) << Moves{QPoint(5, 0)};
    }
    void confinementStep()
    {
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        QFETCH(QList<QPoint>, moves);
        FakeDesktop desktop;
        FormFixture f;
        TForm1 form(f.services(&desktop), TForm1::Settings{.screenSize = QSize(1024, 768)});
        form.Timer1->stop();
        form.resize(1024, 768);
        desktop.readings = {{first.x(), first.y()}, {second.x(), second.y()}};
        form.Timer1Timer();
        QList<QPoint> made;
        for (auto [dx, dy] : desktop.moves)
            made << QPoint(dx, dy);
        QCOMPARE(made, moves);
    }

    // While the desktop tells of no motion the steps read nothing, but the
    // tenth (half a second) reads all the same and brings back a pointer
    // that was warped out; motion makes the next step read at once.
    void restingPointerReadEveryHalfSecond()
    {
        FakeDesktop desktop;
        FormFixture f;
        TForm1 form(f.services(&desktop), TForm1::Settings{.screenSize = QSize(1024, 768)});
        form.Timer1->stop();
        form.resize(1024, 768);
        using Moves = std::vector<std::pair<int, int>>;
        desktop.moving = false;
        desktop.pos = {1200, 100};
        for (int step = 1; step < 10; ++step)
            form.Timer1Timer();
        QCOMPARE(desktop.reads, 0);
        QVERIFY(desktop.moves.empty());
        form.Timer1Timer();
        QCOMPARE(desktop.reads, 2);
        QCOMPARE(desktop.moves, (Moves{{-177, 0}}));

        desktop.moving = true;
        desktop.pos = {10, 900};
        form.Timer1Timer();
        QCOMPARE(desktop.reads, 4);
        QCOMPARE(desktop.moves, (Moves{{-177, 0}, {0, -133}}));

        // A reading starts the second again.
        desktop.moving = false;
        desktop.pos = {-8, 100};
        for (int step = 1; step < 10; ++step)
            form.Timer1Timer();
        QCOMPARE(desktop.reads, 4);
        form.Timer1Timer();
        QCOMPARE(desktop.reads, 6);
        QCOMPARE(desktop.moves, (Moves{{-177, 0}, {0, -133}, {8, 0}}));
    }

    void timerRunsEveryFiftyMilliseconds()
    {
        FakeDesktop desktop;
        FormFixture f;
        TForm1 form(f.services(&desktop), TForm1::Settings{.screenSize = QSize(1024, 768)});
        form.resize(1024, 768);
        desktop.pos = {1200, 100};
        QVERIFY(form.Timer1->isActive());
        QCOMPARE(form.Timer1->interval(), 50);
        QTRY_VERIFY(!desktop.moves.empty());
        QCOMPARE(desktop.moves.front(), std::make_pair(-177, 0));
    }
};

QTEST_MAIN(HandlersTest)
#include "handlers_test.moc"
