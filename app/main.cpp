#include "app/closeonsignals.h"
#include "app/commandline.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/tform1.h"
#include "midiout/midikeyboardoutput.h"
#include "platform/builtinsynth.h"
#include "platform/desktop/barwatch.h"
#include "platform/desktop/desktop.h"
#include "platform/media/mediacommand.h"
#include "platform/midiapi.h"
#include "songs/mediasongs.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

#include <cstdio>
#include <memory>

namespace {

bool haveDisplay()
{
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
           || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv)
{
    const cli::Outcome command = cli::parse(argc, argv);
    switch (command.action) {
    case cli::Action::ShowHelp:
        std::fputs(cli::helpText(argc > 0 ? argv[0] : "").c_str(), stdout);
        return cli::kExitClosed;
    case cli::Action::ShowVersion:
        std::printf("%s\n", cli::versionText().c_str());
        return cli::kExitClosed;
    case cli::Action::Refuse:
        std::fprintf(stderr, "zvonkushka: %s\n", command.error.c_str());
        return cli::kExitUsage;
    case cli::Action::Run:
        break;
    }
    if (command.settings.dataDir) {
        if (const auto error = cli::enterDataDir(*command.settings.dataDir)) {
            std::fprintf(stderr, "zvonkushka: %s\n", error->c_str());
            return cli::kExitUsage;
        }
    }
    // QApplication sees only Qt's arguments. The kept positions only ever
    // move towards the front, so argv is compacted in place.
    argc = 0;
    for (const int kept : command.qtArguments)
        argv[argc++] = argv[kept];
    argv[argc] = nullptr;

    if (!command.displayChosen && !haveDisplay()) {
        std::fprintf(stderr,
                     "zvonkushka: there is no graphical display to show the piano on (DISPLAY is not set).\n"
                     "Start it from a desktop session, or under Xvfb.\n");
        return 1;
    }
    // Before Qt or any thread starts, while this is the only thread: the
    // watcher that shows the desktop's bars again should the program die
    // without doing so.
    plat::BarWatcher barWatcher = plat::BarWatcher::start();

    // Wayland lets no program move the pointer, which keeping the pointer in
    // the window needs; XWayland does.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // Loading the SoundFont and reaching the sound server take about as long
    // as Qt's own start-up, so both go on at once.
    plat::BuiltinSynth synth;
    synth.startInBackground();

    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/art/icon.png")));

    plat::MidiOutSystem midi(synth);
    plat::MediaSystem media(synth);
    MidiKeyboardOutput keyboard(midi);
    MediaSongs songs(media);
    plat::X11DesktopOptions desktopOptions;
    desktopOptions.report = &barWatcher;
    const std::unique_ptr<plat::Desktop> desktop =
        QGuiApplication::platformName() == QLatin1String("xcb") ? plat::openX11Desktop(desktopOptions) : nullptr;

    MessageBoxDialogs dialogs(applicationTitle(QCoreApplication::applicationFilePath()));
    TForm1 form(TForm1::Services{&dialogs, std::nullopt, desktop.get(), &keyboard, &songs, command.settings.lightKeys});
    dialogs.setOwner(&form);

    CloseOnSignals closeOnSignals;
    QObject::connect(&closeOnSignals, &CloseOnSignals::closeRequested, &form, &QWidget::close);

    // Cover the screen also where no window manager honours full screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        form.setGeometry(screen->geometry());
    form.showFullScreen();
    return QApplication::exec();
}
