#include "logging/log.h"

#include "platform/text/shownname.h"

Q_LOGGING_CATEGORY(lcProgram, "zvonkushka", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSound, "zvonkushka.sound", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSongs, "zvonkushka.songs", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFiles, "zvonkushka.files", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDesktop, "zvonkushka.desktop", QtInfoMsg)
Q_LOGGING_CATEGORY(lcMidi, "zvonkushka.midi", QtInfoMsg)
Q_LOGGING_CATEGORY(lcFluidSynth, "zvonkushka.fluidsynth", QtInfoMsg)

namespace applog {

namespace {

// Fills %1, %2 ... in one pass, so that a value holding "%2" stays as it is.
QString filled(const QString& pattern, std::span<const std::string_view> values)
{
    // A value may be a file's name in the encoding its folder was made
    // with; it is shown as the locale can.
    const auto at = [values](std::size_t i) { return plat::text::shownName(values[i]); };
    switch (values.size()) {
    case 0: return pattern;
    case 1: return pattern.arg(at(0));
    case 2: return pattern.arg(at(0), at(1));
    case 3: return pattern.arg(at(0), at(1), at(2));
    default: return pattern.arg(at(0), at(1), at(2), at(3));
    }
}

}  // namespace

const QLoggingCategory& category(plat::log::Area area)
{
    switch (area) {
    case plat::log::Area::Sound:
        return lcSound();
    case plat::log::Area::Songs:
        return lcSongs();
    case plat::log::Area::Files:
        return lcFiles();
    case plat::log::Area::Desktop:
        return lcDesktop();
    case plat::log::Area::Midi:
        return lcMidi();
    case plat::log::Area::FluidSynth:
        return lcFluidSynth();
    }
    return lcProgram();
}

Logging::Logging(const i18n::Translation& translation, bool verbose) : translation_(translation)
{
    qSetMessagePattern(QString::fromLatin1(kMessagePattern));
    // FluidSynth's own debug lines (hundreds at a start) only where
    // QT_LOGGING_RULES asks for them, which counts over these rules.
    if (verbose)
        QLoggingCategory::setFilterRules(
            QStringLiteral("zvonkushka*.debug=true\nzvonkushka.fluidsynth.debug=false"));
    plat::log::setSink(this);
}

Logging::~Logging()
{
    plat::log::setSink(nullptr);
}

void Logging::write(const plat::log::Line& line)
{
    const QLoggingCategory& cat = category(line.area);
    const QtMsgType type = line.level == plat::log::Level::Warning ? QtWarningMsg
                           : line.level == plat::log::Level::Info  ? QtInfoMsg
                                                                   : QtDebugMsg;
    if (!cat.isEnabled(type))
        return;
    // The translators are the application's only once it exists; the
    // platform may speak before that, while the sound starts.
    const QString text = filled(translation_.text(line.context, line.text), line.values);
    switch (type) {
    case QtWarningMsg:
        QMessageLogger(nullptr, 0, nullptr, cat.categoryName()).warning().noquote() << text;
        break;
    case QtInfoMsg:
        QMessageLogger(nullptr, 0, nullptr, cat.categoryName()).info().noquote() << text;
        break;
    default:
        QMessageLogger(nullptr, 0, nullptr, cat.categoryName()).debug().noquote() << text;
        break;
    }
}

}  // namespace applog
