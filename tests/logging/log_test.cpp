#include "logging/log.h"
#include "logging/logoutput.h"
#include "tests/support/capturedlog.h"
#include "tests/support/ownedfd.h"

#include <QRegularExpression>
#include <QTest>

#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The platform layer's lines reach the program's log through the sink: in
// the area's category, at the line's level, translated, with the values
// filled in; debug lines only when asked for; nothing once the sink is gone.
class LogTest : public QObject {
    Q_OBJECT

    std::optional<CapturedLog> log_;
    QStringList takeLines() { return log_->take(); }

private slots:
    void init() { log_.emplace(CapturedLog::Form::CategoryLevelAndText); }
    void cleanup()
    {
        log_.reset();
        QLoggingCategory::setFilterRules(QString());
    }

    void linesGoToTheirAreasCategory_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<QString>("category");
        QTest::newRow("sound") << int(plat::log::Area::Sound) << "zvonkushka.sound";
        QTest::newRow("songs") << int(plat::log::Area::Songs) << "zvonkushka.songs";
        QTest::newRow("files") << int(plat::log::Area::Files) << "zvonkushka.files";
        QTest::newRow("desktop") << int(plat::log::Area::Desktop) << "zvonkushka.desktop";
        QTest::newRow("midi") << int(plat::log::Area::Midi) << "zvonkushka.midi";
        QTest::newRow("fluidsynth") << int(plat::log::Area::FluidSynth) << "zvonkushka.fluidsynth";
    }
    void linesGoToTheirAreasCategory()
    {
        QFETCH(int, area);
        QFETCH(QString, category);
        const i18n::Translation english(i18n::Language::English);
        const applog::Logging logging(english, false);
        plat::log::warning(static_cast<plat::log::Area>(area), "a fault in %1", {"x"});
        plat::log::info(static_cast<plat::log::Area>(area), "a recovery");
        QCOMPARE(takeLines(), (QStringList{category + " warning: a fault in x", category + " info: a recovery"}));
    }

    void translatedWithTheValuesFilledInOnce_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("line");
        QTest::newRow("English") << int(i18n::Language::English)
                                 << "zvonkushka.songs warning: the song /srv/%2 100%.mid cannot be played: it is "
                                    "larger than 1024 KiB";
        QTest::newRow("Russian") << int(i18n::Language::Russian)
                                 << QString::fromUtf8("zvonkushka.songs warning: песню /srv/%2 100%.mid сыграть "
                                                      "нельзя: она больше 1024 КиБ");
    }
    void translatedWithTheValuesFilledInOnce()
    {
        QFETCH(int, language);
        QFETCH(QString, line);
        const i18n::Translation translation(static_cast<i18n::Language>(language));
        const applog::Logging logging(translation, false);
        // A value that holds a placeholder stays as it is.
        plat::log::warning(plat::log::Area::Songs,
                           PLAT_LOG_TEXT("Log", "the song %1 cannot be played: it is larger than %2 KiB"),
                           {"/srv/%2 100%.mid", "1024"});
        QCOMPARE(takeLines(), QStringList{line});
    }

    void debugLinesOnlyWhenVerbose()
    {
        const i18n::Translation english(i18n::Language::English);
        {
            const applog::Logging quiet(english, false);
            plat::log::debug(plat::log::Area::Sound, "the sound plays on %1", {"a card"});
            QCOMPARE(takeLines(), QStringList{});
        }
        const applog::Logging verbose(english, true);
        plat::log::debug(plat::log::Area::Sound, "the sound plays on %1", {"a card"});
        QCOMPARE(takeLines(), QStringList{"zvonkushka.sound debug: the sound plays on a card"});
    }

    void nothingWithoutTheSink()
    {
        {
            const i18n::Translation english(i18n::Language::English);
            const applog::Logging logging(english, true);
        }
        plat::log::warning(plat::log::Area::Sound, "a fault");
        QCOMPARE(takeLines(), QStringList{});
    }

    // The administrator can still silence an area as in any Qt program.
    void filterRulesStillApply()
    {
        const i18n::Translation english(i18n::Language::English);
        const applog::Logging logging(english, false);
        QLoggingCategory::setFilterRules(QStringLiteral("zvonkushka.sound.info=false"));
        plat::log::info(plat::log::Area::Sound, "a recovery");
        plat::log::warning(plat::log::Area::Sound, "a fault");
        QCOMPARE(takeLines(), QStringList{"zvonkushka.sound warning: a fault"});
    }

    // The output writes every line on standard error in the log's form;
    // on the journal's own stream each carries the journal's priority.
    void journalPrioritiesOnlyOnTheJournalsStream_data()
    {
        QTest::addColumn<bool>("journal");
        QTest::addColumn<QString>("warningPrefix");
        QTest::addColumn<QString>("infoPrefix");
        QTest::newRow("a pipe") << false << "" << "";
        QTest::newRow("the journal's stream") << true << "<4>" << "<6>";
    }
    void journalPrioritiesOnlyOnTheJournalsStream()
    {
        QFETCH(bool, journal);
        QFETCH(QString, warningPrefix);
        QFETCH(QString, infoPrefix);
        int fds[2];
        QVERIFY(::pipe2(fds, O_CLOEXEC) == 0);
        const OwnedFd readEnd(fds[0]);
        OwnedFd writeEnd(fds[1]);
        struct stat st {};
        QVERIFY(::fstat(writeEnd.get(), &st) == 0);
        const std::string stream = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
        // Through Qt, whose lock the test's watchdog thread takes to read
        // the environment.
        qputenv("JOURNAL_STREAM", journal ? QByteArray::fromStdString(stream) : QByteArray("1:2"));
        {
            const i18n::Translation english(i18n::Language::English);
            const applog::LogOutput output(english, writeEnd.get());
            const applog::Logging logging(english, false);
            plat::log::warning(plat::log::Area::Songs, "a fault in %1", {"x"});
            plat::log::info(plat::log::Area::Sound, "a recovery");
        }
        qunsetenv("JOURNAL_STREAM");
        writeEnd.reset();
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = ::read(readEnd.get(), buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<std::size_t>(n));
        const QStringList lines = QString::fromStdString(got).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} ");
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(
                                        QRegularExpression::escape(warningPrefix) + stamp
                                        + QStringLiteral("zvonkushka\\.songs warning: a fault in x")))
                     .match(lines[0])
                     .hasMatch(),
                 qPrintable(lines[0]));
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(
                                        QRegularExpression::escape(infoPrefix) + stamp
                                        + QStringLiteral("zvonkushka\\.sound: a recovery")))
                     .match(lines[1])
                     .hasMatch(),
                 qPrintable(lines[1]));
    }
};

QTEST_GUILESS_MAIN(LogTest)
#include "log_test.moc"
