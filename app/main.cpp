#include "app/closeonsignals.h"
#include "app/commandline.h"
#include "app/datacheck.h"
#include "app/firstpicture.h"
#include "art/art.h"
#include "app/soundnotice.h"
#include "logging/log.h"
#include "logging/logoutput.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/formlayout.h"
#include "mainwindow/tform1.h"
#include "midiin/devicekeyboardinput.h"
#include "midiout/midikeyboardoutput.h"
#include "platform/synth/builtinsynth.h"
#include "platform/bus/sessionbus.h"
#include "platform/desktop/barwatch.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/screensaver.h"
#include "platform/media/mediacommand.h"
#include "platform/midi/midiapi.h"
#include "platform/text/shownname.h"
#include "platform/log/logwriter.h"
#include "platform/mididevices/mididevices.h"
#include "platform/mididevices/routedport.h"
#include "lessons/medialessonsound.h"
#include "songs/mediasongs.h"
#include "translations/localtext.h"
#include "translations/translation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimer>
// Qt reads its scale factor once, at start; the zoom chosen again for a
// screen that changed size is set through its high-DPI scaling directly.
#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformscreen.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

constexpr int kFirstIconSide = 64;
constexpr std::chrono::milliseconds kFullIconDelay{1000};
// The SoundFont waits for the window's first picture, but never longer.
constexpr std::chrono::milliseconds kMostSoundFontWait{2000};

// Opened once: at the window's first picture, or when the program ends
// without one, so that the synthesizer's start never waits for nothing.
class Gate {
public:
    void open()
    {
        if (!opened_) {
            opened_ = true;
            promise_.set_value();
        }
    }
    std::shared_future<void> opened() const { return future_; }

private:
    std::promise<void> promise_;
    std::shared_future<void> future_ = promise_.get_future().share();
    bool opened_ = false;
};

bool haveDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
           || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

// The X display Qt is going to open, when it draws through X11: the name
// given with -display, or empty for $DISPLAY.
std::optional<std::string> x11Display(const cli::Outcome& command)
{
    const QByteArray platform = command.platformName.empty() ? qgetenv("QT_QPA_PLATFORM")
                                                             : QByteArray::fromStdString(command.platformName);
    const bool xcb = platform.isEmpty() || platform == "xcb" || platform.startsWith("xcb:")
                     || platform.startsWith("xcb;");
    return xcb ? std::optional(command.displayName) : std::nullopt;
}

// One line on a display Qt could not have opened.
QString unreachableDisplayText(const i18n::Translation& translation, const std::string& displayName)
{
    const QString name = displayName.empty() ? qEnvironmentVariable("DISPLAY") : QString::fromStdString(displayName);
    if (name.isEmpty()) {
        return translation.text("CommandLine",
                                QT_TRANSLATE_NOOP("CommandLine",
                                                  "cannot open an X display to show the piano on: DISPLAY is not "
                                                  "set (under Wayland the piano needs XWayland)."));
    }
    return translation
        .text("CommandLine", QT_TRANSLATE_NOOP("CommandLine", "cannot open the display \"%1\" to show the piano on: "
                                                              "no X server answers there, or it does not let this "
                                                              "user in."))
        .arg(name);
}

const formlayout::Control& mainPanel()
{
    return *std::ranges::find(formlayout::controls(), formlayout::Role::MainPanel, &formlayout::Control::role);
}

void logZoomReduced(const cli::Settings::Zoom& zoom, int screenWidth, int screenHeight, double factor)
{
    qCWarning(lcDesktop).noquote()
        << QCoreApplication::translate("Log", "--zoom %1 does not fit the %2 x %3 screen: drawing at %4, "
                                              "as --zoom fit would")
               .arg(zoom.factor)
               .arg(screenWidth)
               .arg(screenHeight)
               .arg(factor);
}

// Qt draws the whole window at the zoom when its scale factor says so; it is
// read once, when the application object is made, so it is set before.
// Returns the factor chosen.
double applyZoom(const cli::Settings::Zoom& zoom, const std::optional<plat::ScreenSize>& screen)
{
    const formlayout::Control& panel = mainPanel();
    const cli::ZoomChoice choice = cli::zoomForScreen(zoom, screen ? screen->width : 0, screen ? screen->height : 0,
                                                      panel.width, panel.height);
    if (choice.reduced)
        logZoomReduced(zoom, screen->width, screen->height, choice.factor);
    // The zoom is the whole factor: the desktop's own scaling does not come on top.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qputenv("QT_SCALE_FACTOR", QByteArray::number(choice.factor));
    return choice.factor;
}

