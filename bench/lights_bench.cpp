// What lighting the keys with a song's notes costs the window's thread:
// each demo song plays for a while with the lights on and again with them
// off, the engine rendered in real time on a thread of its own (as the audio
// stream would), and the window thread's CPU time is compared.
// usage: lights_bench [DEMO_DIR] [--seconds N]
#include "bench/windowrig.h"
#include "mainwindow/speedbutton.h"
#include "mainwindow/tform1.h"
#include "platform/engine/synthengine.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Renders the engine at the pace a sound card would take it.
class RealTimeRenderer {
public:
    explicit RealTimeRenderer(plat::SynthEngine& engine)
        : thread_([this, &engine] {
              constexpr int kFrames = 256;
              std::vector<float> left(kFrames), right(kFrames);
              const auto period = std::chrono::duration<double>(kFrames / engine.sampleRate());
              auto next = std::chrono::steady_clock::now();
              while (!done_.load()) {
                  engine.render(left.data(), right.data(), kFrames);
                  next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                  std::this_thread::sleep_until(next);
              }
          })
    {
    }
    ~RealTimeRenderer()
    {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Window-thread CPU, in % of a core, while `song` plays for `seconds`.
double windowCpuWhilePlaying(TForm1& form, int song, double seconds, int* litMax)
{
    form.SpeedButton1Click(form.controls().songButtons.at(static_cast<std::size_t>(song - 1)));
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = threadCpuSeconds();
    *litMax = 0;
    while (static_cast<double>(wall.elapsed()) < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        int lit = 0;
        for (SpeedButton* key : form.controls().keys)
            lit += key->isLit() ? 1 : 0;
        *litMax = std::max(*litMax, lit);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double cpu = threadCpuSeconds() - cpu0;
    form.SpeedButton7Click(form.controls().stopButton);
    return 100.0 * cpu / (static_cast<double>(wall.elapsed()) / 1000.0);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QString demoDir = QStringLiteral(ZV_DEMO_DIR);
    double seconds = 8.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max(1.0, std::atof(argv[++i]));
        else
            demoDir = QString::fromLocal8Bit(argv[i]);
    }
    QApplication app(argc, argv);
    QTemporaryDir work;
    if (!work.isValid() || !bench::copyFiles(demoDir, work.path())) {
        std::printf("lights_bench: cannot copy the demo data from %s\n", qPrintable(demoDir));
        return 1;
    }
    QDir::setCurrent(work.path());

    plat::BuiltinSynthOptions options;
    options.playAudio = false;
    bench::WindowRig rig(options);
    plat::BuiltinSynth& synth = rig.synth;
    if (!synth.open()) {
        std::printf("lights_bench: the synthesizer did not start\n");
        return 1;
    }
    RealTimeRenderer renderer(*synth.engine());

    std::printf("window thread CPU while a song plays, %% of one core over %.0f s each\n", seconds);
    std::printf("%-6s %12s %12s %12s %10s\n", "song", "lights on", "lights off", "difference", "max lit");
    double worst = 0.0;
    for (int song = 1; song <= 6; ++song) {
        double on = 0.0, off = 0.0;
        int litOn = 0, litOff = 0;
        for (bool lights : {true, false}) {
            TForm1 form(rig.services(), rig.settings(lights));
            form.show();
            QCoreApplication::processEvents();
            (lights ? on : off) = windowCpuWhilePlaying(form, song, seconds, lights ? &litOn : &litOff);
            form.close();
        }
        worst = std::max(worst, on - off);
        std::printf("%-6d %11.3f%% %11.3f%% %11.3f%% %10d\n", song, on, off, on - off, litOn);
    }
    std::printf("RESULT lights_cpu_pct_worst=%.3f\n", worst);
    return 0;
}
