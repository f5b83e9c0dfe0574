// How long a click on a song button keeps the window's event loop waiting,
// and how long after the click the song is heard.
// usage: song_click_bench [DEMO_DIR] [--offline] [--rounds N]
// With $PULSE_SERVER set (and no --offline) the songs play on the audio
// server; otherwise they are rendered here, and the gap is measured in the
// rendered audio itself.
#include "bench/benchstats.h"

#include "bench/windowrig.h"
#include "mainwindow/speedbutton.h"
#include "mainwindow/tform1.h"
#include "platform/engine/synthengine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using namespace std::chrono_literals;

constexpr int kSongs = 6;
constexpr float kAudiblePeak = 1.0e-4f;  // about -80 dB
constexpr int kBlockFrames = 64;

void printSummary(const char* what, const std::vector<double>& values)
{
    const bench::Summary s = bench::summarize(values);
    std::printf("%-44s min %8.3f  median %8.3f  max %8.3f ms  (%zu)\n", what, s.min, s.median, s.max, s.count);
}

// Renders the engine until something is heard; the song time that took, in
// ms, or -1 when nothing sounded within the limit.
double renderUntilAudible(plat::SynthEngine& engine, double limitSeconds)
{
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    const long limit = static_cast<long>(engine.sampleRate() * limitSeconds);
    for (long frames = 0; frames < limit; frames += kBlockFrames) {
        engine.render(left.data(), right.data(), kBlockFrames);
        for (int i = 0; i < kBlockFrames; ++i)
            if (std::fabs(left[i]) > kAudiblePeak || std::fabs(right[i]) > kAudiblePeak)
                return 1000.0 * static_cast<double>(frames + i) / engine.sampleRate();
    }
    return -1;
}

// Waits (on this thread, as nothing else needs it) until a voice sounds and
// the stream runs; ms from `since`, or -1 after the limit.
double waitUntilSounding(const plat::BuiltinSynth& synth, Clock::time_point since, double limitMs)
{
    for (;;) {
        const bool running = synth.serverOutput() && !synth.serverOutput()->paused();
        if (synth.engine()->activeVoices() > 0 && running)
            return bench::msSince(since);
        if (bench::msSince(since) > limitMs)
            return -1;
        std::this_thread::sleep_for(200us);
    }
}

