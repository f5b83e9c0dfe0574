#include "logging/log.h"
#include "tests/support/capturedlog.h"

#include <QTest>

#include <optional>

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
};

QTEST_GUILESS_MAIN(LogTest)
#include "log_test.moc"
