#pragma once

#include "songs/songmode.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The program's command line: our own options (GNU style, --name VALUE or
// --name=VALUE) and Qt's options, which are left for QApplication. Parsing
// is a pure function of the arguments, so it is tested without a display.
namespace cli {

// Exit statuses, as --help lists them.
inline constexpr int kExitClosed = 0;
inline constexpr int kExitNoDisplay = 1;
inline constexpr int kExitUsage = 2;

enum class Action {
    Run,          // start the piano
    ShowHelp,     // print helpText() and exit
    ShowVersion,  // print versionText() and exit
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
};

// The zoom steps --zoom takes and fit chooses from.
inline constexpr double kZoomMin = 1.0;
inline constexpr double kZoomMax = 4.0;
inline constexpr double kZoomStep = 0.25;

// The largest zoom, in steps of kZoomStep and never below 1, at which the
// main panel of `panelWidth` x `panelHeight` takes at most 90 % of the
// screen's width and 80 % of its height.
double fitZoom(int screenWidth, int screenHeight, int panelWidth, int panelHeight);

struct Outcome {
    Action action = Action::Run;
    Settings settings;
    // Positions in argv of the arguments QApplication should see, the
    // program's name first, in their original order.
    std::vector<int> qtArguments;
    // A -platform or -display argument tells Qt where to show the window,
    // so no DISPLAY in the environment is needed.
    bool displayChosen = false;
    // For Refuse: one line saying what is wrong, without the program's name.
    std::string error;
};

// args[0] is the program's name.
Outcome parse(std::span<const std::string_view> args);
Outcome parse(int argc, const char* const* argv);

// The --help text; `program` is the name it was started as.
std::string helpText(std::string_view program);
// "zvonkushka VERSION", the version being the build's project version.
std::string versionText();

// Makes dir the working directory, where the piano looks for its data
// files. Returns nothing on success, else why the folder cannot be used.
std::optional<std::string> enterDataDir(const std::string& dir);

}  // namespace cli