void waitUntilSilent(const plat::BuiltinSynth& synth, double limitMs)
{
    const auto start = Clock::now();
    while (synth.engine()->activeVoices() > 0 && bench::msSince(start) < limitMs)
        std::this_thread::sleep_for(1ms);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QString demoDir = QStringLiteral(ZV_DEMO_DIR);
    bool offline = std::getenv("PULSE_SERVER") == nullptr;
    int rounds = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--offline") == 0)
            offline = true;
        else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else
            demoDir = QString::fromLocal8Bit(argv[i]);
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir work;
    if (!work.isValid() || !bench::copyFiles(demoDir, work.path())) {
        std::printf("song_click_bench: cannot copy the demo songs from %s\n", qPrintable(demoDir));
        return 1;
    }
    for (int n = 1; n <= kSongs; ++n) {
        if (!QFile::exists(QDir(work.path()).filePath(QStringLiteral("%1.mid").arg(n)))) {
            std::printf("song_click_bench: %s has no %d.mid\n", qPrintable(demoDir), n);
            return 1;
        }
    }
    QDir::setCurrent(work.path());

    plat::BuiltinSynthOptions options;
    options.playAudio = !offline;
    bench::WindowRig rig(options);
    plat::BuiltinSynth& synth = rig.synth;
    plat::MediaSystem& media = rig.media;
    MediaSongs& songs = rig.songs;

    const auto made = Clock::now();
    TForm1 form(rig.services(), rig.settings());
    const double createMs = bench::msSince(made);
    if (!synth.engine()) {
        const plat::Status why = synth.open();
        std::printf("song_click_bench: the synthesizer did not start: %s\n",
                    why ? "unknown" : why.error().detail.c_str());
        return 1;
    }
    if (!offline) {
        // The open succeeds with the synthesizer; the stream follows a moment later.
        const auto waited = Clock::now();
        while (!(synth.serverOutput() && synth.serverOutput()->connected()) && bench::msSince(waited) < 5000)
            std::this_thread::sleep_for(1ms);
        if (!synth.serverOutput() || !synth.serverOutput()->connected()) {
            std::printf("song_click_bench: no sound server took the stream within 5 s\n");
            return 1;
        }
    }
    std::printf("mode: %s\n", offline ? "offline (rendered here)" : synth.serverOutput()->describe().c_str());
    std::printf("window made (SoundFont loaded, output opened) in %.1f ms\n", createMs);

    std::vector<SpeedButton*> buttons;
    for (int n = 1; n <= kSongs; ++n) {
        auto* b = form.control<SpeedButton>(QStringLiteral("SpeedButton%1").arg(n));
        if (!b) {
            std::printf("song_click_bench: no SpeedButton%d\n", n);
            return 1;
        }
        buttons.push_back(b);
    }

    // Pass 1: a child clicking from song to song while one plays; the click
    // then stops the old song too.
    std::vector<double> clickWhilePlaying;
    for (int r = 0; r < rounds; ++r) {
        for (SpeedButton* b : buttons) {
            const auto t0 = Clock::now();
            form.SpeedButton1Click(b);
            clickWhilePlaying.push_back(bench::msSince(t0));
            media.waitForPendingStart();
            if (offline)
                renderUntilAudible(*synth.engine(), 0.2);
            else
                std::this_thread::sleep_for(60ms);
            QCoreApplication::processEvents();
        }
    }

    // Pass 2: from silence; how long until the song is heard, per song.
    std::vector<double> clickFromSilence, untilStarted, untilSound;
    std::vector<std::vector<double>> perSong(kSongs);
    for (int r = 0; r < rounds; ++r) {
        for (int n = 0; n < kSongs; ++n) {
            (void)songs.stop(form.CurrentSong);
            if (!offline)
                waitUntilSilent(synth, 2000);
            const auto t0 = Clock::now();
            form.SpeedButton1Click(buttons[n]);
            clickFromSilence.push_back(bench::msSince(t0));
            media.waitForPendingStart();
            const double started = bench::msSince(t0);
            untilStarted.push_back(started);
            double heard = -1;
            if (offline) {
                const double songMs = renderUntilAudible(*synth.engine(), 5);
                heard = songMs < 0 ? -1 : started + songMs;
            } else {
                heard = waitUntilSounding(synth, t0, 5000);
            }
            if (heard < 0)
                std::printf("song %d.mid: nothing heard within 5 s\n", n + 1);
            else {
                untilSound.push_back(heard);
                perSong[n].push_back(heard);
            }
            QCoreApplication::processEvents();
        }
    }
    (void)songs.stop(form.CurrentSong);

    std::printf("\n");
    printSummary("click returns (a song was playing)", clickWhilePlaying);
    printSummary("click returns (from silence)", clickFromSilence);
    printSummary("click -> song started (instruments ready)", untilStarted);
    printSummary(offline ? "click -> first audible sample" : "click -> first voice, stream running", untilSound);
    for (int n = 0; n < kSongs; ++n) {
        char label[64];
        std::snprintf(label, sizeof label, "  %d.mid: click -> heard", n + 1);
        printSummary(label, perSong[n]);
    }
    const bench::Summary c1 = bench::summarize(clickWhilePlaying);
    const bench::Summary c2 = bench::summarize(clickFromSilence);
    const bench::Summary s = bench::summarize(untilSound);
    std::printf("RESULT click_median_ms=%.3f click_max_ms=%.3f sound_median_ms=%.1f sound_max_ms=%.1f mode=%s\n",
                std::max(c1.median, c2.median), std::max(c1.max, c2.max), s.median, s.max,
                offline ? "offline" : "live");
    return 0;
}
