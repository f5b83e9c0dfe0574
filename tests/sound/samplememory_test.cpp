// Instruments changed while their notes still ring: the samples of the
// instrument that was replaced are let go once everything is silent, so a
// long day of instrument clicks and songs does not keep every instrument it
// ever heard in memory. Rendered offline on the real synthesizer.
#include "tests/media/smfbuilder.h"
#include "platform/sequencer/songplayer.h"
#include "platform/songfile/songscan.h"
#include "platform/midi/shortmessage.h"
#include "platform/engine/synthengine.h"

#include <QTest>

#include <cstddef>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' own allocator, which mallinfo does not see into.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

using plat::ShortMessage;

// Bytes the allocator has handed out and not had back.
double heapMegabytes()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const std::size_t bytes = __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    const std::size_t bytes = info.uordblks + info.hblkhd;
#endif
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

constexpr int kRate = 44100;
constexpr int kChannel = 15;
constexpr int kChanges = 300;
// Instruments far apart in the bank, each chosen again and again.
constexpr int kInstruments = 40;
int instrument(unsigned n) { return 1 + 3 * static_cast<int>(n % kInstruments); }

void render(plat::SynthEngine& engine, double seconds)
{
    std::vector<float> left(512), right(512);
    for (int done = 0; done < seconds * kRate; done += 512)
        engine.render(left.data(), right.data(), 512);
}

// Some instruments ring for seconds after their key is let go.
void renderUntilSilent(plat::SynthEngine& engine)
{
    for (int i = 0; i < 200 && engine.activeVoices() > 0; ++i)
        render(engine, 0.1);
}

std::unique_ptr<plat::SynthEngine> makeEngine()
{
    plat::SynthConfig config;
    config.sampleRate = kRate;
    auto engine = plat::SynthEngine::create(config);
    if (!engine)
        return nullptr;
    return std::move(engine.value());
}

// The same "random" keys and instruments on every run.
struct Sequence {
    unsigned state = 1;
    unsigned next()
    {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7fff;
    }
};

}  // namespace

class SampleMemoryTest : public QObject {
    Q_OBJECT
private slots:
    // A child holding keys and clicking instrument after instrument, then
    // nothing for a while: memory comes back to what it was.
    void keyboardInstrumentsChangedWhileKeysAreHeld()
    {
        auto engine = makeEngine();
        QVERIFY(engine);
        engine->send(ShortMessage::programChange(kChannel, 0));
        render(*engine, 0.1);
        const double before = heapMegabytes();
        Sequence random;
        std::vector<std::uint8_t> held;
        for (int i = 0; i < kChanges; ++i) {
            engine->send(ShortMessage::programChange(kChannel, std::uint8_t(instrument(random.next()))));
            for (std::uint8_t key : held)
                engine->send(ShortMessage::noteOff(kChannel, key));
            held.clear();
            for (int k = 0; k < 3; ++k) {
                held.push_back(std::uint8_t(41 + random.next() % 36));
                engine->send(ShortMessage::noteOn(kChannel, held.back(), 100));
            }
            render(*engine, 0.06);
        }
        for (std::uint8_t key : held)
            engine->send(ShortMessage::noteOff(kChannel, key));
        renderUntilSilent(*engine);
        QCOMPARE(engine->activeVoices(), 0);
        // Silence, as when the output pauses; then back to the piano.
        engine->releaseKeptPrograms();
        engine->send(ShortMessage::programChange(kChannel, 0));
        const double after = heapMegabytes();
        qInfo("heap %.1f MB before, %.1f MB after %d instrument changes", before, after, kChanges);
        QVERIFY2(after - before < 2.0, qPrintable(QString("%1 MB more").arg(after - before)));
    }

    // A song that changes its instrument while its notes sound, as many
    // files do, played to its end.
    void songInstrumentsChangedWhileNotesSound()
    {
        auto engine = makeEngine();
        QVERIFY(engine);
        render(*engine, 0.1);
        const double before = heapMegabytes();
        Sequence random;
        smf::Track track;
        track.program(0, 0, 0);
        for (int i = 0; i < kChanges; ++i) {
            int keys[3];
            for (int& key : keys) {
                key = 41 + int(random.next() % 36);
                track.noteOn(0, 0, key);
            }
            track.program(smf::seconds(0.06), 0, instrument(random.next()));
            for (int key : keys)
                track.noteOff(0, 0, key);
        }
        track.end(smf::seconds(0.1));
        const smf::Bytes file = smf::file({track});
        const auto plan = plat::scanSong(file);
        QVERIFY(plan);
        {
            plat::SongPlayer player(*engine);
            QVERIFY(player.prepareChannels(plan.value(), [] { return true; }));
            QVERIFY(player.start(plan.value()));
            render(*engine, 0.06 * kChanges + 0.5);
            QVERIFY(!player.playing());
            player.stop();
        }
        renderUntilSilent(*engine);
        QCOMPARE(engine->activeVoices(), 0);
        engine->releaseKeptPrograms();
        const double after = heapMegabytes();
        qInfo("heap %.1f MB before, %.1f MB after %d instrument changes", before, after, kChanges);
        QVERIFY2(after - before < 2.0, qPrintable(QString("%1 MB more").arg(after - before)));
    }
};

QTEST_GUILESS_MAIN(SampleMemoryTest)
#include "samplememory_test.moc"
