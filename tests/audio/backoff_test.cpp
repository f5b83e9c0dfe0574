#include "platform/output/backoff.h"

#include <QTest>

#include <vector>

using Ms = plat::Backoff::Duration;

class BackoffTest : public QObject {
    Q_OBJECT
private slots:
    void delayOfEachStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("ms");
        // First try within half a second, then doubling to at most 5 s.
        QTest::newRow("first") << 0 << 500;
        QTest::newRow("second") << 1 << 1000;
        QTest::newRow("third") << 2 << 2000;
        QTest::newRow("fourth") << 3 << 4000;
        QTest::newRow("fifth, capped") << 4 << 5000;
        QTest::newRow("sixth") << 5 << 5000;
        QTest::newRow("after days of tries") << 100000 << 5000;
    }
    void delayOfEachStep()
    {
        QFETCH(int, step);
        QFETCH(int, ms);
        QCOMPARE(plat::Backoff().delay(step).count(), ms);
    }

    void schedule_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("longest");
        QTest::addColumn<int>("resetAfter");  // calls of next() before reset()
        QTest::addColumn<std::vector<int>>("waits");
        QTest::newRow("default, no reset") << 500 << 5000 << -1 << std::vector<int>{500, 1000, 2000, 4000, 5000, 5000, 5000};
        QTest::newRow("default, reset after three") << 500 << 5000 << 3 << std::vector<int>{500, 1000, 2000, 500, 1000, 2000, 4000};
        QTest::newRow("longest not a doubling") << 100 << 250 << -1 << std::vector<int>{100, 200, 250, 250};
        QTest::newRow("first is the longest") << 300 << 300 << 1 << std::vector<int>{300, 300, 300};
    }
    void schedule()
    {
        QFETCH(int, first);
        QFETCH(int, longest);
        QFETCH(int, resetAfter);
        QFETCH(std::vector<int>, waits);
        plat::Backoff backoff{Ms(first), Ms(longest)};
        std::vector<int> got;
        for (std::size_t i = 0; i < waits.size(); ++i) {
            if (static_cast<int>(i) == resetAfter)
                backoff.reset();
            got.push_back(static_cast<int>(backoff.next().count()));
        }
        QCOMPARE(got, waits);
    }
};

QTEST_APPLESS_MAIN(BackoffTest)
#include "backoff_test.moc"
