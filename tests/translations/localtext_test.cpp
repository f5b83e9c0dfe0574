// The program's texts as bytes in the locale's character set.
#include "translations/localtext.h"

#include "platform/text/localecodeset.h"

#include <QTest>

#include <cstdlib>

class LocalTextTest : public QObject {
    Q_OBJECT

private slots:
    void encodedInTheSetNamed_data()
    {
        QTest::addColumn<QString>("codeset");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        const QString start = QString::fromUtf8("Запуск");
        QTest::newRow("UTF-8") << "UTF-8" << start << QByteArray("\xd0\x97\xd0\xb0\xd0\xbf\xd1\x83\xd1\x81\xd0\xba");
        QTest::newRow("utf8, as a locale may write it") << "utf8" << start
                                                         << QByteArray("\xd0\x97\xd0\xb0\xd0\xbf\xd1\x83\xd1\x81\xd0\xba");
        QTest::newRow("none") << "" << start << QByteArray("\xd0\x97\xd0\xb0\xd0\xbf\xd1\x83\xd1\x81\xd0\xba");
        // The C locale: UTF-8 is the better guess than question marks.
        QTest::newRow("ASCII") << "ANSI_X3.4-1968" << start
                               << QByteArray("\xd0\x97\xd0\xb0\xd0\xbf\xd1\x83\xd1\x81\xd0\xba");
        QTest::newRow("KOI8-R") << "KOI8-R" << start << QByteArray("\xfa\xc1\xd0\xd5\xd3\xcb");
        QTest::newRow("CP1251") << "CP1251" << start << QByteArray("\xc7\xe0\xef\xf3\xf1\xea");
        QTest::newRow("ISO-8859-5") << "ISO-8859-5" << start << QByteArray("\xb7\xd0\xdf\xe3\xe1\xda");
        QTest::newRow("KOI8-R has no guillemets") << "KOI8-R" << QString::fromUtf8("«Х»")
                                                  << QByteArray("<<\xe8>>");
        QTest::newRow("CP1251 has them") << "CP1251" << QString::fromUtf8("«Х»") << QByteArray("\xab\xd5\xbb");
        QTest::newRow("unknown set: UTF-8") << "NO-SUCH-SET" << start
                                            << QByteArray("\xd0\x97\xd0\xb0\xd0\xbf\xd1\x83\xd1\x81\xd0\xba");
        QTest::newRow("ASCII text in KOI8-R") << "KOI8-R" << "Usage: zvonkushka" << QByteArray("Usage: zvonkushka");
    }
    void encodedInTheSetNamed()
    {
        QFETCH(QString, codeset);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const std::string got = i18n::encodedFor(text, codeset.toStdString());
        QCOMPARE(QByteArray(got.data(), static_cast<qsizetype>(got.size())), bytes);
    }

    // A locale that is not installed still names its set.
    void theSetFromTheLocalesName_data()
    {
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("codeset");
        QTest::newRow("LANG") << "" << "xx_XX.KOI8-R" << "KOI8-R";
        QTest::newRow("a modifier") << "" << "xx_XX.CP1251@euro" << "CP1251";
        QTest::newRow("LC_ALL counts over LANG") << "xx_XX.CP1251" << "xx_XX.KOI8-R" << "CP1251";
        QTest::newRow("no set named") << "" << "xx_XX" << "";
    }
    void theSetFromTheLocalesName()
    {
        QFETCH(QString, lcAll);
        QFETCH(QString, lang);
        QFETCH(QString, codeset);
        const QByteArray savedAll = qgetenv("LC_ALL"), savedCtype = qgetenv("LC_CTYPE"), savedLang = qgetenv("LANG");
        qunsetenv("LC_CTYPE");
        if (lcAll.isEmpty())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", lcAll.toUtf8());
        qputenv("LANG", lang.toUtf8());
        const std::string got = plat::text::localeCodeset();
        const auto restore = [](const char* name, const QByteArray& value) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        restore("LC_ALL", savedAll);
        restore("LC_CTYPE", savedCtype);
        restore("LANG", savedLang);
        QCOMPARE(QString::fromStdString(got), codeset);
    }
};

QTEST_GUILESS_MAIN(LocalTextTest)
#include "localtext_test.moc"
