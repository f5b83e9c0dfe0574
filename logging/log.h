#pragma once

#include "platform/log/log.h"
#include "translations/translation.h"

#include <QLoggingCategory>
#include <QString>

// The administrator's log: faults and recoveries, one line each on
// standard error (and so in the journal, where systemd or the session
// passes standard error there), with the time, the category and what
// happened. Nothing is written while all is well beyond the start line.
// One category per area; debug lines are off unless --verbose (or
// QT_LOGGING_RULES) turns them on, FluidSynth's unless QT_LOGGING_RULES
// does.
//
// A line the program writes is translated:
//   qCWarning(lcSongs).noquote() << QCoreApplication::translate("Log", "...").arg(...);
// and names the file or device it is about, never what a user's file holds.
Q_DECLARE_LOGGING_CATEGORY(lcProgram)  // zvonkushka: the start line
Q_DECLARE_LOGGING_CATEGORY(lcSound)    // zvonkushka.sound: the synthesizer and the sound devices
Q_DECLARE_LOGGING_CATEGORY(lcSongs)    // zvonkushka.songs: song files and their playing
Q_DECLARE_LOGGING_CATEGORY(lcFiles)    // zvonkushka.files: the data files
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)  // zvonkushka.desktop: the desktop's bars, the pointer, the screen
Q_DECLARE_LOGGING_CATEGORY(lcMidi)     // zvonkushka.midi: MIDI keyboards and the MIDI output port
Q_DECLARE_LOGGING_CATEGORY(lcFluidSynth)  // zvonkushka.fluidsynth: the synthesizer's own lines

namespace applog {

// The category of a platform area.
const QLoggingCategory& category(plat::log::Area area);

// Sets the lines' form and which categories speak, and takes the platform
// layer's lines into the log, translated with `translation`, for as long as
// it lives. One is made at start, before anything that logs.
class Logging final : public plat::log::Sink {
public:
    Logging(const i18n::Translation& translation, bool verbose);
    ~Logging() override;
    Logging(const Logging&) = delete;
    Logging& operator=(const Logging&) = delete;

    void write(const plat::log::Line& line) override;

private:
    const i18n::Translation& translation_;
};

// The form of a line: time, category, what happened. QT_MESSAGE_PATTERN,
// where set, takes precedence, as in any Qt program.
inline constexpr const char* kMessagePattern =
    "%{time yyyy-MM-dd hh:mm:ss.zzz} %{category}%{if-warning} warning%{endif}%{if-critical} error%{endif}: "
    "%{message}";

}  // namespace applog
