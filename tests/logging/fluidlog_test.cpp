// FluidSynth's own messages reach the administrator's log in its form: the
// time, the sound area's category, the level; errors and warnings always,
// the rest only when asked for. One spoken from inside a render is not
// written there, where nothing may be written, but kept until another
// thread writes the kept lines.

#include "logging/log.h"
#include "tests/support/capturedlog.h"
#include "platform/engine/synthengine.h"

#include <fluidsynth.h>

#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <optional>
#include <vector>

namespace {

constexpr const char* kSmallSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// Speaks through FluidSynth's log from inside the render, once.
class SpeakingSource final : public plat::RenderSource {
public:
    void advance(int) override
    {
        if (!spoken_) {
            spoken_ = true;
            fluid_log(FLUID_WARN, "a warning from inside the render");
        }
    }
    bool busy() const override { return false; }

private:
    bool spoken_ = false;
};

}  // namespace

class FluidLogTest : public QObject {
    Q_OBJECT

    // The lines as the log's pattern forms them, the time taken off.
    std::optional<CapturedLog> log_;
    QStringList takeLines() { return log_->take(); }

private slots:
    void init() { log_.emplace(CapturedLog::Form::AsTheLogWritesIt); }
    void cleanup()
    {
        log_.reset();
        QLoggingCategory::setFilterRules(QString());
        qSetMessagePattern(QString());
    }

    // A file that starts as a SoundFont does and then holds nothing of one:
    // FluidSynth's own complaint, in the log's form, before the engine says
    // it cannot load it.
    void aBrokenSoundFontIsToldInTheLog_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("English") << int(i18n::Language::English) << "zvonkushka.fluidsynth warning: FluidSynth: ";
        QTest::newRow("Russian") << int(i18n::Language::Russian)
                                 << QString::fromUtf8("zvonkushka.fluidsynth warning: FluidSynth сообщает: ");
    }
    void aBrokenSoundFontIsToldInTheLog()
    {
        QFETCH(int, language);
        QFETCH(QString, prefix);
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("broken.sf2")).toStdString();
        {
            std::ofstream out(path, std::ios::binary);
            const char header[] = "RIFF\x48\0\0\0sfbk";
            out.write(header, sizeof header - 1);
            out << std::string(64, 'x');
        }
        const i18n::Translation translation(static_cast<i18n::Language>(language));
        const applog::Logging logging(translation, false);
        plat::SynthConfig config;
        config.soundFont = path;
        QVERIFY(!plat::SynthEngine::create(config));
        const QStringList lines = takeLines();
        QVERIFY2(!lines.isEmpty(), "FluidSynth said nothing of the broken file");
        for (const QString& line : lines)
            QVERIFY2(line.startsWith(prefix), qPrintable(line));
    }

    void levels_data()
    {
        QTest::addColumn<int>("fluidLevel");
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<QString>("line");  // empty: none
        QTest::newRow("panic") << int(FLUID_PANIC) << false << "zvonkushka.fluidsynth warning: FluidSynth: said";
        QTest::newRow("error") << int(FLUID_ERR) << false << "zvonkushka.fluidsynth warning: FluidSynth: said";
        QTest::newRow("warning") << int(FLUID_WARN) << false << "zvonkushka.fluidsynth warning: FluidSynth: said";
        QTest::newRow("info, quiet") << int(FLUID_INFO) << false << "";
        QTest::newRow("debug, quiet") << int(FLUID_DBG) << false << "";
        // FluidSynth's own chatter is not the piano's: --verbose leaves it out.
        QTest::newRow("info, verbose") << int(FLUID_INFO) << true << "";
        QTest::newRow("debug, verbose") << int(FLUID_DBG) << true << "";
        QTest::newRow("warning, verbose") << int(FLUID_WARN) << true << "zvonkushka.fluidsynth warning: FluidSynth: said";
    }
    void levels()
    {
        QFETCH(int, fluidLevel);
        QFETCH(bool, verbose);
        QFETCH(QString, line);
        // The handlers are FluidSynth's from the first engine made on.
        QVERIFY(!plat::SynthEngine::create(plat::SynthConfig{.soundFont = "/nonexistent.sf2"}));
        const i18n::Translation english(i18n::Language::English);
        const applog::Logging logging(english, verbose);
        fluid_log(fluidLevel, "%s", "said");
        QCOMPARE(takeLines(), line.isEmpty() ? QStringList{} : QStringList{line});
    }

    void aMessageFromARenderWaitsForAnotherThread()
    {
        const i18n::Translation english(i18n::Language::English);
        const applog::Logging logging(english, false);
        plat::SynthConfig config;
        config.soundFont = kSmallSoundFont;
        auto made = plat::SynthEngine::create(config);
        QVERIFY(made);
        const std::unique_ptr<plat::SynthEngine> engine = std::move(made).value();
        SpeakingSource source;
        engine->setSource(&source);
        std::vector<float> out(2 * 256);
        engine->renderInterleaved(out.data(), 256);
        engine->setSource(nullptr);
        QCOMPARE(takeLines(), QStringList{});
        plat::log::writeDeferred();
        QCOMPARE(takeLines(),
                 QStringList{QStringLiteral("zvonkushka.fluidsynth warning: FluidSynth: a warning from inside the render")});
        plat::log::writeDeferred();
        QCOMPARE(takeLines(), QStringList{});
    }
};

QTEST_GUILESS_MAIN(FluidLogTest)
#include "fluidlog_test.moc"
