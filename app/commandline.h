#pragma once

#include "mainwindow/look.h"
#include "songs/songmode.h"
#include "translations/translation.h"

#include <QString>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The program's command line: our own options (GNU style, --name VALUE or
// --name=VALUE) and Qt's options, which are left for QApplication. Parsing
// is a pure function of the arguments, so it is tested without a display.
// Its texts are shown in the user's language, from translations that are
// loaded before the application object exists.
namespace cli {

// A sentence for the user, kept as its English source with %1, %2 ... and
// the values that fill them in until it is shown, so that it can be shown
// in the user's language. A source marked with
// QT_TRANSLATE_NOOP("CommandLine", ...) is translated; any other is shown
// as it stands.
struct Message {
    Message() = default;
    Message(const char* text) : source(text) {}
    Message(std::string text) : source(std::move(text)) {}
    Message(const char* text, std::vector<std::string> values) : source(text), args(std::move(values)) {}

    bool empty() const { return source.empty(); }
    QString text(const i18n::Translation& translation) const;
    // The English text, as the sources have it.
    std::string english() const;

    std::string source;
    std::vector<std::string> args;
};

// Exit statuses, as --help lists them.
inline constexpr int kExitClosed = 0;
inline constexpr int kExitNoDisplay = 1;
inline constexpr int kExitUsage = 2;
// --check: a file the piano would refuse.
inline constexpr int kExitCheckRefused = 1;

enum class Action {
    Run,          // start the piano
    ShowHelp,     // print helpText() and exit
    ShowVersion,  // print versionText() and exit
    Check,        // read the data files as the piano would, print what it finds, and exit
    Refuse,       // print the error and exit with kExitUsage
};

// What our options ask for; a new option adds its field here.
struct Settings {
    std::optional<std::string> dataDir;
    // Light the keys with the notes of a playing song.
    bool lightKeys = true;
    // --zoom: the factor the whole window is drawn at, or fit to the screen.
    struct Zoom {
        bool fit = false;
        double factor = 1.0;  // when not fit
    };
    std::optional<Zoom> zoom;
    // --songs: what a song button does.
    SongMode songMode = SongMode::Listen;
    // --verbose: the log's debug lines too.
    bool verbose = false;
    // --allow-screen-lock: the desktop may blank and lock the screen while
    // the piano runs.
    bool allowScreenLock = false;
    // --key-names, --key-colours, --pictures: what the keys and the buttons
    // show beyond the stored pictures.
    Look look;
    // --volume: the whole output's level, in percent of the full one.
    int volumePercent = 100;
    // --midi-in: the MIDI keyboards plugged in play the keys.
    bool midiIn = true;
    // --midi-out: the MIDI port played on instead of the built-in
    // synthesizer while it is there; empty for none.
    std::string midiOut;
    // --tempo: the speed songs and lessons play at, in percent of the song's
    // own; the pitch stays.
    int tempoPercent = 100;
    // --check, --json and the song files named after them.
    bool json = false;
    std::vector<std::string> checkFiles;
};

inline constexpr int kTempoMin = 25;
inline constexpr int kTempoMax = 200;

// The zoom steps --zoom takes and fit chooses from.
inline constexpr double kZoomMin = 1.0;
inline constexpr double kZoomMax = 4.0;
inline constexpr double kZoomStep = 0.25;

// The largest zoom, in steps of kZoomStep and never below 1, at which the
// main panel of `panelWidth` x `panelHeight` takes at most 90 % of the
// screen's width and 80 % of its height.
double fitZoom(int screenWidth, int screenHeight, int panelWidth, int panelHeight);

// The factor a --zoom draws at on a screen of `screenWidth` x `screenHeight`
// (0 x 0 when it is not known): fit's choice for fit, and for a factor
// larger than fit's, fit's choice too, so that the main panel and the
// controls at the top right stay on the screen. `reduced` tells the second.
struct ZoomChoice {
    double factor = 1.0;
    bool reduced = false;
};
ZoomChoice zoomForScreen(const Settings::Zoom& zoom, int screenWidth, int screenHeight, int panelWidth,
                         int panelHeight);

// When the screen has become `screenWidth` x `screenHeight` while the piano
// draws at `current`: the zoom to draw at from now on, chosen by the same
// rule as at start and from what was asked, not from what the last screen
// allowed (so a zoom brought down goes back up on a larger screen); nothing
// when `current` is still right or the size is not known.
std::optional<ZoomChoice> zoomForNewScreen(const Settings::Zoom& asked, double current, int screenWidth,
                                           int screenHeight, int panelWidth, int panelHeight);

struct Outcome {
    Action action = Action::Run;
    Settings settings;
    // Positions in argv of the arguments QApplication should see, the
    // program's name first, in their original order.
    std::vector<int> qtArguments;
    // A -platform or -display argument tells Qt where to show the window,
    // so no DISPLAY in the environment is needed.
    bool displayChosen = false;
    // The values of Qt's -platform and -display, empty when not given.
    std::string platformName;
    std::string displayName;
    // For Refuse: one line saying what is wrong, without the program's name.
    Message error;
};

// args[0] is the program's name.
Outcome parse(std::span<const std::string_view> args);
Outcome parse(int argc, const char* const* argv);

// The --help text; `program` is the name it was started as.
QString helpText(std::string_view program, const i18n::Translation& translation);
// "zvonkushka VERSION", the version being the build's project version.
std::string versionText();

// Makes dir the working directory, where the piano looks for its data
// files. Returns nothing on success, else why the folder cannot be used.
std::optional<Message> enterDataDir(const std::string& dir);

// The path the data files are opened by: `given` (--data's value) as it
// was written, a relative one taken from `startDir`, the folder the program
// was started in; `startDir` itself without --data. Empty when a relative
// folder or none is given and the start folder is not known: the files are
// then looked for in the working directory.
std::string dataFolderPath(const std::optional<std::string>& given, const std::string& startDir);

}  // namespace cli
