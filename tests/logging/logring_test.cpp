// The ring that keeps the render thread's log lines until another thread
// writes them: in order, cut to a slot's room, the overflow dropped and
// counted, and nothing allocated while a line is kept. The test binary puts
// its own malloc in front of the C library's to count what a push asks for.

#include "platform/log/logring.h"

#include <QTest>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZV_MALLOC_PROBE 0
#else
#define ZV_MALLOC_PROBE 1
#endif

namespace {

__thread bool counting = false;
__thread long allocations = 0;

struct Written {
    plat::log::Area area;
    plat::log::Level level;
    std::string text;
    std::vector<std::string> values;
    bool operator==(const Written&) const = default;
};

template <typename Ring>
std::vector<Written> drained(Ring& ring)
{
    std::vector<Written> out;
    ring.drain([&out](const plat::log::Line& line) {
        std::vector<std::string> values;
        for (std::string_view v : line.values)
            values.emplace_back(v);
        out.push_back({line.area, line.level, line.text, values});
    });
    return out;
}

}  // namespace

#if ZV_MALLOC_PROBE
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* malloc(std::size_t size)
{
    if (counting)
        ++allocations;
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size)
{
    if (counting)
        ++allocations;
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size)
{
    if (counting)
        ++allocations;
    return __libc_realloc(p, size);
}
}
#endif

using plat::log::Area;
using plat::log::Level;

class LogRingTest : public QObject {
    Q_OBJECT

private slots:
    void linesComeOutInTheOrderKept()
    {
        plat::log::LineRing<4, 16> ring;
        QVERIFY(ring.push(Area::Sound, Level::Warning, "Log", "first %1", "a"));
        QVERIFY(ring.push(Area::Songs, Level::Debug, "Log", "second"));
        QVERIFY(ring.push(Area::Sound, Level::Info, "Log", "third %1", "c"));
        const std::vector<Written> expected{{Area::Sound, Level::Warning, "first %1", {"a"}},
                                            {Area::Songs, Level::Debug, "second", {}},
                                            {Area::Sound, Level::Info, "third %1", {"c"}}};
        QVERIFY(drained(ring) == expected);
        QVERIFY(drained(ring).empty());
        QCOMPARE(ring.takeDropped(), std::size_t(0));
    }

    // Full, the latest lines are dropped, not the oldest, and counted once;
    // drained, the ring takes lines again, round its end.
    void overflowIsDroppedAndCounted()
    {
        plat::log::LineRing<4, 16> ring;
        for (int i = 0; i < 6; ++i)
            QCOMPARE(ring.push(Area::Sound, Level::Warning, "Log", "%1", std::to_string(i)), i < 4);
        QCOMPARE(ring.takeDropped(), std::size_t(2));
        QCOMPARE(ring.takeDropped(), std::size_t(0));
        std::vector<std::string> values;
        for (const Written& w : drained(ring))
            values.push_back(w.values.at(0));
        QCOMPARE(values, (std::vector<std::string>{"0", "1", "2", "3"}));
        for (int round = 0; round < 3; ++round) {
            QVERIFY(ring.push(Area::Sound, Level::Warning, "Log", "%1", "x"));
            QVERIFY(ring.push(Area::Sound, Level::Warning, "Log", "%1", "y"));
            QCOMPARE(drained(ring).size(), std::size_t(2));
        }
        QCOMPARE(ring.takeDropped(), std::size_t(0));
    }

    void longValuesAreCutAtACharactersStart_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("fits") << QByteArray("12345678") << QByteArray("12345678");
        QTest::newRow("ASCII, cut") << QByteArray("123456789") << QByteArray("12345678");
        // "ж" is two bytes; the slot holds eight, so the fourth one is not cut in half.
        QTest::newRow("UTF-8, cut before a character") << QString::fromUtf8("1жжж").toUtf8()
                                                       << QString::fromUtf8("1жжж").toUtf8().left(7);
        QTest::newRow("UTF-8, fits") << QString::fromUtf8("жжжж").toUtf8() << QString::fromUtf8("жжжж").toUtf8();
    }
    void longValuesAreCutAtACharactersStart()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, kept);
        plat::log::LineRing<2, 8> ring;
        QVERIFY(ring.push(Area::Sound, Level::Warning, "Log", "%1", std::string_view(value.data(), value.size())));
        const std::vector<Written> out = drained(ring);
        QCOMPARE(out.size(), std::size_t(1));
        QCOMPARE(QByteArray::fromStdString(out[0].values.at(0)), kept);
    }

    void keepingALineAllocatesNothing()
    {
#if !ZV_MALLOC_PROBE
        QSKIP("the sanitizers own malloc; checked in the plain build");
#endif
        plat::log::LineRing<8, 256> ring;
        const std::string longText(1000, 'x');
        allocations = 0;
        counting = true;
        for (int i = 0; i < 12; ++i)  // past full: the drop allocates nothing either
            ring.push(Area::Sound, Level::Warning, "Log", "%1", longText);
        counting = false;
        QCOMPARE(allocations, 0L);
        // The probe sees allocations at all.
        counting = true;
        const std::vector<Written> out = drained(ring);
        counting = false;
        QVERIFY(allocations > 0);
        QCOMPARE(out.size(), std::size_t(8));
        QCOMPARE(ring.takeDropped(), std::size_t(4));
    }

    // Lines kept from two threads at once while a third takes them: each
    // comes out once, whole, and each thread's in its own order.
    void threadsKeepAndTakeAtOnce()
    {
        plat::log::LineRing<16, 32> ring;
        constexpr int kPerThread = 2000;
        std::vector<std::string> taken;
        std::atomic<int> producersDone{0};
        const auto produce = [&ring, &producersDone](char who) {
            for (int i = 0; i < kPerThread;) {
                if (ring.push(Area::Sound, Level::Warning, "Log", "%1", std::string(1, who) + std::to_string(i)))
                    ++i;
            }
            ++producersDone;
        };
        std::thread a(produce, 'a');
        std::thread b(produce, 'b');
        // Every line is kept in the end: a thread whose line was dropped tries again.
        while (taken.size() < std::size_t(2 * kPerThread))
            ring.drain([&taken](const plat::log::Line& line) { taken.emplace_back(line.values[0]); });
        a.join();
        b.join();
        QCOMPARE(producersDone.load(), 2);
        QCOMPARE(taken.size(), std::size_t(2 * kPerThread));
        int nextA = 0;
        int nextB = 0;
        for (const std::string& t : taken) {
            int& next = t[0] == 'a' ? nextA : nextB;
            QCOMPARE(t.substr(1), std::to_string(next));
            ++next;
        }
        QCOMPARE(nextA, kPerThread);
        QCOMPARE(nextB, kPerThread);
    }
};

QTEST_APPLESS_MAIN(LogRingTest)
#include "logring_test.moc"
