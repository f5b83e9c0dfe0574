#include "mainwindow/textfiles/instrtable.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray lines(const QByteArrayList& list, const QByteArray& end = "\r\n")
{
    QByteArray bytes;
    for (const auto& line : list)
        bytes += line + end;
    return bytes;
}

QList<int> padded(QList<int> values)
{
    while (values.size() < textfiles::kInstrumentCount)
        values << 0;
    return values;
}

QByteArray toBytes(const std::string& s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

class InstrumentTableTest : public QObject {
    Q_OBJECT
private slots:
    void table_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("programs");  // the values read, one per valid instrument
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QByteArray>("badLine");

        QTest::newRow("three lines, the rest are 0") << lines({"0", "24", "40"}) << padded({0, 24, 40}) << false << QByteArray();
        QTest::newRow("empty file gives twelve zeros") << QByteArray() << padded({}) << false << QByteArray();
        QTest::newRow("fifteen lines, junk after the twelfth is ignored")
            << lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "junk", "", "$"})
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << false << QByteArray();
        QTest::newRow("bad line in the middle") << lines({"1", "2", "3", "4", "five", "6"}, "\n")
                                                << QList<int>{1, 2, 3, 4} << true << QByteArray("five");
        QTest::newRow("bad first line") << lines({"piano", "1"}) << QList<int>{} << true << QByteArray("piano");
        QTest::newRow("bad twelfth line")
            << lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12 "})
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11} << true << QByteArray("12 ");
        QTest::newRow("empty line is not a number") << QByteArray("5\n\n7") << QList<int>{5} << true << QByteArray("");
        QTest::newRow("a lone line end is one empty line") << QByteArray("\r\n") << QList<int>{} << true << QByteArray("");
        QTest::newRow("mixed line ends, no final end")
            << QByteArray("1\r2\r\n3\n4") << padded({1, 2, 3, 4}) << false << QByteArray();
        QTest::newRow("hex and negative") << lines({"$18", "-1", "0x7F", " 9"}) << padded({24, -1, 127, 9}) << false << QByteArray();
        QTest::newRow("NUL inside a number") << QByteArray("1\n2\0\n3", 6) << QList<int>{1} << true << QByteArray("2\0", 2);
        QTest::newRow("picture saved as instr.ini")
            << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0", 20) << QList<int>{} << true << QByteArray("\x89PNG");
        QTest::newRow("binary after good lines")
            << QByteArray("10\n11\n\xff\xfe\0\x01\x02\x80\r\n", 14) << QList<int>{10, 11} << true
            << QByteArray("\xff\xfe\0\x01\x02\x80", 6);
        const QByteArray longLine(1'000'000, 'A');
        QTest::newRow("million-character line") << lines({"8", "9", longLine, "1"}) << QList<int>{8, 9} << true << longLine;
        QTest::newRow("million-character number")
            << lines({QByteArray(999'999, '0') + "42", "1"}) << padded({42, 1}) << false << QByteArray();
        QTest::newRow("large file, only the first twelve lines matter")
            << lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}) + QByteArray(5'000'000, '\n') + "junk"
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << false << QByteArray();
    }
    void table()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, programs);
        QFETCH(bool, failed);
        QFETCH(QByteArray, badLine);
        const auto table = textfiles::parseInstrumentTable(view(bytes));
        QCOMPARE(table.valid, programs.size());
        QList<int> read;
        for (int i = 0; i < table.valid; ++i)
            read << table.programs[static_cast<std::size_t>(i)];
        QCOMPARE(read, programs);
        QCOMPARE(table.badLine.has_value(), failed);
        if (failed)
            QCOMPARE(toBytes(*table.badLine), badLine);
    }

    void applyKeepsInstrumentsAfterTheBadLine()
    {
        std::array<std::int32_t, textfiles::kInstrumentCount> current{};
        for (std::size_t i = 0; i < current.size(); ++i)
            current[i] = static_cast<std::int32_t>(100 + i);
        textfiles::parseInstrumentTable("7\n8\nbad\n9\n").applyTo(current);
        const std::array<std::int32_t, textfiles::kInstrumentCount> expected{7, 8, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111};
        QCOMPARE(current, expected);
    }

    void applyFillsMissingLinesWithZero()
    {
        std::array<std::int32_t, textfiles::kInstrumentCount> current{};
        current.fill(55);
        textfiles::parseInstrumentTable("7\r\n").applyTo(current);
        const std::array<std::int32_t, textfiles::kInstrumentCount> expected{7};
        QCOMPARE(current, expected);
    }

    void message_data()
    {
        QTest::addColumn<QByteArray>("badLine");
        QTest::addColumn<QString>("message");
        const QString tail = QStringLiteral("' is not a valid integer value");
        QTest::newRow("word") << QByteArray("abc") << "'abc" + tail;
        QTest::newRow("empty line") << QByteArray() << "'" + tail;
        QTest::newRow("trailing space stays") << QByteArray("12 ") << "'12 " + tail;
        QTest::newRow("Windows-1251 Cyrillic") << QByteArray("\xcf\xff\xf2\xfc \xa8\xeb\xee\xea") << u"'Пять Ёлок"_s + tail;
        QTest::newRow("NUL made visible") << QByteArray("7\0", 2) << "'7\\x00" + tail;
        QTest::newRow("tab and DEL made visible") << QByteArray("\t7\x7f") << "'\\x097\\x7F" + tail;
        QTest::newRow("undefined byte 0x98") << QByteArray("1\x98") << u"'1\uFFFD"_s + tail;
        QTest::newRow("sixty characters fit") << QByteArray(60, 'a') << "'" + QString(60, u'a') + tail;
        QTest::newRow("sixty-one are cut") << QByteArray(61, 'a') << "'" + QString(60, u'a') + u"…"_s + tail;
        QTest::newRow("million characters are cut") << QByteArray(1'000'000, 'b') << "'" + QString(60, u'b') + u"…"_s + tail;
        QTest::newRow("escape is not split at the cut")
            << QByteArray(58, 'c') + QByteArray(1, '\0') << "'" + QString(58, u'c') + u"…"_s + tail;
        QTest::newRow("NUL line") << QByteArray(3, '\0') << "'\\x00\\x00\\x00" + tail;
    }
    void message()
    {
        QFETCH(QByteArray, badLine);
        QFETCH(QString, message);
        QCOMPARE(textfiles::invalidIntegerMessage(view(badLine)), message);
    }

    // The head of a longer file: its last line is incomplete, so when the
    // table needs it, it is the bad line even if it reads as a number.
    void cutTable_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QList<int>>("programs");
        QTest::addColumn<QByteArray>("badLine");  // none: the table is whole
        QTest::newRow("cut inside the third line") << QByteArray("1\n2\n12") << QList<int>{1, 2} << QByteArray("12");
        QTest::newRow("cut at a line end") << QByteArray("1\n2\n") << QList<int>{1, 2} << QByteArray("");
        QTest::newRow("cut inside the first line") << QByteArray("   ") << QList<int>{} << QByteArray("   ");
        QTest::newRow("twelve whole lines before the cut")
            << lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, "\n") + "99"
            << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12} << QByteArray();
    }
    void cutTable()
    {
        QFETCH(QByteArray, head);
        QFETCH(QList<int>, programs);
        QFETCH(QByteArray, badLine);
        const auto table = textfiles::parseInstrumentTable(view(head), true);
        QList<int> read;
        for (int i = 0; i < table.valid; ++i)
            read << table.programs[static_cast<std::size_t>(i)];
        QCOMPARE(read, programs);
        QCOMPARE(table.badLine.has_value(), !badLine.isNull());
        if (table.badLine)
            QCOMPARE(toBytes(*table.badLine), badLine);
    }

    // The file itself: read no further than its twelve lines or the cap.
    void readFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("valid");
        QTest::addColumn<int>("badLineSize");  // -1: none
        const QByteArray twelve = lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
        const auto cap = static_cast<qsizetype>(textfiles::kMaxInstrumentBytes);
        QTest::newRow("demo-like table") << twelve << 12 << -1;
        QTest::newRow("twelve lines, then 5 MB") << twelve + QByteArray(5'000'000, 'x') << 12 << -1;
        QTest::newRow("a number just under the cap") << QByteArray(cap - 1, '0') + "7" << 12 << -1;
        QTest::newRow("a line past the cap") << "5\n" + QByteArray(cap, '0') + "7\n" << 1 << int(cap - 2);
        QTest::newRow("no line end in 3 MB") << QByteArray(3 * cap, ' ') << 0 << int(cap);
    }
    void readFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, valid);
        QFETCH(int, badLineSize);
        QTemporaryDir dir;
        QFile file(dir.filePath("instr.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        const auto table = textfiles::readInstrumentFile(file.fileName().toStdString());
        QVERIFY(table);
        QCOMPARE(table->valid, valid);
        QCOMPARE(table->badLine ? int(table->badLine->size()) : -1, badLineSize);
    }
};

QTEST_APPLESS_MAIN(InstrumentTableTest)
#include "instrtable_test.moc"
