#include "formfixture.h"
#include "tests/support/capturedlog.h"
#include "translations/translation.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <optional>

namespace {

const QString kCaption = QString::fromUtf8("Звонкуша");
const QString kHelpTitle = QString::fromUtf8("Помощь");
const QString kHelpNotFound = QString::fromUtf8("Файл помощи не найден.. (help.tx)");

}  // namespace

// The window's own words follow the user's language: its file error boxes
// and the log's lines about the data files. What the window has always
// shown in Russian (its caption, the help panel's title, the line for a
// missing help file) is the same in every language.
class LanguageTest : public QObject {
    Q_OBJECT

    // The log lines written while a test runs, as "category: text".
    std::optional<CapturedLog> captured;
    // The captured lines of one category.
    QStringList linesOf(const QString& category) const
    {
        return captured->lines().filter(QRegularExpression("^" + QRegularExpression::escape(category) + ": "));
    }

private slots:
    void cleanup() { captured.reset(); }

    void missingFilesInTheUsersLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("errorBox");
        QTest::addColumn<QString>("instrumentsLine");
        QTest::addColumn<QString>("helpLine");
        QTest::newRow("English") << int(i18n::Language::English) << "Cannot open file %1."
                                 << "the instruments file %1 cannot be opened; the instrument buttons keep their "
                                    "defaults"
                                 << "the help text %1 is missing or cannot be read";
        QTest::newRow("Russian") << int(i18n::Language::Russian) << QString::fromUtf8("Не удаётся открыть файл %1.")
                                 << QString::fromUtf8("файл инструментов %1 не удаётся открыть; у кнопок "
                                                      "инструментов остаются инструменты по умолчанию")
                                 << QString::fromUtf8("текста помощи %1 нет, или его не удаётся прочитать");
    }
    void missingFilesInTheUsersLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, errorBox);
        QFETCH(QString, instrumentsLine);
        QFETCH(QString, helpLine);
        i18n::Translation translation(static_cast<i18n::Language>(language));
        translation.install();
        captured.emplace(CapturedLog::Form::CategoryAndText);

        FormFixture f;
        f.removeFile("instr.ini");
        TForm1& form = f.create();
        QCOMPARE(f.dialogs.errors, QStringList{errorBox.arg(f.path("instr.ini"))});
        QCOMPARE(linesOf("zvonkushka.files"), QStringList{"zvonkushka.files: " + instrumentsLine.arg(f.path("instr.ini"))});

        // The texts that were always Russian stay so.
        QCOMPARE(form.windowTitle(), kCaption);
        QCOMPARE(form.control<QLabel>("Label2")->text(), kHelpTitle);
        form.FormActivate();
        QCOMPARE(form.control<QPlainTextEdit>("Memo1")->toPlainText(), kHelpNotFound);
        QCOMPARE(linesOf("zvonkushka.files").size(), 2);
        QCOMPARE(linesOf("zvonkushka.files").last(), "zvonkushka.files: " + helpLine.arg(f.path("help.tx")));
    }

    // A line of the instruments file that is no number is shown to the user
    // in the error box, but the log gets its number only: what a user's file
    // holds never goes to the log.
    void badInstrumentLineIsLoggedByNumber_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("line");
        QTest::newRow("English") << int(i18n::Language::English)
                                 << "the instruments file %1 is refused from line 3 on: not a whole number; buttons 3 "
                                    "to 12 keep their defaults";
        QTest::newRow("Russian") << int(i18n::Language::Russian)
                                 << QString::fromUtf8("файл инструментов %1 не принят начиная со строки 3: это не "
                                                      "целое число; у кнопок с 3 по 12 остаются инструменты по "
                                                      "умолчанию");
    }
    void badInstrumentLineIsLoggedByNumber()
    {
        QFETCH(int, language);
        QFETCH(QString, line);
        i18n::Translation translation(static_cast<i18n::Language>(language));
        translation.install();
        captured.emplace(CapturedLog::Form::CategoryAndText);

        FormFixture f;
        f.writeFile("instr.ini", "5\r\n7\r\nsecret words\r\n9\r\n");
        f.create();
        QCOMPARE(f.dialogs.errors.size(), 1);
        QVERIFY2(f.dialogs.errors.first().contains("secret words"), qPrintable(f.dialogs.errors.first()));
        QCOMPARE(linesOf("zvonkushka.files"), QStringList{"zvonkushka.files: " + line.arg(f.path("instr.ini"))});
        QVERIFY2(captured->lines().filter("secret").isEmpty(), qPrintable(captured->lines().join('\n')));
    }
};

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
