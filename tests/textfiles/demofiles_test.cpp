// The data files shipped with the demo must read cleanly with the readers
// the program uses, so a careless edit of them is caught here.
#include "mainwindow/textfiles/helptext.h"
#include "mainwindow/textfiles/instrtable.h"
#include "platform/text/utf8.h"

#include <QFile>
#include <QTest>

#include <set>

namespace {

QByteArray readDemoFile(const char* name)
{
    QFile file(QStringLiteral(ZV_DEMO_SOURCE_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace

class DemoFilesTest : public QObject {
    Q_OBJECT
private slots:
    void instrumentTableHasTwelveDistinctPrograms()
    {
        const QByteArray bytes = readDemoFile("instr.ini");
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(bytes.count("\r\n"), textfiles::kInstrumentCount);
        const auto table = textfiles::parseInstrumentTable(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        QVERIFY(!table.badLine);
        QCOMPARE(table.valid, textfiles::kInstrumentCount);
        std::set<std::int32_t> distinct;
        for (const auto program : table.programs) {
            QVERIFY(program >= 0 && program <= 127);
            distinct.insert(program);
        }
        QCOMPARE(distinct.size(), std::size_t(textfiles::kInstrumentCount));
    }

    void helpTextIsWindows1251WithCrLf()
    {
        const QByteArray bytes = readDemoFile("help.tx");
        QVERIFY(!bytes.isEmpty());
        QVERIFY(!plat::text::decodeUtf8Strict(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
        QVERIFY(bytes.endsWith("\r\n"));
        const QString text = textfiles::decodeHelpText(bytes);
        QVERIFY(!text.contains(QChar::ReplacementCharacter));
        QVERIFY(text.contains(u"Привет"));
        for (const char* name : {"instr.ini", "help.tx", "fon.bmp", "1.mid"})
            QVERIFY2(text.contains(QLatin1String(name)), name);
        const auto lines = text.split(u'\n');
        QVERIFY(lines.size() >= 25 && lines.size() <= 40);
        for (const auto& line : lines)
            QVERIFY2(line.size() <= 60, qPrintable(line));
    }
};

QTEST_APPLESS_MAIN(DemoFilesTest)
#include "demofiles_test.moc"
