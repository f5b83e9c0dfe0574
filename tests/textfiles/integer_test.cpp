#include "mainwindow/textfiles/integer.h"

#include <QTest>

#include <limits>

class IntegerTest : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("value");
        constexpr int kMin = std::numeric_limits<int>::min();
        constexpr int kMax = std::numeric_limits<int>::max();
        const auto bad = [](const char* name, const QByteArray& text) { QTest::newRow(name) << text << false << 0; };
        const auto good = [](const char* name, const QByteArray& text, int value) {
            QTest::newRow(name) << text << true << value;
        };

        good("plain", "12", 12);
        good("zero", "0", 0);
        good("leading space", " 12", 12);
        good("leading spaces", "  7", 7);
        good("leading zeros", "00012", 12);
        good("minus", "-5", -5);
        good("plus", "+5", 5);
        good("minus zero", "-0", 0);
        good("spaces before sign", "  -5", -5);
        good("largest", "2147483647", kMax);
        good("smallest", "-2147483648", kMin);
        good("smallest with leading zeros", "-0002147483648", kMin);
        bad("trailing space", "12 ");
        bad("empty", "");
        bad("only spaces", "   ");
        bad("space after sign", "- 5");
        bad("two signs", "+-5");
        bad("sign alone", "-");
        bad("tab before", "\t7");
        bad("inner space", "1 2");
        bad("exponent", "1e3");
        bad("thousands separator", "1,000");
        bad("decimal point", "1.0");
        bad("one above largest", "2147483648");
        bad("one below smallest", "-2147483649");
        bad("far too large", "99999999999999999999999");
        bad("NUL inside", QByteArray("1\0" "2", 3));
        bad("NUL after", QByteArray("12\0", 3));
        bad("NUL before", QByteArray("\0" "12", 3));
        bad("CR after", "12\r");
        bad("Arabic-Indic three", "\xd9\xa3");
        bad("fullwidth one", "\xef\xbc\x91");
        bad("Latin-1 superscript two", "\xb2");

        good("dollar hex", "$18", 24);
        good("0x hex", "0x7F", 127);
        good("0X hex", "0X1f", 31);
        good("X hex", "X1a", 26);
        good("x hex", "x1A", 26);
        good("hex after spaces", " $10", 16);
        good("hex zero", "0x0", 0);
        good("largest positive hex", "$7FFFFFFF", kMax);
        good("hex all ones is -1", "$FFFFFFFF", -1);
        good("hex top bit is smallest", "$80000000", kMin);
        good("hex leading zeros do not count", "$000000000001", 1);
        bad("hex nine digits", "$100000000");
        bad("hex all ones and more", "0xFFFFFFFF0");
        bad("dollar minus", "$-1");
        bad("minus dollar", "-$1");
        bad("plus 0x", "+0x1");
        bad("0x alone", "0x");
        bad("dollar alone", "$");
        bad("x alone", "x");
        bad("bad hex digit", "$1G");
        bad("hex trailing space", "$1 ");
        bad("space inside prefix", "0 x1");

        good("million-digit zero run", QByteArray(1'000'000, '0') + "7", 7);
        bad("million nines", QByteArray(1'000'000, '9'));
        good("million spaces then number", QByteArray(1'000'000, ' ') + "3", 3);
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(int, value);
        const auto parsed = textfiles::parseInteger(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
        QCOMPARE(parsed.has_value(), valid);
        if (valid)
            QCOMPARE(*parsed, value);
    }
};

QTEST_APPLESS_MAIN(IntegerTest)
#include "integer_test.moc"
