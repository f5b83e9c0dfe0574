// What a play-along lesson costs: how soon the tune's note is heard after a
// right key in follow, beside a key outside a lesson, how long a lesson's
// start keeps the window's thread and how soon its first key lights, and the
// CPU a lesson takes while it waits for the child.
// usage: playalong_bench [DEMO_DIR] [--seconds N] [--presses N]
#include "bench/benchstats.h"
#include "bench/windowrig.h"
#include "mainwindow/speedbutton.h"
#include "platform/engine/synthengine.h"
#include "lessons/songtune.h"
#include "platform/songfile/songfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int kBlock = 64;             // frames the synthesizer computes at a time
constexpr float kAudible = 1.0f / 512;  // about -54 dBFS

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Press {
    double handlerMs = 0;  // the key's handler, from the press to its return
    double soundMs = 0;    // rendered audio from the press to the first audible sample
};

// Presses a key, times its handler, then renders until the note is heard;
// lets it go and renders its release away.
Press pressOnce(TForm1& form, SpeedButton* key, plat::SynthEngine& engine)
{
    std::vector<float> left(kBlock), right(kBlock);
    // Quiet first: what the accompaniment holds while the lesson waits
    // ends after a few seconds, and would be heard as the key's sound.
    const int quietBlocks = static_cast<int>(engine.sampleRate() / 5) / kBlock;
    for (int quiet = 0, block = 0; quiet < quietBlocks && block < 10 * quietBlocks * 5; ++block) {
        engine.render(left.data(), right.data(), kBlock);
        const bool silent = std::ranges::all_of(left, [](float v) { return std::fabs(v) < kAudible; })
                            && std::ranges::all_of(right, [](float v) { return std::fabs(v) < kAudible; });
        quiet = silent ? quiet + 1 : 0;
    }
    Press p;
    const auto start = std::chrono::steady_clock::now();
    form.SpeedButton8MouseDown(key, Qt::LeftButton);
    p.handlerMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    int frames = 0;
    for (bool heard = false; !heard && frames < engine.sampleRate();) {
        engine.render(left.data(), right.data(), kBlock);
        for (int i = 0; i < kBlock && !heard; ++i, ++frames)
            heard = std::fabs(left[i]) > kAudible || std::fabs(right[i]) > kAudible;
    }
    p.soundMs = 1000.0 * frames / engine.sampleRate();
    form.SpeedButton8MouseUp(key, Qt::LeftButton);
    for (int i = 0; i < static_cast<int>(engine.sampleRate()) / kBlock; ++i)
        engine.render(left.data(), right.data(), kBlock);
    return p;
}

void report(const char* what, const std::vector<Press>& presses)
{
    std::vector<double> handler, sound;
    for (const Press& p : presses) {
        handler.push_back(p.handlerMs);
        sound.push_back(p.soundMs);
    }
    const bench::Summary h = bench::summarize(handler);
    const bench::Summary s = bench::summarize(sound);
    std::printf("%-42s handler median %.3f ms max %.3f ms; first audible sample median %.2f ms max %.2f ms (%zu presses)\n",
                what, h.median, h.max, s.median, s.max, presses.size());
}

