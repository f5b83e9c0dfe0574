#include "app/commandline.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

#ifndef ZV_VERSION
#error "ZV_VERSION must be defined by the build (the project version)"
#endif

namespace cli {

namespace {

constexpr const char* kContext = "CommandLine";

std::string quoted(std::string_view s)
{
    std::string q(1, '"');
    q.append(s).push_back('"');
    return q;
}

// "2", "2.5", "1.25": a factor from the zoom steps, written in plain digits.
std::optional<double> parseZoomFactor(std::string_view text)
{
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    double whole = 0.0, fraction = 0.0, scale = 1.0;
    bool point = false, digits = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                scale /= 10.0;
                fraction += (c - '0') * scale;
            } else {
                whole = whole * 10.0 + (c - '0');
            }
        } else {
            return std::nullopt;
        }
    }
    const double factor = whole + fraction;
    const double steps = (factor - kZoomMin) / kZoomStep;
    if (!digits || factor < kZoomMin || factor > kZoomMax || steps != static_cast<double>(static_cast<int>(steps)))
        return std::nullopt;
    return factor;
}

// "50", "100": a whole percent in plain digits (no sign, no spaces), from
// `least` to `most`.
std::optional<int> parsePercent(std::string_view text, int least, int most)
{
    if (text.empty() || text.size() > 3 || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int percent = 0;
    for (char c : text)
        percent = percent * 10 + (c - '0');
    if (percent < least || percent > most)
        return std::nullopt;
    return percent;
}

// One of our options. The table below is the single place an option is
// declared: the parser and --help both read it.
struct Option {
    std::string_view name;       // the long name, used as --name
    char shortName;              // used as -c, or '\0'
    std::string_view valueName;  // empty for an option without a value
    // Marked with QT_TRANSLATE_NOOP("CommandLine", ...), so it is translated.
    std::string_view help;
    // Records the option in the outcome; returns an error message, or an
    // empty one when the value is acceptable.
    Message (*apply)(Outcome& outcome, std::string_view value);
};

constexpr Option kOptions[] = {
    {"data", '\0', "DIR", QT_TRANSLATE_NOOP("CommandLine", "read the data files from DIR, not the working directory"),
     [](Outcome& o, std::string_view dir) -> Message {
         if (dir.empty())
             return QT_TRANSLATE_NOOP("CommandLine", "--data needs a folder name");
         o.settings.dataDir = std::string(dir);
         return {};
     }},
    {"plain-keys", '\0', "", QT_TRANSLATE_NOOP("CommandLine", "do not light the keys with the notes of a playing song"),
     [](Outcome& o, std::string_view) -> Message {
         o.settings.lightKeys = false;
         return {};
     }},
    {"zoom", '\0', "F", QT_TRANSLATE_NOOP("CommandLine", "draw the window F times as large (1-4 by 0.25, or fit)"),
     [](Outcome& o, std::string_view value) -> Message {
         if (value == "fit") {
             o.settings.zoom = Settings::Zoom{true, 1.0};
             return {};
         }
         const std::optional<double> factor = parseZoomFactor(value);
         if (!factor)
             return {QT_TRANSLATE_NOOP("CommandLine",
                                       "--zoom takes fit or a factor from 1 to 4 in steps of 0.25 (1, 1.25, 1.5 ... 4), "
                                       "not %1"),
                     {quoted(value)}};
         o.settings.zoom = Settings::Zoom{false, *factor};
         return {};
     }},
    {"songs", '\0', "MODE", QT_TRANSLATE_NOOP("CommandLine", "how song buttons play: listen (default), follow or magic"),
     [](Outcome& o, std::string_view mode) -> Message {
         if (mode == "listen")
             o.settings.songMode = SongMode::Listen;
         else if (mode == "follow")
             o.settings.songMode = SongMode::Follow;
         else if (mode == "magic")
             o.settings.songMode = SongMode::Magic;
         else
             return {QT_TRANSLATE_NOOP("CommandLine", "--songs takes listen, follow or magic, not %1"), {quoted(mode)}};
         return {};
     }},
    {"key-names", '\0', "NAMES",
     QT_TRANSLATE_NOOP("CommandLine", "name the keys' notes: letters, solfege or none"),
     [](Outcome& o, std::string_view names) -> Message {
         if (names == "letters")
             o.settings.look.keyNames = KeyNames::Letters;
         else if (names == "solfege")
             o.settings.look.keyNames = KeyNames::Solfege;
         else if (names == "none")
             o.settings.look.keyNames = KeyNames::None;
         else
             return {QT_TRANSLATE_NOOP("CommandLine", "--key-names takes letters, solfege or none, not %1"),
                     {quoted(names)}};
         return {};
     }},
    {"key-colours", '\0', "", QT_TRANSLATE_NOOP("CommandLine", "colour each key by its note, as children's lessons do"),
     [](Outcome& o, std::string_view) -> Message {
         o.settings.look.keyColours = true;
         return {};
     }},
    {"pictures", '\0', "",
     QT_TRANSLATE_NOOP("CommandLine", "pictures on the instrument buttons, 1.png..6.png on songs"),
     [](Outcome& o, std::string_view) -> Message {
         o.settings.look.pictures = true;
         return {};
     }},
    {"volume", '\0', "PERCENT", QT_TRANSLATE_NOOP("CommandLine", "the loudest the piano plays, 1-100 (default 100)"),
     [](Outcome& o, std::string_view value) -> Message {
         const std::optional<int> percent = parsePercent(value, 1, 100);
         if (!percent)
             return {QT_TRANSLATE_NOOP("CommandLine", "--volume takes a whole percent from 1 to 100, not %1"),
                     {quoted(value)}};
         o.settings.volumePercent = *percent;
         return {};
     }},
    {"midi-in", '\0', "WHICH",
     QT_TRANSLATE_NOOP("CommandLine", "MIDI keyboards that play the keys: all (default) or none"),
     [](Outcome& o, std::string_view which) -> Message {
         if (which == "all")
             o.settings.midiIn = true;
         else if (which == "none")
             o.settings.midiIn = false;
         else
             return {QT_TRANSLATE_NOOP("CommandLine", "--midi-in takes all or none, not %1"), {quoted(which)}};
         return {};
     }},
    {"midi-out", '\0', "PORT",
     QT_TRANSLATE_NOOP("CommandLine", "play on the MIDI port PORT, not the built-in synthesizer"),
     [](Outcome& o, std::string_view port) -> Message {
         if (port.empty())
             return QT_TRANSLATE_NOOP("CommandLine", "--midi-out needs a port's name");
         o.settings.midiOut = std::string(port);
         return {};
     }},
    {"tempo", '\0', "PERCENT",
     QT_TRANSLATE_NOOP("CommandLine", "songs and lessons at PERCENT of their speed, 25-200"),
     [](Outcome& o, std::string_view value) -> Message {
         const std::optional<int> percent = parsePercent(value, kTempoMin, kTempoMax);
         if (!percent)
             return {QT_TRANSLATE_NOOP("CommandLine", "--tempo takes a whole percent from 25 to 200, not %1"),
                     {quoted(value)}};
         o.settings.tempoPercent = *percent;
         return {};
     }},
    {"check", '\0', "",
     QT_TRANSLATE_NOOP("CommandLine", "check the data files (or the songs named) and exit"),
     [](Outcome& o, std::string_view) -> Message {
         o.action = Action::Check;
         return {};
     }},
    {"json", '\0', "", QT_TRANSLATE_NOOP("CommandLine", "with --check: one JSON object a file"),
     [](Outcome& o, std::string_view) -> Message {
         o.settings.json = true;
         return {};
     }},
    {"allow-screen-lock", '\0', "",
     QT_TRANSLATE_NOOP("CommandLine", "let the desktop lock and blank the screen"),
     [](Outcome& o, std::string_view) -> Message {
         o.settings.allowScreenLock = true;
         return {};
     }},
    {"verbose", '\0', "", QT_TRANSLATE_NOOP("CommandLine", "write the log's debug lines too, not only faults"),
     [](Outcome& o, std::string_view) -> Message {
         o.settings.verbose = true;
         return {};
     }},
    {"help", 'h', "", QT_TRANSLATE_NOOP("CommandLine", "show this help and exit"),
     [](Outcome& o, std::string_view) -> Message {
         o.action = Action::ShowHelp;
         return {};
     }},
    {"version", '\0', "", QT_TRANSLATE_NOOP("CommandLine", "show the program's name and version and exit"),
     [](Outcome& o, std::string_view) -> Message {
         o.action = Action::ShowVersion;
         return {};
     }},
};

// Options QApplication understands, which reach it unchanged. Qt takes them
// with one dash or two. Listed rather than passed on blindly, so that a
// mistyped option of ours is reported instead of silently ignored by Qt.
struct QtOption {
    std::string_view name;
    bool takesValue;
    bool valueAfterEquals;  // also accepted as -name=VALUE
};

constexpr QtOption kQtOptions[] = {
    {"platform", true, false},   {"platformpluginpath", true, false}, {"platformtheme", true, false},
    {"plugin", true, false},     {"qwindowgeometry", true, false},    {"qwindowtitle", true, false},
    {"qwindowicon", true, false}, {"session", true, false},           {"display", true, false},
    {"geometry", true, false},   {"title", true, false},              {"name", true, false},
    {"visual", true, false},     {"style", true, true},               {"stylesheet", true, true},
    {"qmljsdebugger", false, true}, {"reverse", false, false},        {"widgetcount", false, false},
    {"nograb", false, false},    {"dograb", false, false},            {"sync", false, false},
};

const Option* findOption(std::string_view name)
{
    const auto* it = std::find_if(std::begin(kOptions), std::end(kOptions),
                                  [name](const Option& o) { return o.name == name; });
    return it == std::end(kOptions) ? nullptr : it;
}

const Option* findShortOption(char c)
{
    const auto* it = std::find_if(std::begin(kOptions), std::end(kOptions),
                                  [c](const Option& o) { return o.shortName != '\0' && o.shortName == c; });
    return it == std::end(kOptions) ? nullptr : it;
}

const QtOption* findQtOption(std::string_view name)
{
    const auto* it = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                  [name](const QtOption& o) { return o.name == name; });
    return it == std::end(kQtOptions) ? nullptr : it;
}