// A --zoom chosen for the screen at start is chosen again, by the same rule,
// whenever the primary screen changes size or another becomes primary, so
// that a screen that shrank does not leave the panel and the controls at the
// top right partly off it, and `fit` fills a screen that grew. Qt's factor
// from start stays; the screen's own factor on top of it makes up the rest.
void followScreenWithZoom(TForm1& form, const cli::Settings::Zoom& asked, double startFactor)
{
    const auto check = [&form, asked, startFactor] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen || !screen->handle())
            return;
        // The screen's own pixels: its geometry in Qt is already divided by the zoom.
        const QSize pixels = screen->handle()->geometry().size();
        const formlayout::Control& panel = mainPanel();
        const std::optional<cli::ZoomChoice> next =
            cli::zoomForNewScreen(asked, QHighDpiScaling::factor(screen), pixels.width(), pixels.height(),
                                  panel.width, panel.height);
        if (!next)
            return;
        if (next->reduced)
            logZoomReduced(asked, pixels.width(), pixels.height(), next->factor);
        QHighDpiScaling::setScreenFactor(screen, next->factor / startFactor);
        form.ScreenChanged(screen->geometry());
        form.update();
    };
    // After the window has followed the change at the old zoom, so that the
    // last word is the new zoom's.
    const auto later = [&form, check] { QTimer::singleShot(0, &form, check); };
    const auto watch = [&form, later](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, &form, later);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &form, watch);
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &form, later);
}

// The one line written while all is well: which program, where its data
// is read from, and where its sound goes.
void logStart(const i18n::Translation& translation, const std::string& dataFolder)
{
    const QString folder = dataFolder.empty() ? QDir::currentPath() : plat::text::shownName(dataFolder);
    const QString version = QString::fromStdString(cli::versionText());
    const QString server = qEnvironmentVariable("PULSE_SERVER");
    if (server.isEmpty()) {
        qCInfo(lcProgram).noquote()
            << translation
                   .text("Log", QT_TRANSLATE_NOOP("Log", "%1 started; data folder %2; sound: the session's sound "
                                                         "server, or the sound card \"default\" without one"))
                   .arg(version, folder);
    } else {
        qCInfo(lcProgram).noquote()
            << translation
                   .text("Log", QT_TRANSLATE_NOOP("Log", "%1 started; data folder %2; sound: the sound server %3, "
                                                         "or the sound card \"default\" without one"))
                   .arg(version, folder, server);
    }
}