// The window thread's and the process's CPU, in % of a core, while the
// event loop runs for `seconds` and nobody plays.
void idleCpu(const char* what, double seconds)
{
    const double thread0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double process0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(static_cast<int>(seconds * 1000), qApp, &QCoreApplication::quit);
    QApplication::exec();
    const double elapsed = static_cast<double>(wall.elapsed()) / 1000.0;
    std::printf("%-42s window thread %.3f %%, process %.3f %% of one core over %.0f s\n", what,
                100.0 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0) / elapsed,
                100.0 * (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) / elapsed, elapsed);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QString demoDir = QStringLiteral(ZV_DEMO_DIR);
    double seconds = 10.0;
    int presses = 30;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max(1.0, std::atof(argv[++i]));
        else if (std::strcmp(argv[i], "--presses") == 0 && i + 1 < argc)
            presses = std::max(1, std::atoi(argv[++i]));
        else
            demoDir = QString::fromLocal8Bit(argv[i]);
    }
    QApplication app(argc, argv);
    QTemporaryDir work;
    if (!work.isValid() || !bench::copyFiles(demoDir, work.path())) {
        std::printf("playalong_bench: cannot copy the demo data from %s\n", qPrintable(demoDir));
        return 1;
    }
    QDir::setCurrent(work.path());

    plat::BuiltinSynthOptions options;
    options.playAudio = false;
    bench::WindowRig rig(options);
    if (!rig.synth.open()) {
        std::printf("playalong_bench: the synthesizer did not start\n");
        return 1;
    }
    plat::SynthEngine& engine = *rig.synth.engine();
    // A song button's lesson begins once the start thread read its song.
    const auto startLesson = [&rig](TForm1& form) {
        form.SpeedButton1Click(form.controls().songButtons[0]);
        rig.media.waitForPendingStart();
        QCoreApplication::sendPostedEvents();
    };

    // ---- latency ----
    std::vector<Press> plain, plainTuned, right;
    int tuneProgram = 0;
    {
        TForm1 form(rig.services(), rig.settings(true, SongMode::Listen));
        for (int i = 0; i < presses; ++i)
            plain.push_back(pressOnce(form, form.controls().key(20), engine));
        // The same key in the instrument the tune of song 1 plays with, so
        // that the instrument's attack is the same on both sides.
        const auto file = plat::readSongFile(songs::SongFileName(1));
        const auto tune = file ? songs::readTune(file.value()) : std::nullopt;
        tuneProgram = tune ? tune->program : 0;
        form.SetProgram(tuneProgram);
        for (int i = 0; i < presses; ++i)
            plainTuned.push_back(pressOnce(form, form.controls().key(20), engine));
        form.close();
    }
    {
        TForm1 form(rig.services(), rig.settings(true, SongMode::Follow));
        startLesson(form);
        while (static_cast<int>(right.size()) < presses) {
            if (!form.currentLesson()) {
                startLesson(form);
                if (!form.currentLesson())
                    break;
                continue;
            }
            // The green key of the next step (the first, for a chord).
            SpeedButton* lit = nullptr;
            for (SpeedButton* key : form.controls().keys)
                if (!lit && key->isPressMe())
                    lit = key;
            if (!lit)
                break;
            right.push_back(pressOnce(form, lit, engine));
        }
        form.close();
    }
    std::printf("from the key's press to its sound (offline render, 64-frame blocks, %.0f Hz)\n", engine.sampleRate());
    report("plain key, no lesson (piano)", plain);
    report(qPrintable(QStringLiteral("plain key, no lesson (program %1)").arg(tuneProgram)), plainTuned);
    report(qPrintable(QStringLiteral("follow, the right key (program %1)").arg(tuneProgram)), right);

    // ---- a lesson's start ----
    // The song button's handler on the window's thread, and the time until
    // the lesson lights its first key, the song read on the song's start
    // thread in between.
    {
        std::vector<double> handler, ready;
        TForm1 form(rig.services(), rig.settings(true, SongMode::Follow));
        for (int i = 0; i < presses; ++i) {
            const auto start = std::chrono::steady_clock::now();
            form.SpeedButton1Click(form.controls().songButtons[0]);
            const auto returned = std::chrono::steady_clock::now();
            while (!form.currentLesson()
                   && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const auto lit = std::chrono::steady_clock::now();
            handler.push_back(std::chrono::duration<double, std::milli>(returned - start).count());
            ready.push_back(std::chrono::duration<double, std::milli>(lit - start).count());
            form.SpeedButton7Click(form.controls().stopButton);
        }
        form.close();
        const bench::Summary h = bench::summarize(handler);
        const bench::Summary r = bench::summarize(ready);
        std::printf("a lesson's start (song 1): the song button's handler median %.3f ms max %.3f ms; the first key lit "
                    "after median %.2f ms max %.2f ms (%zu starts)\n",
                    h.median, h.max, r.median, r.max, handler.size());
    }

    // ---- CPU while waiting ----
    std::printf("CPU while nobody plays\n");
    {
        TForm1 form(rig.services(), rig.settings(true, SongMode::Listen));
        form.show();
        idleCpu("no lesson", seconds);
        form.close();
    }
    for (SongMode mode : {SongMode::Follow, SongMode::Magic}) {
        TForm1 form(rig.services(), rig.settings(true, mode));
        form.show();
        startLesson(form);
        idleCpu(mode == SongMode::Follow ? "follow, waiting on its first key" : "magic, waiting for a key", seconds);
        form.close();
    }
    return 0;
}
