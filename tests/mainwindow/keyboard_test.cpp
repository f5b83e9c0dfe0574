#include "tests/mainwindow/formfixture.h"
#include "mainwindow/panel.h"
#include "mainwindow/speedbutton.h"

#include <QDialog>
#include <QTest>

namespace {

constexpr std::uint32_t on(int note) { return 0x005A009Fu | (std::uint32_t(note) << 8); }
constexpr std::uint32_t off(int note) { return 0x005A008Fu | (std::uint32_t(note) << 8); }

// A few keys where they must be, as the user should meet them.
struct Key {
    int tag;
    const char* name;
    bool black;
    int left;
};
const Key kSpotKeys[] = {
    {1, "SpeedButton8", false, 8},     {2, "SpeedButton29", true, 32},    {8, "SpeedButton12", false, 136},
    {9, "SpeedButton32", true, 160},   {13, "SpeedButton15", false, 232}, {35, "SpeedButton43", true, 640},
    {36, "SpeedButton28", false, 648},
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
    void spotKeys_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("black");
        QTest::addColumn<int>("left");
        for (const Key& k : kSpotKeys)
            QTest::newRow(k.name) << k.tag << QString(k.name) << k.black << k.left;
    }
    void spotKeys()
    {
        QFETCH(int, tag);
        QFETCH(QString, name);
        QFETCH(bool, black);
        QFETCH(int, left);
        FormFixture f;
        TForm1& form = f.create();
        auto* key = form.control<SpeedButton>(name);
        QVERIFY(key);
        QCOMPARE(form.controls().keys.at(std::size_t(tag - 1)), key);
        QCOMPARE(key->tag(), tag);
        const int width = black ? 17 : (tag == 36 ? 25 : 33);
        QCOMPARE(key->geometry(), QRect(left, 8, width, black ? 81 : 129));
    }

    // Every key, checked against the keyboard's rule rather than a copy of it.
    void keysFollowTheRule()
    {
        FormFixture f;
        TForm1& form = f.create();
        const auto& keys = form.controls().keys;
        const SpeedButton* previousWhite = nullptr;
        int whites = 0, blacks = 0;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const SpeedButton* key = keys[i];
            QVERIFY(key);
            const int tag = int(i) + 1;
            QCOMPARE(key->tag(), tag);
            QCOMPARE(key->parentWidget()->objectName(), QString("Panel3"));
            QCOMPARE(key->groupIndex(), 0);
            QVERIFY(!key->isDown());
            QCOMPARE(key->focusPolicy(), Qt::NoFocus);
            QCOMPARE(key->y(), 8);
            // The note's name decides the colour: C# D# F# G# A# are black.
            const bool black = QList<int>{1, 3, 6, 8, 10}.contains((tag + 40) % 12);
            if (black) {
                ++blacks;
                QCOMPARE(key->objectName(), QString("SpeedButton%1").arg(28 + blacks));
                QCOMPARE(key->size(), QSize(17, 81));
                // Centred over the join, and on top of both neighbours.
                QVERIFY(previousWhite);
                QCOMPARE(key->x() + 8, previousWhite->x() + 32);
                QCOMPARE(key->x() + 8, keys[i + 1]->x());
                QVERIFY(form.controls().keyboard->childAt(key->geometry().center()) == key);
            } else {
                ++whites;
                QCOMPARE(key->objectName(), QString("SpeedButton%1").arg(7 + whites));
                QCOMPARE(key->size(), QSize(tag == 36 ? 25 : 33, 129));
                QCOMPARE(key->margin(), tag == 36 ? 0 : -1);
                if (previousWhite)
                    QCOMPARE(key->x(), previousWhite->x() + 32);
                else
                    QCOMPARE(key->x(), 8);
                previousWhite = key;
            }
        }
        QCOMPARE(whites, 21);
        QCOMPARE(blacks, 15);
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