// Qt's accessibility bridge reaches the session bus from the first widget
// that changes, on the window's thread, and waits there for the bus's
// answer; desktop plug-ins of Qt's ask it too. It is kept from a bus that
// did not answer at start (one line says so), and the bridge stays off
// unless the desktop's accessibility or QT_LINUX_ACCESSIBILITY_ALWAYS_ON
// asks for it.
void keepQtFromSessionBus(const i18n::Translation& translation, const plat::bus::SessionBusLook& look)
{
    if (look.state == plat::bus::SessionBusLook::State::Silent) {
        qCWarning(lcDesktop).noquote()
            << translation
                   .text("Log", QT_TRANSLATE_NOOP("Log", "the session bus %1 does not answer (%2): the piano goes on "
                                                         "without it, the screen saver held off through the X server "
                                                         "alone"))
                   .arg(QString::fromStdString(look.address), QString::fromStdString(look.why));
    }
    if (plat::bus::keepQtOffSessionBus(look, qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")))
        qputenv("DBUS_SESSION_BUS_ADDRESS", plat::bus::kNoBusAddress);
}

// Standard error may be a pipe nobody reads: what it does not take at once
// is lost rather than waited for.
void printError(const QString& text)
{
    plat::log::writeWithoutWaiting(STDERR_FILENO, "zvonkushka: " + i18n::localBytes(text) + "\n");
}

// --check: no window, no sound; the readers' own log lines would only repeat
// what the report says.
int runCheck(const cli::Settings& settings, const std::string& dataFolder, i18n::Translation& translation)
{
    int argc = 1;
    char name[] = "zvonkushka";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    translation.install();
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    const std::vector<datacheck::FileReport> reports =
        settings.checkFiles.empty() ? datacheck::checkFolder(dataFolder) : datacheck::checkSongs(settings.checkFiles);
    // JSON is UTF-8 whatever the locale; the lines are for the user's terminal.
    const std::string out = settings.json ? datacheck::jsonReport(reports).toStdString()
                                          : i18n::localBytes(datacheck::textReport(reports));
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    return datacheck::exitStatus(reports) == 0 ? cli::kExitClosed : cli::kExitCheckRefused;
}

}  // namespace

int main(int argc, char** argv)
{
    // A log or a terminal whose reader has gone must not end the piano:
    // writes to it fail instead.
    std::signal(SIGPIPE, SIG_IGN);
    // The texts printed before the application object exists are translated
    // too, so the translations are loaded first.
    i18n::Translation translation(i18n::languageFromEnvironment());
    const cli::Outcome command = cli::parse(argc, argv);
    switch (command.action) {
    case cli::Action::ShowHelp:
        std::fputs(i18n::localBytes(cli::helpText(argc > 0 ? argv[0] : "", translation)).c_str(), stdout);
        return cli::kExitClosed;
    case cli::Action::ShowVersion:
        std::printf("%s\n", cli::versionText().c_str());
        return cli::kExitClosed;
    case cli::Action::Refuse:
        printError(command.error.text(translation));
        return cli::kExitUsage;
    case cli::Action::Check:
    case cli::Action::Run:
        break;
    }
    // The data files are opened by their folder's path rather than through
    // the working directory: a folder an administrator replaces while the
    // piano runs (removed and made again at the same path) is then read
    // anew, where the working directory would stay the removed one.
    std::error_code noStart;
    const std::string dataFolder =
        cli::dataFolderPath(command.settings.dataDir, std::filesystem::current_path(noStart).string());
    if (command.settings.dataDir) {
        if (const auto error = cli::enterDataDir(*command.settings.dataDir)) {
            printError(error->text(translation));
            return cli::kExitUsage;
        }
    }
    if (command.action == cli::Action::Check)
        return runCheck(command.settings, dataFolder, translation);
    // QApplication sees only Qt's arguments. The kept positions only ever
    // move towards the front, so argv is compacted in place.
    argc = 0;
    for (const int kept : command.qtArguments)
        argv[argc++] = argv[kept];
    argv[argc] = nullptr;

    // From here on faults go to the log; the program's own texts are in the
    // user's language there too. Its writer starts once the watcher below
    // has been forked; until then a line goes to standard error directly.
    std::optional<applog::LogOutput> logOutput;
    applog::Logging logging(translation, command.settings.verbose);

    if (!command.displayChosen && !haveDisplay()) {
        printError(translation.text("CommandLine",
                                    QT_TRANSLATE_NOOP("CommandLine",
                                                      "there is no graphical display to show the piano on "
                                                      "(DISPLAY is not set).\n"
                                                      "Start it from a desktop session, or under Xvfb.")));
        return cli::kExitNoDisplay;
    }
    // Wayland lets no program move the pointer, which keeping the pointer in
    // the window needs; XWayland does.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt aborts the program when its X display cannot be opened; asked
    // first, the user gets one line and the usual status, and nothing has
    // been started that could be left behind. The answer also gives the
    // screen's size, which the zoom needs before Qt starts.
    std::optional<plat::ScreenSize> x11Screen;
    const std::optional<std::string> display = x11Display(command);
    if (display) {
        x11Screen = plat::primaryScreenSize(*display);
        if (!x11Screen) {
            printError(unreachableDisplayText(translation, *display));
            return cli::kExitNoDisplay;
        }
    }
    // Before Qt or any thread starts, while this is the only thread: the
    // watcher that shows the desktop's bars again should the program die
    // without doing so, and sees that nothing is left once the X server is.
    plat::BarWatcher barWatcher = plat::BarWatcher::start(display);
    logOutput.emplace(translation);
    // Qt reaches the session bus from the window's thread, and would wait
    // there for ever on one that never answers; it is looked at first, on
    // a thread of its own, while the program starts.
    plat::bus::SessionBusProbe sessionBusProbe;
    logStart(translation, dataFolder);

    // The environment is set for Qt once the look has ended: the bus
    // library's calls read it (the resolver's settings, for a TCP address),
    // and no other thread may change it meanwhile. The log's writer never
    // reads it.
    const plat::bus::SessionBusLook sessionBus = sessionBusProbe.result();
    keepQtFromSessionBus(translation, sessionBus);
    const double startZoom = command.settings.zoom ? applyZoom(*command.settings.zoom, x11Screen) : 1.0;

    // Reaching the sound server and loading the SoundFont begin now, but the
    // load, all of it work for a core, waits for the window's first picture:
    // on a machine with two cores it would take turns with the window's
    // start, the X server and the window manager, and the window came about
    // 20 ms later for it. Keys touched meanwhile are held, then played.
    Gate windowShown;
    plat::BuiltinSynthOptions synthOptions;
    synthOptions.synth.volumePercent = command.settings.volumePercent;
    synthOptions.beforeBackgroundStart = [shown = windowShown.opened()] { shown.wait_for(kMostSoundFontWait); };
    plat::BuiltinSynth synth(synthOptions);
    synth.startInBackground();

    QApplication app(argc, argv);
    translation.install();
    // The window system is handed every icon size as plain pixels, converted
    // twice on the way to the window's first picture: the 128- and
    // 256-pixel ones, nearly all of those pixels, come once the window is up.
    QApplication::setWindowIcon(art::windowIcon(kFirstIconSide));

    // The MIDI keyboards plugged in, and the port asked to play on: the
    // devices' thread opens the sequencer's and JACK's clients, so nothing
    // of it holds the window back, and a machine without them only gets a
    // line in the log. The keys and the instruments reach the port while it
    // is there, the built-in synthesizer while it is not.
    DeviceKeyboardInput midiKeys;
    plat::MidiDevicesOptions midiOptions;
    midiOptions.input = command.settings.midiIn;
    midiOptions.outputPort = command.settings.midiOut;
    midiOptions.playBuiltin = [&synth](plat::ShortMessage message) { return synth.playLive(message); };
    midiOptions.keysWaiting = [&midiKeys] { midiKeys.keysWaiting(); };
    plat::MidiDevices midiDevices(midiOptions);
    midiKeys.attach(midiDevices);
    plat::RoutedPort routedPort(synth, midiDevices);
    plat::MidiOutSystem midi(command.settings.midiOut.empty() ? static_cast<plat::MidiOutPort&>(synth)
                                                               : static_cast<plat::MidiOutPort&>(routedPort));
    plat::MediaSystem media(synth, dataFolder);
    if (!command.settings.midiOut.empty())
        media.sendSongsTo(&midiDevices);
    media.setTempo(command.settings.tempoPercent);
    MidiKeyboardOutput keyboard(midi);
    MediaSongs songs(media);
    MediaLessonSound lessons(media);
    plat::X11DesktopOptions desktopOptions;
    desktopOptions.report = &barWatcher;
    const std::unique_ptr<plat::Desktop> desktop =
        QGuiApplication::platformName() == QLatin1String("xcb") ? plat::openX11Desktop(desktopOptions) : nullptr;

    // The screen stays on while the piano runs, unless the user wants the
    // desktop's lock.
    std::unique_ptr<plat::ScreenSaver> screenSaver;
    if (!command.settings.allowScreenLock) {
        plat::ScreenSaverOptions saverOptions;
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            saverOptions.xDisplay = display;
        saverOptions.application = "zvonkushka";
        if (sessionBus.state == plat::bus::SessionBusLook::State::Answers)
            saverOptions.sessionBus = sessionBus.address;
        saverOptions.reason = translation
                                  .text("CommandLine", QT_TRANSLATE_NOOP("CommandLine", "a child is playing the piano"))
                                  .toStdString();
        screenSaver = plat::openScreenSaver(saverOptions);
    }

    MessageBoxDialogs dialogs(applicationTitle(QCoreApplication::applicationFilePath()));
    TForm1 form(TForm1::Services{.keyboard = keyboard,
                                 .songs = songs,
                                 .lessons = lessons,
                                 .dialogs = &dialogs,
                                 .desktop = desktop.get(),
                                 .screenSaver = screenSaver.get(),
                                 .midiKeys = command.settings.midiIn ? &midiKeys : nullptr},
                TForm1::Settings{.screenSize = std::nullopt,
                                 .lightKeys = command.settings.lightKeys,
                                 .songMode = command.settings.songMode,
                                 .dataFolder = dataFolder,
                                 .look = command.settings.look});
    dialogs.setOwner(&form);
    midiDevices.start();
    // The keys open without a sound device; whether one takes the sound is
    // known a few seconds later, and the user is told once if none does.
    SoundNotice soundNotice(
        [&synth]() -> std::optional<plat::MMResult> {
            const std::optional<plat::Status> check = synth.soundCheck();
            return check ? std::optional(check->code()) : std::nullopt;
        },
        [&form](const QString& text) {
            qCWarning(lcSound).noquote() << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            form.showMessage(text);
        });
    soundNotice.withdrawWhen([&synth] { return synth.soundReaches(); }, [&dialogs] { dialogs.closeMessage(); });

    CloseOnSignals closeOnSignals;
    QObject::connect(&closeOnSignals, &CloseOnSignals::closeRequested, &form, &QWidget::close);

    // Cover the screen also where no window manager honours full screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        form.setGeometry(screen->geometry());
    if (command.settings.zoom)
        followScreenWithZoom(form, *command.settings.zoom, startZoom);
    FirstPicture firstPicture(&form, [&windowShown] { windowShown.open(); });
    form.showFullScreen();
    QTimer::singleShot(kFullIconDelay, &form, [] {
        QApplication::setWindowIcon(art::windowIcon(art::kLargestIconSide, QApplication::windowIcon()));
    });
    const int exitCode = QApplication::exec();
    windowShown.open();
    return exitCode;
}