Outcome refuse(Outcome outcome, Message message)
{
    outcome.action = Action::Refuse;
    outcome.error = std::move(message);
    return outcome;
}

// Splits "name=value" after the dashes; hasValue tells "name=" from "name".
struct Token {
    std::string_view name;
    std::string_view value;
    bool hasValue = false;
};

Token split(std::string_view withoutDashes)
{
    const auto eq = withoutDashes.find('=');
    if (eq == std::string_view::npos)
        return {withoutDashes, {}, false};
    return {withoutDashes.substr(0, eq), withoutDashes.substr(eq + 1), true};
}

}  // namespace

Outcome parse(std::span<const std::string_view> args)
{
    Outcome out;
    if (args.empty())
        return out;
    out.qtArguments.push_back(0);
    const int count = static_cast<int>(args.size());
    const bool checking = std::find(args.begin() + 1, args.end(), std::string_view("--check")) != args.end();
    for (int i = 1; i < count; ++i) {
        const std::string_view arg = args[static_cast<std::size_t>(i)];
        // Song files for --check, wherever it stands; without it, an argument
        // that is no option is refused as it always was.
        if (arg.size() < 2 || arg[0] != '-') {
            if (!checking)
                return refuse(out, {QT_TRANSLATE_NOOP("CommandLine",
                                                      "unexpected argument %1 (the piano takes options only)"),
                                    {quoted(arg)}});
            out.settings.checkFiles.emplace_back(arg);
            continue;
        }

        const bool twoDashes = arg.starts_with("--");
        const Token token = split(arg.substr(twoDashes ? 2 : 1));
        const Option* ours = nullptr;
        if (twoDashes)
            ours = findOption(token.name);
        else if (arg.size() == 2)
            ours = findShortOption(arg[1]);

        if (ours) {
            std::string_view value;
            if (ours->valueName.empty()) {
                if (token.hasValue)
                    return refuse(out, {QT_TRANSLATE_NOOP("CommandLine", "option --%1 takes no value"),
                                        {std::string(ours->name)}});
            } else if (token.hasValue) {
                value = token.value;
            } else if (i + 1 < count) {
                value = args[static_cast<std::size_t>(++i)];
            } else {
                return refuse(out, {QT_TRANSLATE_NOOP("CommandLine", "option --%1 needs a value: --%1 %2"),
                                    {std::string(ours->name), std::string(ours->valueName)}});
            }
            if (Message error = ours->apply(out, value); !error.empty())
                return refuse(out, std::move(error));
            // Help and version are answered at once, whatever follows.
            if (out.action == Action::ShowHelp || out.action == Action::ShowVersion)
                return out;
            continue;
        }

        const QtOption* qt = findQtOption(token.name);
        if (!qt)
            return refuse(out, {QT_TRANSLATE_NOOP("CommandLine", "unknown option %1; see --help"), {quoted(arg)}});
        if (token.hasValue && !qt->valueAfterEquals)
            return refuse(out, {QT_TRANSLATE_NOOP("CommandLine", "Qt's option -%1 takes its value as the next argument"),
                                {std::string(qt->name)}});
        out.qtArguments.push_back(i);
        if (qt->name == "platform" || qt->name == "display")
            out.displayChosen = true;
        std::string_view value = token.value;
        if (qt->takesValue && !token.hasValue) {
            if (i + 1 >= count)
                return refuse(out, {QT_TRANSLATE_NOOP("CommandLine", "Qt's option %1 needs a value"), {std::string(arg)}});
            out.qtArguments.push_back(++i);
            value = args[static_cast<std::size_t>(i)];
        }
        if (qt->name == "platform")
            out.platformName = value;
        else if (qt->name == "display")
            out.displayName = value;
    }
    if (out.action != Action::Check) {
        if (!out.settings.checkFiles.empty())
            return refuse(out, {QT_TRANSLATE_NOOP("CommandLine", "unexpected argument %1 (the piano takes options "
                                                                 "only, and song files after --check)"),
                                {quoted(out.settings.checkFiles.front())}});
        if (out.settings.json)
            return refuse(out, QT_TRANSLATE_NOOP("CommandLine", "--json goes with --check"));
    }
    return out;
}

