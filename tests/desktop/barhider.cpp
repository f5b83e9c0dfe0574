// A stand-in for the program as far as the desktop's bars go: starts the
// bar watcher first, as the program does, hides the bars it finds, prints
// "hidden" and then ends the way it is told, so the tests can see the
// watcher at work without the whole program.
//
//   barhider wait    stays until it is killed
//   barhider crash   dies of SIGSEGV, as a program with a bug would
//   barhider close   shows the bars itself and exits, as a normal close does

#include "platform/desktop/barwatch.h"

#include <csignal>
#include <cstdio>
#include <string_view>

#include <unistd.h>

int main(int argc, char** argv)
{
    const std::string_view how = argc == 2 ? argv[1] : "";
    if (how != "wait" && how != "crash" && how != "close") {
        std::fprintf(stderr, "usage: barhider wait|crash|close\n");
        return 2;
    }
    plat::BarWatcher watcher = plat::BarWatcher::start();
    if (!watcher.running()) {
        std::fprintf(stderr, "barhider: the watcher did not start\n");
        return 1;
    }
    plat::X11DesktopOptions options;
    options.report = &watcher;
    const std::unique_ptr<plat::Desktop> desktop = plat::openX11Desktop(options);
    if (!desktop) {
        std::fprintf(stderr, "barhider: no X display\n");
        return 1;
    }
    desktop->hideBars(desktop->findBars());
    std::printf("hidden\n");
    std::fflush(stdout);
    if (how == "crash")
        std::raise(SIGSEGV);
    if (how == "close") {
        desktop->showBarsNoActivate(desktop->findBars());
        return 0;
    }
    for (;;)
        ::pause();
}
