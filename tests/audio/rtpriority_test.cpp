#include "platform/realtime/rtpriority.h"

#include <QTest>

using plat::rt::DirectPlan;
using plat::rt::kUnlimited;
using plat::rt::Limit;
using plat::rt::RealtimeKitPlan;

Q_DECLARE_METATYPE(plat::rt::Limit)
Q_DECLARE_METATYPE(plat::rt::DirectPlan)
Q_DECLARE_METATYPE(plat::rt::RealtimeKitPlan)

namespace {
constexpr std::uint64_t kMs = 1000;
}

class RtPriorityTest : public QObject {
    Q_OBJECT
private slots:
    void direct_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("fifoMax");
        QTest::addColumn<bool>("privileged");
        QTest::addColumn<Limit>("rtprio");
        QTest::addColumn<DirectPlan>("plan");
        // Root, or CAP_SYS_NICE: the limit does not apply.
        QTest::newRow("privileged, limit 0") << 10 << 99 << true << Limit{0, 0} << DirectPlan{10, std::nullopt};
        QTest::newRow("privileged, kernel's top lower") << 10 << 5 << true << Limit{0, 0} << DirectPlan{5, std::nullopt};
        // Desktop systems give their audio group a limit in limits.conf.
        QTest::newRow("limit 0: not asked") << 10 << 99 << false << Limit{0, 0} << DirectPlan{};
        QTest::newRow("soft 0, hard 95: raised") << 10 << 99 << false << Limit{0, 95} << DirectPlan{10, 10};
        QTest::newRow("soft and hard 95") << 10 << 99 << false << Limit{95, 95} << DirectPlan{10, std::nullopt};
        QTest::newRow("hard 4: at 4") << 10 << 99 << false << Limit{0, 4} << DirectPlan{4, 4};
        QTest::newRow("soft 4, hard 4") << 10 << 99 << false << Limit{4, 4} << DirectPlan{4, std::nullopt};
        QTest::newRow("unlimited") << 10 << 99 << false << Limit{kUnlimited, kUnlimited} << DirectPlan{10, std::nullopt};
        QTest::newRow("soft 0, hard unlimited") << 10 << 99 << false << Limit{0, kUnlimited} << DirectPlan{10, 10};
        QTest::newRow("no SCHED_FIFO at all") << 10 << 0 << true << Limit{kUnlimited, kUnlimited} << DirectPlan{};
    }
    void direct()
    {
        QFETCH(int, wanted);
        QFETCH(int, fifoMax);
        QFETCH(bool, privileged);
        QFETCH(Limit, rtprio);
        QFETCH(DirectPlan, plan);
        const DirectPlan got = plat::rt::planDirect(wanted, fifoMax, privileged, rtprio);
        QCOMPARE(got.priority, plan.priority);
        QCOMPARE(got.raiseSoftTo.has_value(), plan.raiseSoftTo.has_value());
        if (plan.raiseSoftTo)
            QCOMPARE(*got.raiseSoftTo, *plan.raiseSoftTo);
    }

    void realtimeKit_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<qint64>("maxPriority");
        QTest::addColumn<qint64>("rttimeMax");
        QTest::addColumn<Limit>("rttime");
        QTest::addColumn<RealtimeKitPlan>("plan");
        // RealtimeKit's defaults: priority up to 20, 200 ms of real-time CPU
        // without a sleep; Linux starts with RLIMIT_RTTIME unlimited.
        QTest::newRow("defaults, limit unlimited") << 10 << qint64(20) << qint64(200 * kMs) << Limit{kUnlimited, kUnlimited}
                                                   << RealtimeKitPlan{10, Limit{200 * kMs, 200 * kMs}};
        QTest::newRow("priority capped") << 30 << qint64(20) << qint64(200 * kMs) << Limit{kUnlimited, kUnlimited}
                                         << RealtimeKitPlan{20, Limit{200 * kMs, 200 * kMs}};
        QTest::newRow("limit already within") << 10 << qint64(20) << qint64(200 * kMs) << Limit{50 * kMs, 100 * kMs}
                                              << RealtimeKitPlan{10, std::nullopt};
        QTest::newRow("limit exactly the maximum") << 10 << qint64(20) << qint64(200 * kMs) << Limit{200 * kMs, 200 * kMs}
                                                   << RealtimeKitPlan{10, std::nullopt};
        QTest::newRow("hard too high, soft lower kept") << 10 << qint64(20) << qint64(200 * kMs)
                                                        << Limit{50 * kMs, kUnlimited}
                                                        << RealtimeKitPlan{10, Limit{50 * kMs, 200 * kMs}};
        QTest::newRow("both too high") << 10 << qint64(20) << qint64(200 * kMs) << Limit{300 * kMs, 400 * kMs}
                                       << RealtimeKitPlan{10, Limit{200 * kMs, 200 * kMs}};
        QTest::newRow("grants no priority") << 10 << qint64(0) << qint64(200 * kMs) << Limit{kUnlimited, kUnlimited}
                                            << RealtimeKitPlan{};
        QTest::newRow("grants no time") << 10 << qint64(20) << qint64(0) << Limit{kUnlimited, kUnlimited}
                                        << RealtimeKitPlan{};
    }
    void realtimeKit()
    {
        QFETCH(int, wanted);
        QFETCH(qint64, maxPriority);
        QFETCH(qint64, rttimeMax);
        QFETCH(Limit, rttime);
        QFETCH(RealtimeKitPlan, plan);
        const RealtimeKitPlan got = plat::rt::planRealtimeKit(wanted, {maxPriority, rttimeMax}, rttime);
        QCOMPARE(got.priority, plan.priority);
        QCOMPARE(got.rttime.has_value(), plan.rttime.has_value());
        if (plan.rttime) {
            QCOMPARE(got.rttime->soft, plan.rttime->soft);
            QCOMPARE(got.rttime->hard, plan.rttime->hard);
        }
    }

    void sysNice_data()
    {
        QTest::addColumn<QString>("capEff");
        QTest::addColumn<bool>("sysNice");
        QTest::newRow("root") << "\t000001ffffffffff" << true;
        QTest::newRow("only CAP_SYS_NICE") << " 0000000000800000" << true;
        QTest::newRow("all but CAP_SYS_NICE") << "000001ffff7fffff" << false;
        QTest::newRow("a user") << "\t0000000000000000\n" << false;
        QTest::newRow("short form") << "800000" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not hexadecimal") << "00000000008g0000" << false;
        QTest::newRow("too long") << "10000000000800000" << false;
    }
    void sysNice()
    {
        QFETCH(QString, capEff);
        QFETCH(bool, sysNice);
        const std::string text = capEff.toStdString();
        QCOMPARE(plat::rt::effectiveSysNice(text), sysNice);
    }
};

QTEST_APPLESS_MAIN(RtPriorityTest)
#include "rtpriority_test.moc"