double fitZoom(int screenWidth, int screenHeight, int panelWidth, int panelHeight)
{
    double best = kZoomMin;
    for (double f = kZoomMin; f <= kZoomMax; f += kZoomStep) {
        if (panelWidth * f <= 0.9 * screenWidth && panelHeight * f <= 0.8 * screenHeight)
            best = f;
    }
    return best;
}

ZoomChoice zoomForScreen(const Settings::Zoom& zoom, int screenWidth, int screenHeight, int panelWidth,
                         int panelHeight)
{
    if (screenWidth <= 0 || screenHeight <= 0)
        return {zoom.fit ? kZoomMin : zoom.factor, false};
    const double fit = fitZoom(screenWidth, screenHeight, panelWidth, panelHeight);
    if (zoom.fit)
        return {fit, false};
    if (zoom.factor > fit)
        return {fit, true};
    return {zoom.factor, false};
}

std::optional<ZoomChoice> zoomForNewScreen(const Settings::Zoom& asked, double current, int screenWidth,
                                           int screenHeight, int panelWidth, int panelHeight)
{
    if (screenWidth <= 0 || screenHeight <= 0)
        return std::nullopt;
    const ZoomChoice choice = zoomForScreen(asked, screenWidth, screenHeight, panelWidth, panelHeight);
    // Both are steps of kZoomStep, or the asked factor itself.
    if (std::abs(choice.factor - current) < 1e-9)
        return std::nullopt;
    return choice;
}

