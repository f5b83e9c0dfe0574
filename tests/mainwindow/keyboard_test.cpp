#include "tests/mainwindow/formfixture.h"
#include "mainwindow/speedbutton.h"

#include <QDialog>
#include <QtTest>

namespace {

constexpr std::uint32_t on(int note) { return 0x005A009Fu | (std::uint32_t(note) << 8); }
constexpr std::uint32_t off(int note) { return 0x005A008Fu | (std::uint32_t(note) << 8); }

struct Key {
    int tag;
    const char* name;
    bool black;
    int left;
};

// The keyboard as the user should meet it, left to right.
const Key kKeys[] = {
    {1, "SpeedButton8", false, 8},    {2, "SpeedButton29", true, 32},   {3, "SpeedButton9", false, 40},
    {4, "SpeedButton30", true, 64},   {5, "SpeedButton10", false, 72},  {6, "SpeedButton31", true, 96},
    {7, "SpeedButton11", false, 104}, {8, "SpeedButton12", false, 136}, {9, "SpeedButton32", true, 160},
    {10, "SpeedButton13", false, 168}, {11, "SpeedButton33", true, 192}, {12, "SpeedButton14", false, 200},
    {13, "SpeedButton15", false, 232}, {14, "SpeedButton34", true, 256}, {15, "SpeedButton16", false, 264},
    {16, "SpeedButton35", true, 288}, {17, "SpeedButton17", false, 296}, {18, "SpeedButton36", true, 320},
    {19, "SpeedButton18", false, 328}, {20, "SpeedButton19", false, 360}, {21, "SpeedButton37", true, 384},
    {22, "SpeedButton20", false, 392}, {23, "SpeedButton38", true, 416}, {24, "SpeedButton21", false, 424},
    {25, "SpeedButton22", false, 456}, {26, "SpeedButton39", true, 480}, {27, "SpeedButton23", false, 488},
    {28, "SpeedButton40", true, 512}, {29, "SpeedButton24", false, 520}, {30, "SpeedButton41", true, 544},
    {31, "SpeedButton25", false, 552}, {32, "SpeedButton26", false, 584}, {33, "SpeedButton42", true, 608},
    {34, "SpeedButton27", false, 616}, {35, "SpeedButton43", true, 640}, {36, "SpeedButton28", false, 648},
};

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

    // A point on the keyboard panel, in window coordinates.
    static QPoint onKeyboard(TForm1& form, QPoint inPanel)
    {
        return form.control("Panel3")->mapTo(&form, inPanel);
    }

