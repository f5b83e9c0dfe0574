#include "translations/translation.h"

#include <QCoreApplication>
#include <QTest>

Q_DECLARE_METATYPE(i18n::Language)

class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    void chosenFromTheLocale_data()
    {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<i18n::Language>("language");
        using L = i18n::Language;
        const QByteArray unset;
        QTest::newRow("nothing set") << unset << unset << unset << L::English;
        QTest::newRow("LANG=ru_RU.UTF-8") << unset << unset << QByteArray("ru_RU.UTF-8") << L::Russian;
        QTest::newRow("LANG=ru_UA.UTF-8") << unset << unset << QByteArray("ru_UA.UTF-8") << L::Russian;
        QTest::newRow("LANG=ru") << unset << unset << QByteArray("ru") << L::Russian;
        QTest::newRow("LANG=C.UTF-8") << unset << unset << QByteArray("C.UTF-8") << L::English;
        QTest::newRow("LANG=C") << unset << unset << QByteArray("C") << L::English;
        QTest::newRow("LANG=POSIX") << unset << unset << QByteArray("POSIX") << L::English;
        QTest::newRow("LANG=de_DE.UTF-8") << unset << unset << QByteArray("de_DE.UTF-8") << L::English;
        QTest::newRow("LANG=uk_UA.UTF-8") << unset << unset << QByteArray("uk_UA.UTF-8") << L::English;
        QTest::newRow("LC_MESSAGES before LANG") << unset << QByteArray("C.UTF-8") << QByteArray("ru_RU.UTF-8")
                                                 << L::English;
        QTest::newRow("LC_MESSAGES=ru before LANG=C") << unset << QByteArray("ru_RU.UTF-8") << QByteArray("C")
                                                      << L::Russian;
        QTest::newRow("LC_ALL before both") << QByteArray("C") << QByteArray("ru_RU.UTF-8")
                                            << QByteArray("ru_RU.UTF-8") << L::English;
        QTest::newRow("LC_ALL=ru") << QByteArray("ru_RU.UTF-8") << QByteArray("C") << QByteArray("C") << L::Russian;
        QTest::newRow("an empty LC_ALL counts as unset") << QByteArray("") << unset << QByteArray("ru_RU.UTF-8")
                                                         << L::Russian;
    }
    void chosenFromTheLocale()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lang);
        QFETCH(i18n::Language, language);
        const auto value = [](const QByteArray& v) { return v.isNull() ? nullptr : v.constData(); };
        QCOMPARE(i18n::languageOf(value(lcAll), value(lcMessages), value(lang)), language);
    }

    // The built-in translations load, and once installed they answer tr().
    void russianTextsInstalled()
    {
        i18n::Translation russian(i18n::Language::Russian);
        QCOMPARE(russian.text("FileError", "Cannot open file %1"), QStringLiteral("Не удаётся открыть файл %1"));
        QCOMPARE(QCoreApplication::translate("FileError", "Cannot open file %1"), QStringLiteral("Cannot open file %1"));
        russian.install();
        QCOMPARE(QCoreApplication::translate("FileError", "Cannot open file %1"),
                 QStringLiteral("Не удаётся открыть файл %1"));
        // A text nobody translated stays as it is.
        QCOMPARE(russian.text("FileError", "no such text"), QStringLiteral("no such text"));
    }
    void englishTextsAreTheSources()
    {
        const i18n::Translation english(i18n::Language::English);
        QCOMPARE(english.text("FileError", "Cannot open file %1"), QStringLiteral("Cannot open file %1"));
        QVERIFY(!english.haveQtTexts());
    }
    // Qt's own texts come from Debian's qt6-translations-l10n.
    void qtsOwnTextsInRussian()
    {
        i18n::Translation russian(i18n::Language::Russian);
        if (!russian.haveQtTexts())
            QSKIP("qt6-translations-l10n is not installed");
        russian.install();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    }
};

QTEST_GUILESS_MAIN(LanguageTest)
#include "language_test.moc"