Outcome parse(int argc, const char* const* argv)
{
    std::vector<std::string_view> args;
    args.reserve(static_cast<std::size_t>(std::max(argc, 0)));
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    return parse(args);
}

QString helpText(std::string_view program, const i18n::Translation& translation)
{
    const auto translated = [&translation](const char* source) { return translation.text(kContext, source); };
    if (const auto slash = program.rfind('/'); slash != std::string_view::npos)
        program.remove_prefix(slash + 1);
    if (program.empty())
        program = "zvonkushka";
    // The synopsis lists every option but help and version from the table,
    // wrapped within 80 columns under its first item.
    std::vector<QString> items;
    for (const Option& o : kOptions) {
        if (o.name == "help" || o.name == "version" || o.name == "check" || o.name == "json")
            continue;
        QString item = QStringLiteral("[--") + QString::fromUtf8(o.name);
        if (!o.valueName.empty())
            item += u' ' + QString::fromUtf8(o.valueName);
        items.push_back(item + u']');
    }
    items.push_back(translated(QT_TRANSLATE_NOOP("CommandLine", "[Qt options]")));
    const QString usage = translated(QT_TRANSLATE_NOOP("CommandLine", "Usage:"));
    const QString name = QString::fromUtf8(program);
    const QString start = usage + u' ' + name;
    QString text;
    QString line = start;
    for (const QString& item : items) {
        if (line.size() + 1 + item.size() > 79 && line.size() > start.size()) {
            text += line + u'\n';
            line = QString(start.size(), u' ');
        }
        line += u' ' + item;
    }
    text += line + u'\n';
    text += QString(usage.size(), u' ') + u' ' + name
            + translated(QT_TRANSLATE_NOOP("CommandLine", " --check [--json] [--data DIR] [SONG.mid ...]\n"));
    text += QString(usage.size(), u' ') + u' ' + name + QStringLiteral(" --help | --version\n\n");
    text += translated(QT_TRANSLATE_NOOP("CommandLine", "A full-screen on-screen piano for children, played with the mouse alone.\n"
                                                "The \"X\" button at the top right closes it.\n\n"));
    text += translated(QT_TRANSLATE_NOOP("CommandLine",
                                 "Data files, read from the working directory, or from DIR with --data:\n"
                                 "  instr.ini     the instruments: twelve General MIDI program numbers 0-127,\n"
                                 "                one a line, for instrument buttons 1 to 12 (read at start)\n"
                                 "  fon.bmp       optional background picture, tiled over the window\n"
                                 "                (read at start)\n"
                                 "  help.tx       the help text, Windows-1251 or UTF-8 (read each time the window\n"
                                 "                becomes active, so it may be edited while the piano runs)\n"
                                 "  1.mid..6.mid  the songs of the six song buttons, standard MIDI files\n"
                                 "                (each read when its button is clicked)\n\n"));
    text += translated(QT_TRANSLATE_NOOP("CommandLine", "Options:\n"));
    for (const Option& o : kOptions) {
        std::string names = o.shortName != '\0' ? std::string{'-', o.shortName} + ", " : std::string("    ");
        names.append("--").append(o.name);
        if (!o.valueName.empty())
            names.append(" ").append(o.valueName);
        constexpr std::size_t column = 18;
        names.resize(std::max(column, names.size() + 2), ' ');
        text += QStringLiteral("  ") + QString::fromUtf8(names) + translated(o.help.data()) + u'\n';
    }
    text += translated(QT_TRANSLATE_NOOP("CommandLine",
                                 "\nQt's own options are passed on to Qt, e.g. -platform NAME, -display DISPLAY,\n"
                                 "-style STYLE, -reverse.\n\n"));
    text += translated(QT_TRANSLATE_NOOP("CommandLine", "Exit status:\n"));
    const std::pair<int, const char*> statuses[] = {
        {kExitClosed, QT_TRANSLATE_NOOP("CommandLine", "the piano was closed, or the help or version was shown")},
        {kExitNoDisplay, QT_TRANSLATE_NOOP("CommandLine", "there is no graphical display to show the piano on")},
        {kExitCheckRefused, QT_TRANSLATE_NOOP("CommandLine", "with --check: a file the piano would refuse")},
        {kExitUsage, QT_TRANSLATE_NOOP("CommandLine", "a wrong command line, or a data folder that cannot be used")},
    };
    for (const auto& [status, meaning] : statuses)
        text += QStringLiteral("  %1  ").arg(status) + translated(meaning) + u'\n';
    return text;
}

