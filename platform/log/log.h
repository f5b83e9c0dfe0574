#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

// The platform layer's faults and recoveries, for the administrator's log.
// The platform knows nothing of the program's logging: each line goes to
// the one sink the program installs at start, before any of the platform's
// threads runs, and removes after they have ended; without one (tests,
// tools) lines are dropped. Lines are written from the platform's own
// threads; the render thread only keeps its lines with defer(), and
// another thread writes them with writeDeferred().
//
// A line's text is English with %1, %2 ... for its values, marked with
// PLAT_LOG_TEXT so that lupdate files it for translation (the program's
// lupdate reads PLAT_LOG_TEXT as QT_TRANSLATE_NOOP); the sink translates it
// in the context given. Values name things (a file, a server, a figure),
// never what a user's file holds.
#define PLAT_LOG_TEXT(context, text) text

namespace plat::log {

// The program's areas, each its own logging category. FluidSynth is the
// synthesizer's own lines, which are many: a category of their own, so that
// --verbose need not show them.
enum class Area { Sound, Songs, Files, Desktop, Midi, FluidSynth };
// Debug lines are shown only when asked for; Info is a recovery or the
// like, Warning a fault.
enum class Level { Debug, Info, Warning };

struct Line {
    Area area;
    Level level;
    const char* context;  // the translation context of `text`
    const char* text;     // English, marked with PLAT_LOG_TEXT
    std::span<const std::string_view> values;
};

class Sink {
public:
    virtual ~Sink() = default;
    // Called on any of the platform's threads; must be safe for that.
    virtual void write(const Line& line) = 0;
};

// Installs `sink`, or none with nullptr. The caller keeps it alive until
// it has removed it again.
void setSink(Sink* sink);

void write(Area area, Level level, const char* context, const char* text,
           std::initializer_list<std::string_view> values = {});

// Shorthands in the context every platform line uses, "Log".
inline void warning(Area area, const char* text, std::initializer_list<std::string_view> values = {})
{
    write(area, Level::Warning, "Log", text, values);
}
inline void info(Area area, const char* text, std::initializer_list<std::string_view> values = {})
{
    write(area, Level::Info, "Log", text, values);
}
inline void debug(Area area, const char* text, std::initializer_list<std::string_view> values = {})
{
    write(area, Level::Debug, "Log", text, values);
}

// Keeps a line from the render thread, which must not write one: the
// sink may allocate, lock and write to a file. Never allocates or waits;
// `value` is cut to a few hundred bytes, and when too many lines are kept
// at once the latest are dropped and counted.
void defer(Area area, Level level, const char* context, const char* text, std::string_view value);
// Writes the lines kept with defer(), oldest first, then one line saying
// how many were dropped, if any. Any thread but the render.
void writeDeferred();

}  // namespace plat::log
