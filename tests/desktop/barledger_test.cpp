// What the watcher makes of the program's messages, and that it shows again
// exactly the bars the program hid and did not show itself.

#include "platform/desktop/barwatch.h"

#include <QTest>

using plat::BarLedger;
using plat::BarWindow;
using Bars = std::vector<BarWindow>;

namespace {

// Records what the watcher asks of the desktop.
class RecordingDesktop final : public plat::Desktop {
public:
    explicit RecordingDesktop(std::vector<Bars>& shown) : shown_(shown) {}
    Bars findBars() override { return {}; }
    void hideBars(const Bars&) override {}
    void showBarsNoActivate(const Bars& bars) override { shown_.push_back(bars); }
    plat::PointerPos pointerPos() override { return {}; }
    void movePointerRelative(int, int) override {}

private:
    std::vector<Bars>& shown_;
};

std::string hide(BarWindow bar)
{
    return BarLedger::hideMessage(bar);
}
std::string show(BarWindow bar)
{
    return BarLedger::showMessage(bar);
}

}  // namespace

Q_DECLARE_METATYPE(Bars)

class BarLedgerTest : public QObject {
    Q_OBJECT

private slots:
    void ledger_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<Bars>("restored");
        const auto bytes = [](std::initializer_list<std::string> messages) {
            QByteArray all;
            for (const std::string& m : messages)
                all += QByteArray::fromStdString(m);
            return all;
        };
        QTest::newRow("nothing hidden") << QByteArray() << Bars{};
        QTest::newRow("hidden, program killed") << bytes({hide(0x1a00003), hide(0x2c00001)})
                                                << Bars{0x1a00003, 0x2c00001};
        QTest::newRow("hidden and shown by the program") << bytes({hide(0x1a00003), show(0x1a00003)}) << Bars{};
        QTest::newRow("one of two shown") << bytes({hide(0x10), hide(0x20), show(0x10)}) << Bars{0x20};
        QTest::newRow("shown, hidden again, killed") << bytes({hide(0x10), show(0x10), hide(0x10)}) << Bars{0x10};
        QTest::newRow("shown but never hidden") << bytes({show(0x30)}) << Bars{};
        QTest::newRow("the same bar told twice") << bytes({hide(0x10), hide(0x10)}) << Bars{0x10};
        QTest::newRow("garbage between messages")
            << QByteArray("junk\n") + bytes({hide(0x10)}) + "hide 0x\nhide 12\nshow 0x10 \nhide 0xzz\n\n" +
                   bytes({hide(0x20)})
            << Bars{0x10, 0x20};
        QTest::newRow("a message cut by the program's death") << bytes({hide(0x10)}) + "hide 0x2" << Bars{0x10};
        QTest::newRow("an endless line, then a message")
            << QByteArray(100'000, 'h') + "\n" + bytes({hide(0x40)}) << Bars{0x40};
        QTest::newRow("window 0 is no window") << QByteArray("hide 0x0\n") << Bars{};
    }

    // Every message split at every place, as reads of a socket may split it.
    void ledger()
    {
        QFETCH(QByteArray, stream);
        QFETCH(Bars, restored);
        const std::string_view all(stream.constData(), static_cast<std::size_t>(stream.size()));
        for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(7), all.size() + 1}) {
            BarLedger ledger;
            for (std::size_t at = 0; at < all.size(); at += piece)
                ledger.feed(all.substr(at, piece));
            QCOMPARE(ledger.stillHidden(), restored);
        }
    }

    void restoreShowsOnlyWhatIsStillHidden()
    {
        BarLedger ledger;
        ledger.feed(hide(0x10) + hide(0x20) + hide(0x30) + show(0x20));
        std::vector<Bars> shown;
        int opened = 0;
        plat::restoreHiddenBars(ledger, [&] {
            ++opened;
            return std::make_unique<RecordingDesktop>(shown);
        });
        QCOMPARE(opened, 1);
        QCOMPARE(shown, std::vector<Bars>{Bars({0x10, 0x30})});
    }

    // A program that showed its bars itself leaves the watcher nothing to do:
    // it does not even connect to the X server.
    void nothingToRestoreOpensNoDesktop()
    {
        BarLedger ledger;
        ledger.feed(hide(0x10) + show(0x10));
        int opened = 0;
        plat::restoreHiddenBars(ledger, [&] {
            ++opened;
            return std::unique_ptr<plat::Desktop>();
        });
        QCOMPARE(opened, 0);
    }

    // The X server gone with the program: nothing to show the bars on.
    void noDesktopIsNoFailure()
    {
        BarLedger ledger;
        ledger.feed(hide(0x10));
        int opened = 0;
        plat::restoreHiddenBars(ledger, [&] {
            ++opened;
            return std::unique_ptr<plat::Desktop>();
        });
        QCOMPARE(opened, 1);
    }
};

QTEST_GUILESS_MAIN(BarLedgerTest)
#include "barledger_test.moc"