    static void show(TForm1& form)
    {
        form.setGeometry(0, 0, 1024, 768);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }

private slots:
    void keysMatchTheTable_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("black");
        QTest::addColumn<int>("left");
        for (const Key& k : kKeys)
            QTest::newRow(k.name) << k.tag << QString(k.name) << k.black << k.left;
    }
    void keysMatchTheTable()
    {
        QFETCH(int, tag);
        QFETCH(QString, name);
        QFETCH(bool, black);
        QFETCH(int, left);
        FormFixture f;
        TForm1& form = f.create();
        auto* key = form.control<SpeedButton>(name);
        QVERIFY(key);
        QCOMPARE(key->parentWidget()->objectName(), QString("Panel3"));
        QCOMPARE(key->tag(), tag);
        QCOMPARE(key->groupIndex(), 0);
        QVERIFY(!key->isDown());
        QCOMPARE(key->focusPolicy(), Qt::NoFocus);
        const int width = black ? 17 : (tag == 36 ? 25 : 33);
        QCOMPARE(key->geometry(), QRect(left, 8, width, black ? 81 : 129));
    }

    void keyboardHasThirtySixKeys()
    {
        FormFixture f;
        TForm1& form = f.create();
        QCOMPARE(form.control("Panel3")->findChildren<SpeedButton*>().size(), qsizetype(36));
        QCOMPARE(form.control("Panel3")->size(), QSize(681, 145));
    }

    void pressAndReleaseSendOnAndOff_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("note");
        QTest::addColumn<int>("button");
        QTest::newRow("leftmost, left button") << "SpeedButton8" << 41 << int(Qt::LeftButton);
        QTest::newRow("key 13, right button") << "SpeedButton15" << 53 << int(Qt::RightButton);
        QTest::newRow("black key 2, middle button") << "SpeedButton29" << 42 << int(Qt::MiddleButton);
        QTest::newRow("rightmost") << "SpeedButton28" << 76 << int(Qt::LeftButton);
    }
    void pressAndReleaseSendOnAndOff()
    {
        QFETCH(QString, name);
        QFETCH(int, note);
        QFETCH(int, button);
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        auto* key = form.control<SpeedButton>(name);
        const QPoint at = key->mapTo(&form, QPoint(key->width() / 2, key->height() - 10));
        f.port.sent.clear();
        QTest::mousePress(form.windowHandle(), Qt::MouseButton(button), {}, at);
        QCOMPARE(f.port.sent, std::vector<std::uint32_t>{on(note)});
        QTest::mouseRelease(form.windowHandle(), Qt::MouseButton(button), {}, at);
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(note), off(note)}));
    }

    void blackKeyCoversWhiteKey()
    {
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        // x 36 is on white key 1 (8..40) and black key 2 (32..48).
        const QPoint at = onKeyboard(form, QPoint(36, 40));
        f.port.sent.clear();
        QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(42), off(42)}));
        // Below the black key the white key is hit.
        f.port.sent.clear();
        const QPoint low = onKeyboard(form, QPoint(36, 120));
        QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, low);
        QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, low);
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(41), off(41)}));
    }

    void releaseElsewhereEndsThePressedNote_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void releaseElsewhereEndsThePressedNote()
    {
        QFETCH(int, button);
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        const QPoint key13 = onKeyboard(form, QPoint(248, 120));
        const QPoint key20 = onKeyboard(form, QPoint(376, 120));
        f.port.sent.clear();
        QTest::mousePress(form.windowHandle(), Qt::MouseButton(button), {}, key13);
        QTest::mouseMove(form.windowHandle(), key20);
        QTest::mouseRelease(form.windowHandle(), Qt::MouseButton(button), {}, key20);
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(53), off(53)}));
        // Off the keyboard altogether.
        f.port.sent.clear();
        QTest::mousePress(form.windowHandle(), Qt::MouseButton(button), {}, key13);
        QTest::mouseMove(form.windowHandle(), QPoint(5, 5));
        QTest::mouseRelease(form.windowHandle(), Qt::MouseButton(button), {}, QPoint(5, 5));
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(53), off(53)}));
    }

    void doubleClickGivesTwoNotes()
    {
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        const QPoint key13 = onKeyboard(form, QPoint(248, 120));
        f.port.sent.clear();
        QTest::mouseDClick(form.windowHandle(), Qt::LeftButton, {}, key13);
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(53), off(53), on(53), off(53)}));
    }

    void dialogOpeningMidPressEndsTheNote()
    {
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        const QPoint key13 = onKeyboard(form, QPoint(248, 120));
        f.port.sent.clear();
        QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, key13);
        QDialog dialog(&form);
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QCoreApplication::processEvents();
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(53), off(53)}));
        dialog.close();
        // The late release must not send a second note-off.
        QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, key13);
        QCOMPARE(f.port.sent, (std::vector<std::uint32_t>{on(53), off(53)}));
    }

    void keyLooksPressedOnlyWhileHeldOver()
    {
        FormFixture f;
        TForm1& form = f.create();
        show(form);
        auto* key = form.control<SpeedButton>("SpeedButton15");
        const QPoint over = onKeyboard(form, QPoint(248, 120));
        QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, over);
        QVERIFY(key->isShownPressed());
        QTest::mouseMove(form.windowHandle(), onKeyboard(form, QPoint(376, 120)));
        QVERIFY(!key->isShownPressed());
        QTest::mouseRelease(form.windowHandle(), Qt::LeftButton, {}, onKeyboard(form, QPoint(376, 120)));
        QVERIFY(!key->isShownPressed());
        QVERIFY(!key->isDown());
    }

    void programChangeKeepsLowEightBits_data()
    {
        QTest::addColumn<int>("program");
        QTest::addColumn<uint>("expected");
        QTest::newRow("0") << 0 << 0x000000CFu;
        QTest::newRow("24") << 24 << 0x000018CFu;
        QTest::newRow("200") << 200 << 0x0000C8CFu;
        QTest::newRow("257") << 257 << 0x000001CFu;
        QTest::newRow("-1") << -1 << 0x0000FFCFu;
    }
    void programChangeKeepsLowEightBits()
    {
        QFETCH(int, program);
        QFETCH(uint, expected);
        FormFixture f;
        TForm1& form = f.create();
        f.port.sent.clear();
        form.SetProgram(program);
        QCOMPARE(f.port.sent, std::vector<std::uint32_t>{expected});
    }
};

QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
