// The window's controls as the user meets them, and the picture button's
// groups.
#include "tests/mainwindow/formfixture.h"
#include "app/commandline.h"
#include "mainwindow/panel.h"
#include "mainwindow/pushbutton.h"
#include "mainwindow/speedbutton.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

class LayoutTest : public QObject {
    Q_OBJECT

    static void addRow(const char* name, const char* parent, QRect geometry, int tag = 0, int group = 0,
                       bool down = false)
    {
        QTest::newRow(name) << QString(name) << QString(parent) << geometry << tag << group << down;
    }

    // The screen the window sees at a zoom: the real one divided by it.
    static QSize seenAt(QSize screen, double factor)
    {
        return QSize(int(screen.width() / factor), int(screen.height() / factor));
    }

    // Every control is inside the window, and "Х" and "?" are not hidden
    // under the main panel.
    static void controlsOnTheWindow(TForm1& form, double factor)
    {
        const FormControls& c = form.controls();
        std::vector<QWidget*> shown{c.title, c.closeButton, c.helpButton, c.mainPanel, c.stopButton};
        shown.insert(shown.end(), c.songButtons.begin(), c.songButtons.end());
        shown.insert(shown.end(), c.instrumentButtons.begin(), c.instrumentButtons.end());
        shown.insert(shown.end(), c.keys.begin(), c.keys.end());
        for (QWidget* w : shown) {
            const QRect at(w->mapTo(&form, QPoint(0, 0)), w->size());
            QVERIFY2(form.rect().contains(at), qPrintable(QString("%1 at %2,%3 %4x%5 is off the %6x%7 window (zoom %8)")
                                                              .arg(w->objectName()).arg(at.x()).arg(at.y())
                                                              .arg(at.width()).arg(at.height())
                                                              .arg(form.width()).arg(form.height()).arg(factor)));
        }
        for (QWidget* w : {static_cast<QWidget*>(c.closeButton), static_cast<QWidget*>(c.helpButton)}) {
            const QPoint centre = w->geometry().center();
            QVERIFY2(form.childAt(centre) == w, qPrintable(w->objectName() + " is covered by another control"));
        }
    }

private slots:
    void controlsMatchTheLayout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("group");
        QTest::addColumn<bool>("down");
        // Placed for a 1024 x 768 screen.
        addRow("Label1", "Form1", QRect(900, 2, 89, 17));
        addRow("Image1", "Form1", QRect(440, 0, 25, 25));
        addRow("Button1", "Form1", QRect(1006, 2, 17, 17));
        addRow("Button2", "Form1", QRect(990, 2, 17, 17));
        addRow("Panel4", "Form1", QRect(162, 212, 697, 345));
        addRow("Panel1", "Panel4", QRect(8, 8, 681, 97));
        addRow("Panel2", "Panel4", QRect(8, 112, 681, 73));
        addRow("Panel3", "Panel4", QRect(8, 192, 681, 145));
        addRow("Panel5", "Form1", QRect(96, 48, 449, 305));
        addRow("Label2", "Panel5", QRect(16, 8, 65, 16));
        addRow("Button3", "Panel5", QRect(424, 8, 17, 17));
        addRow("Memo1", "Panel5", QRect(8, 32, 433, 265));
        for (int i = 1; i <= 6; ++i)
            addRow(qPrintable(QString("SpeedButton%1").arg(i)), "Panel1", QRect(8 + 96 * (i - 1), 8, 89, 81), i, 2);
        addRow("SpeedButton7", "Panel1", QRect(584, 8, 89, 81), 7, 2, true);
        // The instruments' Tags come from the table the fixture writes.
        const int programs[] = {0, 10, 9, 13, 73, 71, 56, 40, 24, 46, 21, 79};
        for (int i = 1; i <= 12; ++i)
            addRow(qPrintable(QString("SpeedButton%1").arg(43 + i)), "Panel2", QRect(8 + 56 * (i - 1), 8, 49, 57),
                   programs[i - 1], 1, i == 1);
    }
    void controlsMatchTheLayout()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(int, tag);
        QFETCH(int, group);
        QFETCH(bool, down);
        FormFixture f;
        TForm1& form = f.create();
        QWidget* w = form.control(name);
        QVERIFY(w);
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), geometry);
        if (auto* b = qobject_cast<SpeedButton*>(w)) {
            QCOMPARE(b->tag(), tag);
            QCOMPARE(b->groupIndex(), group);
            QCOMPARE(b->isDown(), down);
            QVERIFY(!b->picture().isNull());
        }
    }

    // At the zoom the program draws with, every control is on the screen,
    // and "Х" and "?" are not hidden under the main panel: the screen the
    // window sees is the real one divided by the factor.
    void controlsStayOnTheScreenAtAZoom_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::addColumn<double>("asked");
        QTest::addColumn<QSize>("screen");
        QTest::newRow("--zoom 4 at 1024x768") << false << 4.0 << QSize(1024, 768);
        QTest::newRow("--zoom 2 at 1024x768") << false << 2.0 << QSize(1024, 768);
        QTest::newRow("--zoom 4 at 1920x1080") << false << 4.0 << QSize(1920, 1080);
        QTest::newRow("--zoom 2 at 1920x1080") << false << 2.0 << QSize(1920, 1080);
        QTest::newRow("--zoom fit at 1366x768") << true << 1.0 << QSize(1366, 768);
    }
    void controlsStayOnTheScreenAtAZoom()
    {
        QFETCH(bool, fit);
        QFETCH(double, asked);
        QFETCH(QSize, screen);
        const cli::ZoomChoice zoom =
            cli::zoomForScreen(cli::Settings::Zoom{fit, asked}, screen.width(), screen.height(), 697, 345);
        const QSize seen = seenAt(screen, zoom.factor);
        FormFixture f(seen);
        TForm1& form = f.create();
        form.setGeometry(QRect(QPoint(0, 0), seen));
        form.show();
        controlsOnTheWindow(form, zoom.factor);
    }

    // The screen changes size while the piano runs with a --zoom: the zoom is
    // chosen again by the same rule as at start, from what was asked, and at
    // it every control is on the new screen.
    void zoomFollowsTheScreen_data()
    {
        QTest::addColumn<bool>("fit");
        QTest::addColumn<double>("asked");
        QTest::addColumn<QSize>("before");
        QTest::addColumn<QSize>("after");
        QTest::addColumn<double>("want");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("fit, larger") << true << 1.0 << QSize(1024, 768) << QSize(1280, 1024) << 1.5 << true << false;
        QTest::newRow("fit, smaller") << true << 1.0 << QSize(1920, 1080) << QSize(1024, 768) << 1.25 << true << false;
        QTest::newRow("fit, down to 1") << true << 1.0 << QSize(1280, 1024) << QSize(800, 600) << 1.0 << true << false;
        QTest::newRow("fit, same steps") << true << 1.0 << QSize(1024, 768) << QSize(1025, 769) << 1.25 << false
                                         << false;
        QTest::newRow("2 no longer fits") << false << 2.0 << QSize(1920, 1080) << QSize(1024, 768) << 1.25 << true
                                          << true;
        QTest::newRow("2 back up") << false << 2.0 << QSize(1024, 768) << QSize(1920, 1080) << 2.0 << true << false;
        QTest::newRow("4 down further") << false << 4.0 << QSize(1280, 1024) << QSize(800, 600) << 1.0 << true
                                        << true;
        QTest::newRow("4 up, still reduced") << false << 4.0 << QSize(1024, 768) << QSize(1920, 1080) << 2.25 << true
                                             << true;
        QTest::newRow("1.5 still fits") << false << 1.5 << QSize(1920, 1080) << QSize(1280, 1024) << 1.5 << false
                                        << false;
        QTest::newRow("1.25 still fits") << false << 1.25 << QSize(1280, 1024) << QSize(1024, 768) << 1.25 << false
                                         << false;
    }
    void zoomFollowsTheScreen()
    {
        QFETCH(bool, fit);
        QFETCH(double, asked);
        QFETCH(QSize, before);
        QFETCH(QSize, after);
        QFETCH(double, want);
        QFETCH(bool, changed);
        QFETCH(bool, reduced);
        const cli::Settings::Zoom zoom{fit, asked};
        const double start = cli::zoomForScreen(zoom, before.width(), before.height(), 697, 345).factor;
        const std::optional<cli::ZoomChoice> next =
            cli::zoomForNewScreen(zoom, start, after.width(), after.height(), 697, 345);
        QCOMPARE(next.has_value(), changed);
        const double factor = next ? next->factor : start;
        QCOMPARE(factor, want);
        QCOMPARE(next && next->reduced, reduced);
        // The same answer as a start on the new screen.
        QCOMPARE(factor, cli::zoomForScreen(zoom, after.width(), after.height(), 697, 345).factor);

        FormFixture f(seenAt(before, start));
        TForm1& form = f.create();
        form.setGeometry(QRect(QPoint(0, 0), seenAt(before, start)));
        form.show();
        form.ScreenChanged(QRect(QPoint(0, 0), seenAt(after, factor)));
        QCOMPARE(form.size(), seenAt(after, factor));
        controlsOnTheWindow(form, factor);
    }

    void textsAndLook()
    {
        FormFixture f;
        TForm1& form = f.create();
        QCOMPARE(form.control<QLabel>("Label1")->text(), QString::fromUtf8("Звонкушка"));
        QCOMPARE(form.control<QLabel>("Label2")->text(), QString::fromUtf8("Помощь"));
        QCOMPARE(form.control<QPushButton>("Button1")->text(), QString(QChar(0x0425)));  // Cyrillic Kha
        QCOMPARE(form.control<QPushButton>("Button2")->text(), QString("?"));
        QCOMPARE(form.control<QPushButton>("Button3")->text(), QString("X"));  // Latin
        const QFont title = form.control("Label1")->font();
        QVERIFY(title.bold() && title.italic());
        QCOMPARE(title.pixelSize(), 13);
        QVERIFY(form.control("Button1")->font().bold());
        QCOMPARE(form.control<Panel>("Panel4")->color(), QColor(128, 128, 128));
        QVERIFY(!form.control("Panel5")->isVisibleTo(&form));
        auto* memo = form.control<QPlainTextEdit>("Memo1");
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!memo->isReadOnly());
    }

    void lastKeyDrawsItsPictureFromTheLeft()
    {
        FormFixture f;
        TForm1& form = f.create();
        QCOMPARE(form.control<SpeedButton>("SpeedButton28")->margin(), 0);
        QCOMPARE(form.control<SpeedButton>("SpeedButton27")->margin(), -1);
        // Drawn from the left, a picture wider than its button loses its right part.
        SpeedButton narrow;
        narrow.resize(10, 10);
        QImage img(20, 10, QImage::Format_RGB32);
        img.fill(Qt::white);
        for (int y = 0; y < 9; ++y)
            img.setPixel(3, y, qRgb(255, 0, 0));   // at 3 from the left: visible from the edge
        narrow.setPicture(img);
        narrow.setMargin(0);
        QCOMPARE(QColor(narrow.grab().toImage().pixel(3, 5)), QColor(255, 0, 0));
        narrow.setMargin(-1);
        QVERIFY(QColor(narrow.grab().toImage().pixel(3, 5)) != QColor(255, 0, 0));
    }

    // ---- picture button groups ----

    void exclusiveGroup()
    {
        QWidget parent;
        SpeedButton a(&parent), b(&parent), c(&parent), other(&parent);
        for (SpeedButton* s : {&a, &b, &c})
            s->setGroupIndex(2);
        other.setGroupIndex(1);
        other.setDown(true);
        a.setDown(true);
        for (SpeedButton* s : {&a, &b, &c})
            s->resize(20, 20);
        int clicks = 0;
        bool downWhenClicked = false;
        QObject::connect(&b, &SpeedButton::clicked, [&](SpeedButton* s) {
            ++clicks;
            downWhenClicked = s->isDown();
        });
        QTest::mouseClick(&b, Qt::LeftButton);
        QVERIFY(b.isDown() && !a.isDown() && !c.isDown());
        QVERIFY2(downWhenClicked, "the click ran before the group was updated");
        QVERIFY(other.isDown());  // another group is not touched
        // A click on the down button keeps it down and still runs.
        QTest::mouseClick(&b, Qt::LeftButton);
        QVERIFY(b.isDown());
        QCOMPARE(clicks, 2);
        // The program can set one down, but not leave the group with none.
        c.setDown(true);
        QVERIFY(c.isDown() && !b.isDown());
        c.setDown(false);
        QVERIFY(c.isDown());
        // Right and middle buttons do not click.
        QTest::mouseClick(&b, Qt::RightButton);
        QTest::mouseClick(&b, Qt::MiddleButton);
        QCOMPARE(clicks, 2);
        QVERIFY(c.isDown());
        // Releasing outside the button is not a click.
        QTest::mousePress(&b, Qt::LeftButton);
        QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(clicks, 2);
    }

    void plainButtonsAreNeverToggles()
    {
        QWidget parent;
        SpeedButton key(&parent);
        key.resize(20, 20);
        key.setDown(true);
        QVERIFY(!key.isDown());
        QTest::mouseClick(&key, Qt::LeftButton);
        QVERIFY(!key.isDown());
        QVERIFY(!key.isShownPressed());
    }

    void pictureCornerColourIsTransparent()
    {
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::white);
        img.setPixel(1, 1, qRgb(0, 0, 0));
        SpeedButton b;
        b.setPicture(img);
        const QImage shown = b.picture().toImage();
        QCOMPARE(qAlpha(shown.pixel(0, 3)), 0);
        QCOMPARE(qAlpha(shown.pixel(3, 0)), 0);
        QCOMPARE(shown.pixel(1, 1), qRgba(0, 0, 0, 255));
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
