// A lesson's start on the real song player, rendered offline: the song file
// is opened once, on the song's start thread, and that one read gives the
// tune and the accompaniment; the accompaniment's end reaches the lesson
// because the render rings for it, not because anybody asks. The test binary
// puts its own open() in front of the C library's to see who opens what.
#include "tests/media/smfbuilder.h"
#include "tests/support/offlinesound.h"
#include "lessons/lesson.h"
#include "lessons/medialessonsound.h"
#include "platform/media/mediacommand.h"
#include "platform/synth/builtinsynth.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>

namespace {

std::mutex openMutex;
std::string watchedName;                // opens of it, by itself or in a folder, are kept
std::vector<std::thread::id> openedBy;  // the thread of each such open

void noteOpen(const char* path)
{
    if (!path)
        return;
    std::lock_guard lock(openMutex);
    const std::string_view opened(path);
    if (!watchedName.empty() && (opened == watchedName || opened.ends_with("/" + watchedName)))
        openedBy.push_back(std::this_thread::get_id());
}

using OpenFn = int (*)(const char*, int, ...);

int forward(const char* symbol, const char* path, int flags, mode_t mode)
{
    const auto next = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, symbol));
    return next(path, flags, mode);
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {
int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    noteOpen(path);
    return forward("open", path, flags, mode);
}
int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    noteOpen(path);
    return forward("open64", path, flags, mode);
}
}

namespace {

constexpr int kFlute = 73;

// The tune, a flute named "Melody" on channel 1: C, E, G a fifth of a second
// apart; a bass under it on channel 2 to the end.
smf::Bytes shortSong()
{
    smf::Track tune;
    const std::string name = "Melody";
    tune.meta(0, 0x03, smf::Bytes(name.begin(), name.end())).program(0, 0, kFlute);
    for (int key : {60, 64, 67})
        tune.noteOn(0, 0, key).noteOff(smf::seconds(0.2), 0, key);
    tune.end();
    smf::Track bass;
    bass.program(0, 1, 32).noteOn(0, 1, 38).noteOff(smf::seconds(0.6), 1, 38).end();
    return smf::file({tune, bass});
}

// What the lesson hears from its song.
class Heard final : public LessonSound::Listener {
public:
    void songRead(std::optional<songs::Tune> tune) override { read.push_back(std::move(tune)); }
    void songEnded() override { ++ended; }

    std::vector<std::optional<songs::Tune>> read;
    int ended = 0;
};

struct Rig {
    Rig() { sound.setListener(&heard); }
    ~Rig() { sound.setListener(nullptr); }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Starts `song` as a lesson and waits for what its start found.
    bool start(const std::string& song)
    {
        const std::size_t before = heard.read.size();
        sound.start(song);
        QElapsedTimer wall;
        wall.start();
        while (heard.read.size() == before && wall.elapsed() < 10'000) {
            media.waitForPendingStart();
            QCoreApplication::sendPostedEvents();
        }
        return heard.read.size() == before + 1;
    }
    void render(double seconds)
    {
        media.waitForPendingStart();
        (void)offlinesound::renderMono(*synth.engine(), seconds);
    }
    // Whether the song's end has rung for the window, without waiting.
    bool endRang() const
    {
        pollfd fd{media.songEndDescriptor(), POLLIN, 0};
        return ::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN);
    }

    plat::BuiltinSynth synth{offlinesound::options()};
    plat::MediaSystem media{synth};
    MediaLessonSound sound{media};
    Heard heard;
};

}  // namespace

class LessonStartTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private slots:
    void initTestCase()
    {
        if (!QFile::exists(plat::kDefaultSoundFont))
            QSKIP("the General MIDI SoundFont is not installed");
        QDir::setCurrent(dir_.path());
        QVERIFY(smf::write(dir_.filePath("1.mid").toStdString(), shortSong()));
        smf::Track drums;
        drums.noteOn(0, 9, 36).noteOff(smf::seconds(0.5), 9, 36).end();
        QVERIFY(smf::write(dir_.filePath("2.mid").toStdString(), smf::file({drums})));
        QFile broken(dir_.filePath("3.mid"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("MThd, but nothing a player can read");
    }

    // Whatever the song turns out to be, its start opens it once, and not on
    // the thread that asked (the window's, which must not wait on a slow
    // share).
    void startOpensTheSongOnceOnItsStartThread_data()
    {
        QTest::addColumn<QString>("song");
        QTest::addColumn<bool>("tune");
        QTest::newRow("a song with a tune") << "1.mid" << true;
        QTest::newRow("drums alone, no tune") << "2.mid" << false;
        QTest::newRow("not a MIDI file") << "3.mid" << false;
        QTest::newRow("no such file") << "4.mid" << false;
    }
    void startOpensTheSongOnceOnItsStartThread()
    {
        QFETCH(QString, song);
        QFETCH(bool, tune);
        Rig rig;
        QVERIFY(rig.synth.open());
        {
            std::lock_guard lock(openMutex);
            watchedName = song.toStdString();
            openedBy.clear();
        }
        QVERIFY(rig.start(song.toStdString()));
        std::vector<std::thread::id> opens;
        {
            std::lock_guard lock(openMutex);
            opens = openedBy;
            watchedName.clear();
        }
        QCOMPARE(rig.heard.read.back().has_value(), tune);
        QCOMPARE(opens.size(), std::size_t(1));
        QVERIFY(opens.front() != std::this_thread::get_id());
        QCOMPARE(rig.media.songPlaying(), tune);
        if (!tune)
            return;
        // The tune and the accompaniment come from that read: the tune is
        // the flute's, and the song, held at its start, plays once let go.
        QCOMPARE(rig.heard.read.back()->program, kFlute);
        QCOMPARE(rig.heard.read.back()->steps.size(), std::size_t(3));
    }

    // Played to its end, the accompaniment rings for the lesson from the
    // render itself; the lesson hears it through the event loop, once.
    void endIsPushedWhenTheSongPlaysOut()
    {
        Rig rig;
        QVERIFY(rig.start("1.mid"));
        QVERIFY(rig.heard.read.back());
        rig.render(1.0);
        // Held before the tune's first note: no end, however long it waits.
        QVERIFY(!rig.endRang());
        rig.sound.playUntil(lesson::kNoLimit);
        rig.render(1.5);
        QVERIFY2(rig.endRang(), "the song's end did not ring");
        QCOMPARE(rig.heard.ended, 0);
        QTRY_COMPARE_WITH_TIMEOUT(rig.heard.ended, 1, 2000);
        QVERIFY(!rig.endRang());
        QTest::qWait(50);
        QCOMPARE(rig.heard.ended, 1);
    }

    // Only the lesson's own accompaniment ending counts: one stopped before
    // its end, or a song played to listen after the lesson, is not its end.
    void otherEndsAreNotTheLessons()
    {
        Rig rig;
        QVERIFY(rig.start("1.mid"));
        rig.sound.playUntil(lesson::kNoLimit);
        rig.render(0.1);
        rig.sound.stop();
        rig.render(1.5);
        QVERIFY(!rig.endRang());
        QVERIFY(rig.media.send("play 1.mid"));
        rig.render(1.5);
        QVERIFY(rig.endRang());
        QTest::qWait(50);
        QVERIFY(!rig.endRang());
        QCOMPARE(rig.heard.ended, 0);
    }
};

QTEST_MAIN(LessonStartTest)
#include "lessonstart_test.moc"