std::string versionText()
{
    return std::string("zvonkushka ") + ZV_VERSION;
}

std::optional<Message> enterDataDir(const std::string& dir)
{
    if (::chdir(dir.c_str()) == 0)
        return std::nullopt;
    const int error = errno;
    return Message(QT_TRANSLATE_NOOP("CommandLine", "cannot use the data folder %1: %2"),
                   {quoted(dir), std::strerror(error)});
}

std::string dataFolderPath(const std::optional<std::string>& given, const std::string& startDir)
{
    if (!given)
        return startDir;
    if (given->starts_with('/'))
        return *given;
    if (startDir.empty())
        return {};
    return startDir.ends_with('/') ? startDir + *given : startDir + '/' + *given;
}

namespace {

// Fills %1, %2 ... in one pass, so that a value holding "%2" stays as it is.
QString filled(const QString& pattern, const std::vector<std::string>& args)
{
    const auto at = [&args](std::size_t i) { return QString::fromLocal8Bit(args[i].c_str()); };
    switch (args.size()) {
    case 0: return pattern;
    case 1: return pattern.arg(at(0));
    case 2: return pattern.arg(at(0), at(1));
    default: return pattern.arg(at(0), at(1), at(2));
    }
}

}  // namespace

QString Message::text(const i18n::Translation& translation) const
{
    return filled(translation.text(kContext, source.c_str()), args);
}

std::string Message::english() const
{
    return filled(QString::fromUtf8(source.c_str()), args).toStdString();
}

}  // namespace cli
