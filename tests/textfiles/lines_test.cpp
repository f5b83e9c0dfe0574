#include "mainwindow/textfiles/lines.h"

#include <QTest>

namespace {

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

class LinesTest : public QObject {
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::newRow("empty file has no lines") << QByteArray() << QByteArrayList{};
        QTest::newRow("no line end") << QByteArray("abc") << QByteArrayList{"abc"};
        QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArrayList{"a", "b"};
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArrayList{"a", "b"};
        QTest::newRow("CR") << QByteArray("a\rb\r") << QByteArrayList{"a", "b"};
        QTest::newRow("mixed") << QByteArray("a\r\nb\nc\rd") << QByteArrayList{"a", "b", "c", "d"};
        QTest::newRow("last line without end") << QByteArray("a\r\nb") << QByteArrayList{"a", "b"};
        QTest::newRow("lone CR LF CR LF") << QByteArray("\r\n\r\n") << QByteArrayList{"", ""};
        QTest::newRow("single LF") << QByteArray("\n") << QByteArrayList{""};
        QTest::newRow("LF CR is two ends") << QByteArray("\n\r") << QByteArrayList{"", ""};
        QTest::newRow("CR CR LF is two ends") << QByteArray("\r\r\n") << QByteArrayList{"", ""};
        QTest::newRow("blank lines inside") << QByteArray("a\n\n\nb") << QByteArrayList{"a", "", "", "b"};
        QTest::newRow("two final ends") << QByteArray("a\n\n") << QByteArrayList{"a", ""};
        QTest::newRow("spaces kept") << QByteArray(" 1 \r\n\t2") << QByteArrayList{" 1 ", "\t2"};
        QTest::newRow("NUL is an ordinary byte") << QByteArray("a\0b\nc", 5) << QByteArrayList{QByteArray("a\0b", 3), "c"};
    }
    void split()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArrayList, lines);
        QByteArrayList found;
        for (const auto& line : textfiles::splitLines(view(bytes)))
            found << QByteArray(line.data(), static_cast<qsizetype>(line.size()));
        QCOMPARE(found, lines);
    }

    void cursorStaysAtEnd()
    {
        const QByteArray bytes("one\r\ntwo\r\n");
        textfiles::LineCursor cursor(view(bytes));
        QCOMPARE(cursor.next(), std::optional<std::string_view>("one"));
        QCOMPARE(cursor.next(), std::optional<std::string_view>("two"));
        QVERIFY(!cursor.next());
        QVERIFY(!cursor.next());
    }

    void cursorLinesPointIntoTheBuffer()
    {
        const QByteArray bytes("first\nsecond");
        textfiles::LineCursor cursor(view(bytes));
        cursor.next();
        const auto second = cursor.next();
        QVERIFY(second);
        QCOMPARE(static_cast<const void*>(second->data()), static_cast<const void*>(bytes.constData() + 6));
    }
};

QTEST_APPLESS_MAIN(LinesTest)
#include "lines_test.moc"
