// Work held back until a window's first picture.
#include "app/firstpicture.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>

namespace {

class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

}  // namespace

class FirstPictureTest : public QObject {
    Q_OBJECT
private slots:
    void comesOnceAfterTheFirstPaint()
    {
        CountingWindow window;
        window.resize(200, 100);
        int calls = 0;
        int paintsAtCall = -1;
        FirstPicture first(&window, [&] {
            ++calls;
            paintsAtCall = window.paints;
        });
        QTest::qWait(50);
        QCOMPARE(calls, 0);  // nothing is shown yet

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(calls, 1);
        QVERIFY(first.done());
        // The picture was done before the call, not merely asked for.
        QCOMPARE(paintsAtCall, 1);

        window.repaint();
        window.hide();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.repaint();
        QTest::qWait(50);
        QVERIFY(window.paints > 1);
        QCOMPARE(calls, 1);
    }
};

QTEST_MAIN(FirstPictureTest)
#include "firstpicture_test.moc"
