// A file's name shown as the locale can: decoded by its character set, and
// every byte that is no character there written as \xNN, never lost.

#include "platform/text/shownname.h"

#include <QTest>

#include <string>

#include <locale.h>

class ShownNameTest : public QObject {
    Q_OBJECT

private slots:
    // Qt's own calls change the environment: the test's watchdog thread reads
    // it at each test function's start, under the same lock.
    void cleanup() { qunsetenv("LC_ALL"); }

    void shown_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        const QByteArray cp1251Music("/srv/\xcc\xf3\xe7\xfb\xea\xe0/instr.ini");
        QTest::newRow("plain") << "C.UTF-8" << QByteArray("/srv/piano/instr.ini") << "/srv/piano/instr.ini";
        QTest::newRow("UTF-8 in a UTF-8 locale")
            << "C.UTF-8" << QByteArray("/srv/\xd0\x9c\xd1\x83\xd0\xb7\xd1\x8b\xd0\xba\xd0\xb0")
            << QString::fromUtf8("/srv/Музыка");
        QTest::newRow("Windows-1251 in a UTF-8 locale")
            << "C.UTF-8" << cp1251Music << "/srv/\\xCC\\xF3\\xE7\\xFB\\xEA\\xE0/instr.ini";
        QTest::newRow("a UTF-8 sequence cut at the end")
            << "C.UTF-8" << QByteArray("a\xd0") << "a\\xD0";
        QTest::newRow("the C locale takes names as UTF-8")
            << "C" << QByteArray("/srv/\xd0\x9c/\xff") << QString::fromUtf8("/srv/М/\\xFF");
    }
    void shown()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        if (const locale_t there = ::newlocale(LC_CTYPE_MASK, locale.toLatin1().constData(), nullptr))
            ::freelocale(there);
        else
            QSKIP("the locale is not installed here");
        qputenv("LC_ALL", locale.toLatin1());
        QCOMPARE(plat::text::shownName(std::string_view(name.constData(), static_cast<std::size_t>(name.size()))),
                 shown);
    }

    // A locale that is not installed here still names its set, and names
    // are shown by it, as the program's own texts are written in it.
    void byTheSetOfALocaleNotInstalled_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("KOI8-R") << QByteArray("xx_XX.KOI8-R") << QByteArray("/srv/\xed\xd5\xda\xd9\xcb\xc1")
                                << QString::fromUtf8("/srv/Музыка");
        QTest::newRow("Windows-1251") << QByteArray("xx_XX.CP1251") << QByteArray("/srv/\xcc\xf3\xe7\xfb\xea\xe0")
                                      << QString::fromUtf8("/srv/Музыка");
        QTest::newRow("no set named: UTF-8") << QByteArray("xx_XX") << QByteArray("/srv/\xd0\x9c/\xff")
                                             << QString::fromUtf8("/srv/М/\\xFF");
    }
    void byTheSetOfALocaleNotInstalled()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        if (const locale_t there = ::newlocale(LC_CTYPE_MASK, locale.constData(), nullptr)) {
            ::freelocale(there);
            QSKIP("the locale is installed here");
        }
        qputenv("LC_ALL", locale);
        QCOMPARE(plat::text::shownName(std::string_view(name.constData(), static_cast<std::size_t>(name.size()))),
                 shown);
    }

    // A locale of another character set (ru_RU.CP1251, KOI8-R) decodes by it.
    void inTheLocalesCharacterSet_data()
    {
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Windows-1251") << QByteArray("CP1251") << QByteArray("/srv/\xcc\xf3\xe7\xfb\xea\xe0")
                                      << QString::fromUtf8("/srv/Музыка");
        QTest::newRow("KOI8-R") << QByteArray("KOI8-R") << QByteArray("/srv/\xed\xd5\xda\xd9\xcb\xc1")
                                << QString::fromUtf8("/srv/Музыка");
        QTest::newRow("UTF-8 bytes in a Windows-1251 locale are its letters")
            << QByteArray("CP1251") << QByteArray("\xd0\x9c") << QString::fromUtf8("Рњ");
    }
    void inTheLocalesCharacterSet()
    {
        QFETCH(QByteArray, charset);
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        QCOMPARE(plat::text::shownName(std::string_view(name.constData(), static_cast<std::size_t>(name.size())),
                                       charset.constData()),
                 shown);
    }
};

QTEST_GUILESS_MAIN(ShownNameTest)
#include "shownname_test.moc"
