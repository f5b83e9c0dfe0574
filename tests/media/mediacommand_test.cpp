/*
 * Plays small MIDI songs through the media commands and checks what comes out: reply codes, pitch
 * and level of the audio, voices, held keys and note events. A test builds its own MediaRig,
 * writes songs into its folder, sends "play" or one of the calls with options, and then renders
 * audio, which is what moves the song forward. A start finishes on another thread, so
 * waitForPendingStart has to come between a bare "play" and the first render. Functions ending in
 * _data supply the rows for the test of the same name. Two tests render from a thread of their
 * own, to have commands arrive while audio is being made.
 */
#include "tests/media/mediarig.h"
#include "tests/media/smfbuilder.h"

#include "tests/support/audioanalysis.h"
#include "tests/support/recordinglog.h"
#include "platform/media/mediacommand.h"
#include "platform/songfile/songfile.h"
#include "platform/sequencer/songplayer.h"
#include "platform/songfile/songscan.h"
#include "platform/engine/synthengine.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fluidsynth.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include <sys/stat.h>

using smf::Track;

namespace {

// Counted from zero, so this is channel 16 in the names of the test rows. It fits the low four
// bits of a status byte: 0x90 | 15 is 0x9F, a note on for this channel.
constexpr int kKeyboardChannel = 15;
constexpr int kChurchOrgan = 19;  // sounds for as long as the key is held
constexpr int kFlute = 73;
constexpr int kStrings = 48;  // a long release after the key is let go
// Levels below this count as silence, while a song that should sound has to be above -40. A level
// between the two passes neither check, so a faint leftover is not mistaken for either.
constexpr double kSilenceDb = -60.0;

// Asks the synthesizer itself, so the answer is what the channel holds now, whoever selected it.
// The bank is written only if the caller passes a place for it.
int programOf(const MediaRig& rig, int channel, int* bank = nullptr)
{
    int sfont = 0, b = 0, p = 0;
    fluid_synth_get_program(rig.engine().raw(), channel, &sfont, &b, &p);
    if (bank)
        *bank = b;
    return p;
}

// Every instrument selected on any of the synthesizer's channels, as
// bank * 128 + program: with samples loaded on selection, exactly those
// whose samples are in memory.
std::set<int> selectedInstruments(const MediaRig& rig)
{
    std::set<int> out;
    fluid_synth_t* synth = rig.engine().raw();
    for (int ch = 0; ch < fluid_synth_count_midi_channels(synth); ++ch) {
        // A channel without an instrument gives null and is left out. Drum kits are in bank 128,
        // so kit 40 is counted as 128 * 128 + 40 = 16424 and cannot be mixed up with program 40 of
        // bank 0.
        if (fluid_preset_t* preset = fluid_synth_get_channel_preset(synth, ch))
            out.insert(fluid_preset_get_banknum(preset) * 128 + fluid_preset_get_num(preset));
    }
    return out;
}

// Sends a key or program change straight to the engine, past the media system, as a player at the
// keyboard would. The status is in the low byte and the data bytes follow above it: 0x90 | 15 |
// (84 << 8) | (100 << 16) is 0x64549F, key 84 struck at velocity 100 on channel 15.
void keyboard(MediaRig& rig, std::uint32_t msg)
{
    rig.engine().send(plat::ShortMessage::unpack(msg));
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot's _data function
// first to get its rows. Each test body makes a new MediaRig, so no test relies on what another
// one left behind.
class MediaCommandTest : public QObject {
    Q_OBJECT

private slots:
    void playSoundsTheFileAndStopSilencesIt_data();
    void playSoundsTheFileAndStopSilencesIt();
    void songsAreReadFromTheirFolderByItsPath();
    void stopOfANameNotPlayingChangesNothing_data();
    void stopOfANameNotPlayingChangesNothing();
    void badPlayLeavesSongAndKeyboardAlone_data();
    void badPlayLeavesSongAndKeyboardAlone();
    void nameThatIsNotAPlainFilePlaysNothing_data();
    void nameThatIsNotAPlainFilePlaysNothing();
    void switchingSongsNeverSoundsBoth_data();
    void switchingSongsNeverSoundsBoth();
    void playOfThePlayingNameRestartsIt();
    void songWithAsManyTracksAsThePlayerTakesSounds();
    void songThatEndsByItselfLeavesTheEngineIdle_data();
    void songThatEndsByItselfLeavesTheEngineIdle();
    void songIsOverWhileTheKeyboardStillSounds();
    void holdStopsTheSongUntilItMovesOn();
    void leftOutPartIsNotPlayed_data();
    void leftOutPartIsNotPlayed();
    void keysChannelIsLeftToTheKeys_data();
    void keysChannelIsLeftToTheKeys();
    void plannedSongPlaysAsChosenFromItsOneRead_data();
    void plannedSongPlaysAsChosenFromItsOneRead();
    void laterPlayOutdatesAPlannedStart();
    void stopWhileAPlannedStartWaitsForTheEngine();
    void stopOfAnEndedSongCutsItsRingOut();
    void noteEventsFollowTheSong_data();
    void noteEventsFollowTheSong();
    void noNoteEventsAfterStopOrFromTheSongBefore();
    void songInstrumentsAreSelectedBeforeItStarts();
    void laterInstrumentsAreLoadedBeforeTheSongStarts();
    void runningStatusAfterAMetaEventPlays_data();
    void runningStatusAfterAMetaEventPlays();
    void stopLeavesTheSongChannelsReadyForTheKeyboard();
    void songCannotResetTheKeyboardChannel();
    void playStartsTheEngine();
    void engineFailureIsReported();
    void nullCommandIsRefused();
    void switchingWhileTheAudioThreadRenders();
    void handOverWhileKeysAndHoldsComeFromOtherThreads();
    void tempoPlaysTheSongSlowerOrFasterAtItsPitch_data();
    void tempoPlaysTheSongSlowerOrFasterAtItsPitch();
};

void MediaCommandTest::playSoundsTheFileAndStopSilencesIt_data()
{
    QTest::addColumn<bool>("roomEffects");
    // Counted from the stop: the test renders 0.01 s to look at the voices, then the rest of this
    // time before it measures the level.
    QTest::addColumn<double>("settleSeconds");
    // The voices stop at once; the room's reverberation of them dies away.
    QTest::newRow("voices") << false << 0.1;
    QTest::newRow("voices and reverberation") << true << 0.5;
}

// Follows one song from start to silence. The note lasts five seconds and is stopped after half a
// second, so the silence has to come from the stop and not from the song's end.
void MediaCommandTest::playSoundsTheFileAndStopSilencesIt()
{
    QFETCH(bool, roomEffects);
    QFETCH(double, settleSeconds);
    MediaRig rig;
    QVERIFY(rig.valid());
    if (!roomEffects)
        QVERIFY(rig.dryMix());
    QVERIFY(rig.writeSong("1.mid", smf::singleNote(69, 5.0, kFlute)));

    // Filled with text beforehand, so that the empty string found after the call can only have
    // been written by the call.
    char reply[16] = "garbage";
    QCOMPARE(rig.media().mciSendString("play 1.mid", reply, sizeof reply, 0), plat::MMResult{plat::MM_OK});
    QCOMPARE(reply[0], '\0');
    // The command returns before the song has been handed to the engine. Without this wait the
    // render below could run first and record silence.
    rig.media().waitForPendingStart();
    QVERIFY(rig.media().songPlaying());
    QVERIFY(!rig.engine().isIdle());

    const auto sound = rig.render(0.5);
    QVERIFY2(levelDb(sound) > -40.0, qPrintable(QString::number(levelDb(sound))));
    // The heard pitch is a fraction of a note number, rounded here to the nearest semitone. The
    // long literal matches what lround returns, since QCOMPARE wants both sides of one type.
    QCOMPARE(std::lround(heardNote(sound, rig.sampleRate())), 69L);

    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_OK});
    QVERIFY(!rig.media().songPlaying());
    // Ten milliseconds are enough for the voices to be gone, with the room effects on as well:
    // what may last longer is the reverberation, not the notes.
    rig.render(0.01);
    QCOMPARE(rig.engine().activeVoices(), 0);
    rig.render(settleSeconds - 0.01);
    const auto after = rig.render(0.1);
    QVERIFY2(levelDb(after) < kSilenceDb, qPrintable(QString::number(levelDb(after))));
    // The engine reports idle only when its effects have run out too, so it is asked after some
    // more rendering.
    rig.render(0.5);
    QCOMPARE(rig.engine().activeVoices(), 0);
    QVERIFY(rig.engine().isIdle());
    // Nothing left to stop.
    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_MEDIA_NOT_PLAYING});
}

// Songs are read from the folder the media system was given, opened by its
// path at every "play", never through the working directory: a folder
// removed and made again at that path while the program runs is read anew.
void MediaCommandTest::songsAreReadFromTheirFolderByItsPath()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.dryMix());
    const QString folder = rig.outside(QStringLiteral("data"));
    QVERIFY(QDir().mkdir(folder));
    // A second media system on the rig's synthesizer, with a folder of its own: its songs come out
    // of rig.render like any other, while its files lie apart from the working directory.
    plat::MediaSystem media(rig.synth(), QFile::encodeName(folder).toStdString());
    // Replaces the song in the folder with one of a given pitch, so the note heard tells which
    // file was read: 60 would be the working directory's, 69 the first folder's and 76 the new
    // folder's.
    const auto song = [&folder](int note) {
        return smf::write(QFile::encodeName(folder + QStringLiteral("/1.mid")).toStdString(),
                          smf::singleNote(note, 5.0, kFlute));
    };
    // The working directory holds a song of its own, never heard.
    QVERIFY(rig.writeSong("1.mid", smf::singleNote(60, 5.0, kFlute)));
    // The first round plays from the folder as created, the second from a new folder at the same
    // path. Anything still holding the removed folder open would find no song there.
    for (const int note : {69, 76}) {
        if (note != 69) {
            QVERIFY(QDir(folder).removeRecursively());
            QVERIFY(QDir().mkdir(folder));
        }
        QVERIFY(song(note));
        QCOMPARE(media.send("play 1.mid").code(), plat::MMResult{plat::MM_OK});
        media.waitForPendingStart();
        const auto sound = rig.render(0.5);
        QVERIFY2(levelDb(sound) > -40.0, qPrintable(QString::number(levelDb(sound))));
        QCOMPARE(std::lround(heardNote(sound, rig.sampleRate())), long(note));
        QCOMPARE(media.send("stop 1.mid").code(), plat::MMResult{plat::MM_OK});
        // Lets the first round's note fade out, so that it cannot colour the pitch measured in the
        // second.
        rig.render(1.0);
    }
    // No 2.mid has been written, so the path is put together from folder and name without asking
    // whether the file exists.
    QCOMPARE(media.songPath("2.mid"), QFile::encodeName(folder + QStringLiteral("/2.mid")).toStdString());
}

// The check and the player agree on the limit: the note in the last track of
// the largest song the check lets through is heard.
void MediaCommandTest::songWithAsManyTracksAsThePlayerTakesSounds()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.dryMix());
    // All tracks but the last hold just their end event. With the sounding track added below, the
    // count is exactly kMaxSongTracks; the "tracks" row of badPlayLeavesSongAndKeyboardAlone has
    // one more and is refused.
    std::vector<Track> tracks(plat::kMaxSongTracks - 1, Track().end());
    tracks.push_back(Track().program(0, 0, kFlute).noteOn(0, 0, 69).noteOff(smf::seconds(5), 0, 69).end());
    QVERIFY(rig.writeSong("1.mid", smf::file(tracks)));
    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    const auto sound = rig.render(0.5);
    QVERIFY2(levelDb(sound) > -40.0, qPrintable(QString::number(levelDb(sound))));
    QCOMPARE(std::lround(heardNote(sound, rig.sampleRate())), 69L);
    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_OK});
}

void MediaCommandTest::stopOfANameNotPlayingChangesNothing_data()
{
    // The rows separate three refusals: a proper name that is not playing, a missing or empty
    // name, and a first word that is no command.
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<uint>("expected");
    QTest::newRow("unknown name") << QByteArray("stop 2.mid") << uint(plat::MM_MEDIA_NOT_PLAYING);
    // Names are compared letter by letter, upper and lower case being different, as in the file
    // system.
    QTest::newRow("name in other case") << QByteArray("stop 1.MID") << uint(plat::MM_MEDIA_NOT_PLAYING);
    QTest::newRow("empty name") << QByteArray("stop ") << uint(plat::MM_MEDIA_BAD_NAME);
    QTest::newRow("no name") << QByteArray("stop") << uint(plat::MM_MEDIA_BAD_NAME);
    // Without a verb the file name itself stands where the command is looked for, so the answer is
    // about an unknown command and not about a name.
    QTest::newRow("no verb") << QByteArray("1.mid") << uint(plat::MM_MEDIA_UNKNOWN_COMMAND);
}

// Both songs exist on disk, so "stop 2.mid" is refused because that song is not playing, not
// because there is no such file.
void MediaCommandTest::stopOfANameNotPlayingChangesNothing()
{
    QFETCH(QByteArray, command);
    QFETCH(uint, expected);
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.writeSong("1.mid", smf::singleNote(72, 5.0, kFlute)));
    QVERIFY(rig.writeSong("2.mid", smf::singleNote(60, 5.0, kFlute)));
    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    rig.render(0.2);

    QCOMPARE(rig.send(command.toStdString()), plat::MMResult{expected});
    QVERIFY(rig.media().songPlaying());
    // The key is still down right after the refused command and the pitch heard afterwards is
    // unchanged, so the song was neither stopped nor started again elsewhere.
    QCOMPARE(rig.heldKeys(0), std::set<int>{72});
    const auto sound = rig.render(0.3);
    QCOMPARE(std::lround(heardNote(sound, rig.sampleRate())), 72L);
    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_OK});
}

void MediaCommandTest::badPlayLeavesSongAndKeyboardAlone_data()
{
    // The word chooses what the test puts under the name bad.mid; "missing" matches none of its
    // branches, so nothing is created.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<uint>("expected");
    QTest::newRow("missing") << "missing" << uint(plat::MM_MEDIA_NO_FILE);
    // Files that can be read but hold no whole song give MM_MEDIA_BAD_FILE. Things that are not
    // regular files give MM_MEDIA_CANNOT_READ, whatever they would deliver.
    QTest::newRow("empty") << "empty" << uint(plat::MM_MEDIA_BAD_FILE);
    QTest::newRow("truncated") << "truncated" << uint(plat::MM_MEDIA_BAD_FILE);
    QTest::newRow("garbage") << "garbage" << uint(plat::MM_MEDIA_BAD_FILE);
    QTest::newRow("directory") << "directory" << uint(plat::MM_MEDIA_CANNOT_READ);
    // Nobody writes to this pipe, so a plain blocking open for reading would wait forever. The
    // command has to return with an error instead.
    QTest::newRow("fifo") << "fifo" << uint(plat::MM_MEDIA_CANNOT_READ);
    QTest::newRow("too large") << "large" << uint(plat::MM_MEDIA_TOO_LARGE);
    // This device delivers zeros without end, so reading until the end of the file would never
    // finish.
    QTest::newRow("symlink to /dev/zero") << "zero" << uint(plat::MM_MEDIA_CANNOT_READ);
    QTest::newRow("one track more than the player takes") << "tracks" << uint(plat::MM_MEDIA_BAD_FILE);
}

// A song and a keyboard key are both sounding when the bad play arrives. They have to come through
// untouched, which means a file is judged before the song playing is stopped.
void MediaCommandTest::badPlayLeavesSongAndKeyboardAlone()
{
    QFETCH(QString, kind);
    QFETCH(uint, expected);
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.writeSong("1.mid", smf::singleNote(60, 10.0, kChurchOrgan)));
    // The truncated and the oversized file are made from this song. Its key 80 is neither the
    // playing song's 60 nor the keyboard's 84, so it would show up among the held keys if it were
    // played after all.
    const smf::Bytes good = smf::singleNote(80, 10.0, kFlute);
    if (kind == "empty")
        QVERIFY(rig.writeSong("bad.mid", {}));
    else if (kind == "truncated")
        QVERIFY(rig.writeSong("bad.mid", smf::Bytes(good.begin(), good.end() - 5)));
    else if (kind == "garbage")
        QVERIFY(rig.writeSong("bad.mid", smf::Bytes(2000, 0x90)));
    else if (kind == "directory")
        QVERIFY(QDir().mkdir("bad.mid"));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo("bad.mid", 0600), 0);
    else if (kind == "large") {
        // A whole, playable song padded with zeros to one byte over the limit: the size alone is
        // the reason to refuse it.
        smf::Bytes huge = good;
        huge.resize(plat::kMaxSongFileBytes + 1);
        QVERIFY(rig.writeSong("bad.mid", huge));
    } else if (kind == "zero") {
        QVERIFY(QFile::link("/dev/zero", "bad.mid"));
    } else if (kind == "tracks") {
        // The sounding track comes last, after kMaxSongTracks empty ones, so it is exactly the one
        // that a player stopping at its limit would leave out in silence.
        std::vector<Track> tracks(plat::kMaxSongTracks, Track().end());
        tracks.push_back(Track().program(0, 0, kFlute).noteOn(0, 0, 80).noteOff(smf::seconds(5), 0, 80).end());
        QVERIFY(rig.writeSong("bad.mid", smf::file(tracks)));
    }

    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    // Flute on the keyboard's channel, then key 84 held. The test looks for both again after the
    // refused play.
    keyboard(rig, 0xC0 | kKeyboardChannel | (kFlute << 8));
    keyboard(rig, 0x90 | kKeyboardChannel | (84 << 8) | (100 << 16));
    rig.render(0.2);
    // Both notes are held and neither instrument dies away in this time, so the number of voices
    // stays the same unless the refused play cuts or adds one.
    const int voices = rig.engine().activeVoices();

    QCOMPARE(rig.send("play bad.mid"), plat::MMResult{expected});
    // Had a start been set going in spite of the error, it would take effect here, before the
    // checks.
    rig.media().waitForPendingStart();
    rig.render(0.2);
    QVERIFY(rig.media().songPlaying());
    QCOMPARE(rig.heldKeys(0), std::set<int>{60});
    QCOMPARE(rig.heldKeys(kKeyboardChannel), std::set<int>{84});
    QCOMPARE(rig.engine().activeVoices(), voices);
    QCOMPARE(programOf(rig, kKeyboardChannel), kFlute);
    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_OK});
    // The song did not use the keyboard's channel, so its key still sounds.
    QCOMPARE(rig.heldKeys(kKeyboardChannel), std::set<int>{84});
}

void MediaCommandTest::nameThatIsNotAPlainFilePlaysNothing_data()
{
    // Each row is a command that a loose reading could turn into a playable file: by splitting it,
    // trimming it, taking off quotes or following a path. The name has to be taken as it stands
    // and refused.
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("second command") << QByteArray("play 1.mid stop 2.mid");
    QTest::newRow("command on a new line") << QByteArray("play 1.mid\nplay 2.mid");
    QTest::newRow("parent directory") << QByteArray("play ../x.mid");
    // The rig's folder is known only once the test runs, so the row carries a mark that the test
    // replaces with the real path.
    QTest::newRow("absolute path") << QByteArray("play @ROOT@/x.mid");
    QTest::newRow("subdirectory") << QByteArray("play sub/x.mid");
    QTest::newRow("leading space") << QByteArray("play  1.mid");
    QTest::newRow("trailing space") << QByteArray("play 1.mid ");
    QTest::newRow("quoted") << QByteArray("play \"1.mid\"");
    QTest::newRow("no name") << QByteArray("play");
    QTest::newRow("unknown verb") << QByteArray("open 1.mid");
    QTest::newRow("tab") << QByteArray("play\t1.mid");
}

// The test asks only that the command fails, not with which code, since the rows fail for
// different reasons.
void MediaCommandTest::nameThatIsNotAPlainFilePlaysNothing()
{
    QFETCH(QByteArray, command);
    MediaRig rig;
    QVERIFY(rig.valid());
    // Every file these names could reach exists and would sound.
    const smf::Bytes song = smf::singleNote(70, 3.0, kFlute);
    QVERIFY(QDir().mkdir("sub"));
    // Files with these very names are made, odd ones included, so a refusal cannot come from a
    // file that is not there.
    for (const char* name : {"1.mid", "2.mid", "sub/x.mid", "1.mid stop 2.mid", "1.mid\nplay 2.mid", "\"1.mid\"",
                             " 1.mid", "1.mid "})
        QVERIFY2(rig.writeSong(name, song), name);
    QVERIFY(rig.writeSong(rig.outside("x.mid").toStdString(), song));
    QByteArray target = command;
    // Changes the absolute path row alone; the other commands do not contain the mark.
    target.replace("@ROOT@/x.mid", QFile::encodeName(rig.outside("x.mid")));

    // The engine is opened by hand because the refused command is not expected to start it, and
    // rendering and counting voices need one.
    QVERIFY(rig.synth().open().ok());
    QVERIFY(rig.send(target.toStdString()) != plat::MM_OK);
    rig.media().waitForPendingStart();
    QVERIFY(!rig.media().songPlaying());
    const auto sound = rig.render(0.3);
    QVERIFY(levelDb(sound) < kSilenceDb);
    QCOMPARE(rig.engine().activeVoices(), 0);
}

void MediaCommandTest::switchingSongsNeverSoundsBoth_data()
{
    // The two ways to change songs: with an explicit stop, or with a play that has to end the old
    // song by itself.
    QTest::addColumn<bool>("stopFirst");
    QTest::newRow("stop, then play") << true;
    QTest::newRow("play over a playing song") << false;
}

// The first song's note would last ten seconds, so it is still sounding when the second one
// starts. The test then searches the new sound for what is left of it.
void MediaCommandTest::switchingSongsNeverSoundsBoth()
{
    QFETCH(bool, stopFirst);
    MediaRig rig;
    QVERIFY(rig.valid());
    constexpr int high = 78;  // 740 Hz, between the 5th and 6th partial of the low one
    constexpr int low = 48;
    QVERIFY(rig.writeSong("1.mid", smf::singleNote(high, 10.0, kChurchOrgan)));
    QVERIFY(rig.writeSong("2.mid", smf::singleNote(low, 10.0, kFlute)));
    QVERIFY(rig.dryMix());

    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    const auto first = rig.render(0.3);
    QCOMPARE(std::lround(heardNote(first, rig.sampleRate())), long{high});

    if (stopFirst)
        QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_OK});
    QCOMPARE(rig.play("2.mid"), plat::MMResult{plat::MM_OK});
    // A short render lets the new song's first events reach the synthesizer; the held keys then
    // show the low note alone.
    rig.render(0.02);
    QCOMPARE(rig.heldKeys(0), std::set<int>{low});
    // Recorded with the room effects off, so that no reverberation of the first song is taken for
    // a note still sounding.
    const auto second = rig.render(0.4);
    QCOMPARE(std::lround(heardNote(second, rig.sampleRate())), long{low});

    double binHz = 0.0;
    const auto spectrum = audio::magnitudeSpectrum(second, rig.sampleRate(), &binHz);
    const double highHz = audio::noteToHz(high);
    double atHigh = 0.0, strongest = 0.0;
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        strongest = std::max(strongest, spectrum[i]);
        // Bins within 8 Hz of 740 Hz are counted as the old note. The low note's nearest partial,
        // the sixth at about 6 * 130.8 = 785 Hz, lies some 45 Hz away and stays out.
        if (std::abs(static_cast<double>(i) * binHz - highHz) < 8.0)
            atHigh = std::max(atHigh, spectrum[i]);
    }
    // One hundredth of the strongest bin is 40 dB below it. Comparing with the strongest bin keeps
    // the check free of the overall loudness.
    QVERIFY2(atHigh < 0.01 * strongest, qPrintable(QString("%1 of %2").arg(atHigh).arg(strongest)));
    // The first song is over: it cannot be stopped any more.
    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_MEDIA_NOT_PLAYING});
    QCOMPARE(rig.send("stop 2.mid"), plat::MMResult{plat::MM_OK});
}

// The song has two notes, so the pitch tells where in it the player is: 60 during the first
// second, 72 for the next three.
void MediaCommandTest::playOfThePlayingNameRestartsIt()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    Track t;
    t.program(0, 0, kFlute).noteOn(0, 0, 60).noteOff(smf::seconds(1.0), 0, 60);
    t.noteOn(0, 0, 72).noteOff(smf::seconds(3.0), 0, 72).end();
    QVERIFY(rig.writeSong("1.mid", smf::file({t})));

    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    // At 1.3 s the song is well into its second note. If the next play did nothing, key 72 would
    // stay held until 4 s and the checks for 60 would fail.
    rig.render(1.3);
    QCOMPARE(std::lround(heardNote(rig.render(0.3), rig.sampleRate())), 72L);
    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    rig.render(0.02);
    QCOMPARE(rig.heldKeys(0), std::set<int>{60});
    const auto again = rig.render(0.4);
    QCOMPARE(std::lround(heardNote(again, rig.sampleRate())), 60L);
}

void MediaCommandTest::songThatEndsByItselfLeavesTheEngineIdle_data()
{
    QTest::addColumn<QByteArray>("file");
    // Test columns need a type Qt's meta-type system knows, so the song travels as a QByteArray
    // and the test turns it back into smf::Bytes.
    const auto bytes = [](const smf::Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); };
    QTest::newRow("ends cleanly") << bytes(smf::singleNote(67, 0.5, kFlute));
    Track stuck;
    // Key 60 starts at 0 s and 64 at 0.5 s, and the track ends at 1 s with both down. An organ
    // sounds as long as its key is held, so they fall silent only if the end of the song lets them
    // go.
    stuck.program(0, 0, kChurchOrgan).noteOn(0, 0, 60).noteOn(smf::seconds(0.5), 0, 64).end(smf::seconds(0.5));
    QTest::newRow("notes never released") << bytes(smf::file({stuck}));
    Track pedal;
    // The key is released at 0.5 s but controller 64, the sustain pedal, stays at 127. The organ
    // would go on under the pedal unless the end of the song lifts it.
    pedal.program(0, 1, kChurchOrgan).control(0, 1, 64, 127).noteOn(0, 1, 62).noteOff(smf::seconds(0.5), 1, 62).end();
    QTest::newRow("pedal left down") << bytes(smf::file({pedal}));
}

void MediaCommandTest::songThatEndsByItselfLeavesTheEngineIdle()
{
    QFETCH(QByteArray, file);
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.writeSong("1.mid", smf::Bytes(file.begin(), file.end())));
    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    // Makes sure the song was heard at all; otherwise the silence checked later would prove
    // nothing.
    QVERIFY(levelDb(rig.render(0.3)) > -40.0);

    // At most ten seconds of audio: the songs last about one.
    for (int i = 0; i < 100 && rig.media().songPlaying(); ++i)
        rig.render(0.1);
    QVERIFY(!rig.media().songPlaying());
    // Time for the release of the last notes: the organ needs about two seconds.
    rig.render(3.0);
    QCOMPARE(rig.engine().activeVoices(), 0);
    QVERIFY(rig.engine().isIdle());
    QVERIFY(levelDb(rig.render(0.1)) < kSilenceDb);
    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_MEDIA_NOT_PLAYING});
}

// A song that has ended can still be heard fading. A stop of its name answers that it is not
// playing, yet has to cut that fading.
void MediaCommandTest::stopOfAnEndedSongCutsItsRingOut()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.dryMix());
    // Strings fade for a long while after their notes end.
    Track t;
    t.program(0, 0, kStrings).noteOn(0, 0, 60, 127).noteOn(0, 0, 67, 127).noteOff(smf::seconds(0.5), 0, 60);
    t.noteOff(0, 0, 67).end();
    QVERIFY(rig.writeSong("1.mid", smf::file({t})));
    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    // Steps of 0.02 s find the end of the song soon after it comes, while the strings are still
    // fading. With long steps there might be nothing left to cut.
    for (int i = 0; i < 100 && rig.media().songPlaying(); ++i)
        rig.render(0.02);
    QVERIFY(!rig.media().songPlaying());
    QVERIFY2(rig.engine().activeVoices() > 0, "the song left nothing ringing to cut");
    // The reply is the same as for any song that is not playing; the effect is seen in the voices,
    // which are gone 0.05 s later.
    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_MEDIA_NOT_PLAYING});
    rig.render(0.05);
    QCOMPARE(rig.engine().activeVoices(), 0);
    QVERIFY(levelDb(rig.render(0.1)) < kSilenceDb);
    // Once stopped, the name is forgotten.
    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_MEDIA_NOT_PLAYING});
}

namespace {

// "on 0:60", "off 9:36": what the window is told, in order.
QStringList takeNotes(MediaRig& rig, bool* complete = nullptr)
{
    std::vector<plat::NoteEvent> events;
    // Fetches the events since the last call. The result tells whether they came whole, and
    // noteEventsFollowTheSong asks for that on every round.
    const bool whole = rig.media().takeNoteEvents(events);
    if (complete)
        *complete = whole;
    QStringList out;
    for (const plat::NoteEvent& e : events)
        out << QString("%1 %2:%3").arg(e.on ? "on" : "off").arg(e.channel).arg(e.key);
    return out;
}

}  // namespace

void MediaCommandTest::noteEventsFollowTheSong_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");
    const auto bytes = [](const smf::Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); };
    Track melody;
    // Notes on three channels start at the same moment, the drums' channel 9 among them, so their
    // order in the file has to be kept in the events.
    melody.program(0, 0, kFlute).noteOn(0, 0, 60).noteOn(0, 9, 36).noteOn(0, 1, 30);
    melody.noteOff(smf::seconds(0.2), 0, 60).noteOff(0, 9, 36).noteOff(0, 1, 30);
    // A note on with velocity 0 is a note off by the MIDI rules, and it has to be reported as "off
    // 0:64", not as a second "on".
    melody.noteOn(0, 0, 64).noteOn(smf::seconds(0.1), 0, 64, 0).end();
    QTest::newRow("in order, every channel, velocity 0 ends")
        << bytes(smf::file({melody}))
        << QStringList{"on 0:60", "on 9:36", "on 1:30", "off 0:60", "off 9:36", "off 1:30", "on 0:64", "off 0:64"};
    Track stuck;
    // Nothing in the file ends these two keys, so both "off" events have to be made when the track
    // ends at 0.3 s.
    stuck.program(0, 2, kChurchOrgan).noteOn(0, 2, 55).noteOn(0, 2, 59).end(smf::seconds(0.3));
    QTest::newRow("notes the song never ends end with it")
        << bytes(smf::file({stuck})) << QStringList{"on 2:55", "on 2:59", "off 2:55", "off 2:59"};
    Track allOff;
    // Controller 123 is all notes off. At 0.1 s it ends keys 50 and 52, which get an event each;
    // key 54 at 0.2 s then shows that the channel goes on as usual.
    allOff.program(0, 3, kChurchOrgan).noteOn(0, 3, 50).noteOn(0, 3, 52).control(smf::seconds(0.1), 3, 123, 0);
    allOff.noteOn(smf::seconds(0.1), 3, 54).noteOff(smf::seconds(0.1), 3, 54).end();
    QTest::newRow("all notes off")
        << bytes(smf::file({allOff})) << QStringList{"on 3:50", "on 3:52", "off 3:50", "off 3:52", "on 3:54", "off 3:54"};
}

void MediaCommandTest::noteEventsFollowTheSong()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.writeSong("1.mid", smf::Bytes(file.begin(), file.end())));
    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    QStringList seen;
    bool complete = true;
    // Events are taken every 0.02 s, as a window would while the song plays, and joined together;
    // the blocks they came in do not matter.
    for (int i = 0; i < 100 && rig.media().songPlaying(); ++i) {
        rig.render(0.02);
        bool whole = false;
        seen << takeNotes(rig, &whole);
        // One incomplete round makes the whole run incomplete, however good the later rounds are.
        complete = complete && whole;
    }
    QVERIFY(!rig.media().songPlaying());
    // The block that ends the song can also bring its last events, and any that arrive after the
    // last fetch are collected here.
    seen << takeNotes(rig);
    QCOMPARE(seen, expected);
    QVERIFY(complete);
}

void MediaCommandTest::noNoteEventsAfterStopOrFromTheSongBefore()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    Track a, b;
    // After 0.2 s this song has produced three events: on 60, off 60 at 0.05 s, and on 62. The
    // test takes none of them before it starts the other song.
    a.program(0, 0, kFlute).noteOn(0, 0, 60).noteOff(smf::seconds(0.05), 0, 60).noteOn(0, 0, 62);
    a.noteOff(smf::seconds(2.0), 0, 62).end();
    b.program(0, 1, kFlute).noteOn(0, 1, 70).noteOff(smf::seconds(2.0), 1, 70).end();
    QVERIFY(rig.writeSong("1.mid", smf::file({a})));
    QVERIFY(rig.writeSong("2.mid", smf::file({b})));

    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    rig.render(0.2);
    // The first song's notes, not yet taken, are gone once another starts.
    QCOMPARE(rig.play("2.mid"), plat::MMResult{plat::MM_OK});
    rig.render(0.1);
    // Only the second song's note is reported. The first song's three events are dropped, and the
    // cut of its held key 62 gives no "off" either.
    QCOMPARE(takeNotes(rig), QStringList{"on 1:70"});
    QCOMPARE(rig.send("stop 2.mid"), plat::MMResult{plat::MM_OK});
    rig.render(0.3);
    // Key 70 was held when the song was stopped, but its end is not reported: after a stop, the
    // one who stopped the song has to clear any keys it shows.
    QCOMPARE(takeNotes(rig), QStringList{});
}

// The hook of a play-along lesson: the song plays up to the hold and waits
// there, its notes ended by the lesson or, should it forget, after a while.
void MediaCommandTest::holdStopsTheSongUntilItMovesOn()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    Track t;
    t.program(0, 0, kChurchOrgan).noteOn(0, 0, 60).noteOff(smf::seconds(0.3), 0, 60);
    t.noteOn(smf::seconds(0.2), 0, 64).noteOff(smf::seconds(0.3), 0, 64);  // 0.5 s to 0.8 s
    t.noteOn(0, 0, 67).noteOff(smf::seconds(0.3), 0, 67).end();           // 0.8 s to 1.1 s
    QVERIFY(rig.writeSong("1.mid", smf::file({t})));
    plat::SongOptions options;
    // Times of a hold are microseconds of the song, so this is 0.5 s, exactly where key 64 starts.
    options.holdUs = 500'000;
    QVERIFY(rig.media().playSong("1.mid", options).ok());
    rig.media().waitForPendingStart();

    // The note at the hold itself waits too.
    rig.render(2.0);
    // Two seconds are rendered, but the song stands at 0.5 s. An event at the very time of the
    // hold is kept back, so key 64 has not started.
    QCOMPARE(takeNotes(rig), (QStringList{"on 0:60", "off 0:60"}));
    QVERIFY(rig.media().songPlaying());

    // The song goes on from 0.5 s to 0.8 s and waits there for the rest of this render. The end of
    // key 64 lies at 0.8 s, at the hold itself, so the key stays down.
    rig.media().holdSongAt(800'000);
    rig.render(0.5);
    QCOMPARE(takeNotes(rig), QStringList{"on 0:64"});
    QCOMPARE(rig.heldKeys(0), std::set<int>{64});
    // Ends the notes held at the hold without moving the song on, and their ends are reported like
    // any others.
    rig.media().releaseSongNotes();
    rig.render(0.05);
    QCOMPARE(takeNotes(rig), QStringList{"off 0:64"});
    QCOMPARE(rig.heldKeys(0), std::set<int>{});

    // Key 67 starts at 0.8 s. The file's own end of key 64 is passed at the same time but brings
    // no second "off", because that key was released already.
    rig.media().holdSongAt(1'000'000);
    rig.render(1.0);
    QCOMPARE(takeNotes(rig), QStringList{"on 0:67"});
    // The song reached 1.0 s after the first 0.2 s of the last render and has been waiting since.
    // This further time is therefore enough for the player to end key 67 by itself, with no call
    // to release it.
    rig.render(plat::SongPlayer::kHeldNotesRingUs / 1e6);
    QCOMPARE(takeNotes(rig), QStringList{"off 0:67"});
    QCOMPARE(rig.heldKeys(0), std::set<int>{});
    QVERIFY(rig.media().songPlaying());

    // Let go, it plays on to its end.
    rig.media().holdSongAt(plat::kSongNoHold);
    rig.render(0.5);
    QCOMPARE(takeNotes(rig), QStringList{});
    QVERIFY(!rig.media().songPlaying());
}

void MediaCommandTest::leftOutPartIsNotPlayed_data()
{
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("expected");
    // At equal times the events of the first track come before those of the second, so key 52 from
    // the tune's track precedes 48.
    const QStringList accompaniment{"on 1:52", "on 1:48", "off 1:52", "off 1:48"};
    // Track -1 stands for every track. Here and in the next row channel 0 falls silent, and the
    // accompaniment's note 52 in the same track still plays.
    QTest::newRow("channel in every track") << -1 << 0 << accompaniment;
    QTest::newRow("channel in its track") << 0 << 0 << accompaniment;
    // Track 1 has nothing on channel 0, so leaving that pair out removes nothing and the whole
    // song plays.
    QTest::newRow("channel in another track") << 1 << 0
                                              << QStringList{"on 0:72", "on 1:52", "on 1:48", "off 0:72", "off 1:52",
                                                             "off 1:48"};
    QTest::newRow("the other part") << -1 << 1 << QStringList{"on 0:72", "off 0:72"};
}

void MediaCommandTest::leftOutPartIsNotPlayed()
{
    QFETCH(int, track);
    QFETCH(int, channel);
    QFETCH(QStringList, expected);
    MediaRig rig;
    QVERIFY(rig.valid());
    Track melody, rest;
    // One note of the accompaniment is in the tune's track.
    rest.program(0, 1, kChurchOrgan).noteOn(0, 1, 48).noteOff(smf::seconds(0.3), 1, 48).end();
    melody.noteOn(0, 0, 72).noteOn(0, 1, 52).noteOff(smf::seconds(0.3), 0, 72).noteOff(0, 1, 52);
    // The program change of the left-out part comes after its note. It is not a note and still has
    // to reach the synthesizer, which the last check of the test confirms.
    melody.program(0, 0, kStrings).end();
    QVERIFY(rig.writeSong("1.mid", smf::file({melody, rest})));
    plat::SongOptions options;
    options.leaveOut = plat::SongOptions::Part{track, channel};
    QVERIFY(rig.media().playSong("1.mid", options).ok());
    rig.media().waitForPendingStart();
    rig.render(0.6);
    QVERIFY(!rig.media().songPlaying());
    QCOMPARE(takeNotes(rig), expected);
    // What sets the part's channel up still comes: its player plays on it.
    QCOMPARE(programOf(rig, 0), kStrings);
}

// In a lesson the keys play on their own channel: the part of the song
// there moves to a channel the song leaves free (never the drums'), the tune
// left out wherever it went; a song that leaves none plays as it is, and the
// log says so. Without the option the song plays exactly as written.
void MediaCommandTest::keysChannelIsLeftToTheKeys_data()
{
    // The first column decides whether the options of a lesson are set. The channels are counted
    // from zero, while the row names count from one, so 15 here is 16 there.
    QTest::addColumn<bool>("lesson");
    QTest::addColumn<int>("tuneChannel");
    QTest::addColumn<int>("partChannel");  // the accompaniment's
    QTest::addColumn<QList<int>>("taken");  // channels the song only sets a controller on
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("keysProgram");  // the keyboard channel's program after the song
    QTest::addColumn<bool>("logged");
    QTest::newRow("listen, accompaniment on 16")
        << false << 0 << kKeyboardChannel << QList<int>{} << QStringList{"on 0:72", "on 15:48", "off 0:72", "off 15:48"}
        << kChurchOrgan << false;
    // The part moves from 15 to 1, the lowest free channel. It does not get channel 0: the tune is
    // left out, but its channel still counts as used.
    QTest::newRow("lesson, accompaniment on 16")
        << true << 0 << kKeyboardChannel << QList<int>{} << QStringList{"on 1:48", "off 1:48"} << kFlute << false;
    // The tune's own channel is the keyboard's, and the tune is left out. The accompaniment on
    // channel 0 is in nobody's way and stays where it is.
    QTest::newRow("lesson, tune on 16")
        << true << kKeyboardChannel << 0 << QList<int>{} << QStringList{"on 0:48", "off 0:48"} << kFlute << false;
    // Channels 1 to 14 get a controller each. With the tune on 0 and the part on 15, no channel
    // remains for the part to move to.
    QList<int> allOthers;
    for (int ch = 1; ch < kKeyboardChannel; ++ch)
        allOthers << ch;
    QTest::newRow("lesson, accompaniment on 16, nothing free")
        << true << 0 << kKeyboardChannel << allOthers << QStringList{"on 15:48", "off 15:48"} << kChurchOrgan << true;
    // Channels 2 to 9 are taken, 10 is the drums': the part goes to 11.
    QTest::newRow("lesson, the drums' channel free before others")
        << true << 0 << kKeyboardChannel << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << QStringList{"on 10:48", "off 10:48"} << kFlute << false;
}

// The keyboard's channel is given a flute before the song starts. If the song touches that
// channel, its organ replaces the flute, and the program read at the end shows it.
void MediaCommandTest::keysChannelIsLeftToTheKeys()
{
    QFETCH(bool, lesson);
    QFETCH(int, tuneChannel);
    QFETCH(int, partChannel);
    QFETCH(QList<int>, taken);
    QFETCH(QStringList, expected);
    QFETCH(int, keysProgram);
    QFETCH(bool, logged);
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.synth().open().ok());
    keyboard(rig, 0xC0 | kKeyboardChannel | (kFlute << 8));

    Track tune, part, others;
    tune.program(0, tuneChannel, kStrings).noteOn(0, tuneChannel, 72).noteOff(smf::seconds(0.3), tuneChannel, 72).end();
    part.program(0, partChannel, kChurchOrgan).noteOn(0, partChannel, 48);
    part.noteOff(smf::seconds(0.3), partChannel, 48).end();
    // One volume change and no notes: that is already enough for a channel to count as used by the
    // song.
    for (int ch : taken)
        others.control(0, ch, plat::ShortMessage::kVolume, 100);
    others.end();
    QVERIFY(rig.writeSong("1.mid", smf::file({tune, part, others})));

    // The log has to be in place before the start, which is when the message is written. Values
    // are left out of the recorded lines, so the text searched for below keeps its %1 and %2.
    RecordingLog log(RecordingLog::Values::LeftOut);
    plat::SongOptions options;
    if (lesson) {
        // Without these options the song plays as written: nothing is left out and no part is
        // moved.
        options.leaveOut = plat::SongOptions::Part{0, tuneChannel};
        options.keepFree = kKeyboardChannel;
    }
    QVERIFY(rig.media().playSong("1.mid", options).ok());
    rig.media().waitForPendingStart();
    rig.render(0.6);
    QVERIFY(!rig.media().songPlaying());
    QCOMPARE(takeNotes(rig), expected);
    QCOMPARE(programOf(rig, kKeyboardChannel), keysProgram);
    const QString noChannel("the song %1 leaves no MIDI channel free for its part on channel %2: that part shares "
                            "the keys' channel and may change their sound");
    QCOMPARE(log.lines.count(noChannel), logged ? 1 : 0);
}

// A lesson's start: the song is read on the start thread, whoever decides
// how it plays is asked there once with that plan (or why there is none),
// and the song plays as decided, held where the start said.
void MediaCommandTest::plannedSongPlaysAsChosenFromItsOneRead_data()
{
    QTest::addColumn<QString>("song");
    QTest::addColumn<bool>("play");      // what the chooser answers
    QTest::addColumn<bool>("read");      // whether it is given a plan
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("the tune left out") << "1.mid" << true << true << QStringList{"on 1:48", "off 1:48"};
    QTest::newRow("refused by the chooser") << "1.mid" << false << true << QStringList{};
    // The chooser is asked here too, with an error in place of a plan. It says yes, but there is
    // no song to play.
    QTest::newRow("no such file") << "9.mid" << true << false << QStringList{};
}

void MediaCommandTest::plannedSongPlaysAsChosenFromItsOneRead()
{
    QFETCH(QString, song);
    QFETCH(bool, play);
    QFETCH(bool, read);
    QFETCH(QStringList, expected);
    MediaRig rig;
    QVERIFY(rig.valid());
    Track tune, part;
    tune.program(0, 0, kStrings).noteOn(0, 0, 72).noteOff(smf::seconds(0.3), 0, 72).end();
    part.program(0, 1, kChurchOrgan).noteOn(0, 1, 48).noteOff(smf::seconds(0.3), 1, 48).end();
    QVERIFY(rig.writeSong("1.mid", smf::file({tune, part})));

    // The chooser writes these from the start thread while the test runs on its own, so they are
    // atomic. The count shows it was asked exactly once.
    std::atomic<int> asked{0};
    std::atomic<bool> gotPlan{false};
    std::atomic<bool> onCaller{false};
    const std::thread::id caller = std::this_thread::get_id();
    plat::SongOptions options;
    // Held at 0, the start, so not even the first note may sound until the hold is moved away.
    options.holdUs = 0;
    QVERIFY(rig.media()
                .playPlanned(song.toStdString(), options,
                             [&](const plat::Result<plat::SongPlan>& plan, plat::SongOptions& chosen) {
                                 ++asked;
                                 gotPlan = static_cast<bool>(plan);
                                 onCaller = std::this_thread::get_id() == caller;
                                 // Only the part to leave out is changed here. The hold set by the
                                 // caller stays in the options, and the render after the start
                                 // depends on it.
                                 chosen.leaveOut = plat::SongOptions::Part{-1, 0};
                                 return play;
                             })
                .ok());
    rig.media().waitForPendingStart();
    QCOMPARE(asked.load(), 1);
    QCOMPARE(gotPlan.load(), read);
    // The chooser must run on the start thread: the caller of playPlanned is not kept waiting
    // while the song is read and judged.
    QVERIFY(!onCaller);
    // The song counts as playing while it is held at its start, but only if it was read and the
    // chooser agreed.
    QCOMPARE(rig.media().songPlaying(), play && read);
    // Held at its start, as asked, until let go.
    rig.render(0.6);
    QCOMPARE(takeNotes(rig), QStringList{});
    rig.media().holdSongAt(plat::kSongNoHold);
    rig.render(0.6);
    QCOMPARE(takeNotes(rig), expected);
    QVERIFY(!rig.media().songPlaying());
    // A song not played is not the one asked for: stopping it changes nothing.
    if (!(play && read))
        QVERIFY(!rig.media().send(("stop " + song.toStdString()).c_str()));
}

// A song asked for after a lesson's start wins, whatever the start had got
// to: only it plays, and plays through, not held where the lesson's was.
void MediaCommandTest::laterPlayOutdatesAPlannedStart()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.writeSong("1.mid", smf::singleNote(60, 0.2, kFlute)));
    QVERIFY(rig.writeSong("2.mid", smf::singleNote(67, 0.2, kFlute)));
    // Opened beforehand, so that the starts below do not spend their time waiting for the
    // SoundFont and the second play meets them while they read or load the song.
    QVERIFY(rig.synth().open().ok());
    // Even rounds send the second play at once. Odd rounds wait 200 microseconds times the round,
    // from 200 in round 1 to 3800 in round 19, so that it meets the planned start at different
    // stages.
    for (int round = 0; round < 20; ++round) {
        plat::SongOptions options;
        options.holdUs = 0;
        QVERIFY(rig.media()
                    .playPlanned("1.mid", options,
                                 [](const plat::Result<plat::SongPlan>&, plat::SongOptions&) { return true; })
                    .ok());
        // Now or a little later, while the start reads or loads.
        if (round % 2)
            std::this_thread::sleep_for(std::chrono::microseconds(200 * round));
        QCOMPARE(rig.play("2.mid"), plat::MMResult{plat::MM_OK});
        rig.render(0.4);
        // Exactly the second song's two events: a note 60 would come from the outdated start, and
        // a missing "off" from its hold at 0.
        QCOMPARE(takeNotes(rig), (QStringList{"on 0:67", "off 0:67"}));
        QVERIFY(!rig.media().songPlaying());
    }
}

// Stopped while the synthesizer still loads its SoundFont, before anything
// of the song was read: the stop counts, and the start then gives up
// without reading the song or asking how to play it.
void MediaCommandTest::stopWhileAPlannedStartWaitsForTheEngine()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.writeSong("1.mid", smf::singleNote(60, 0.2, kFlute)));
    // No engine exists yet, so the planned start has to load the SoundFont first. The test needs
    // this delay to get its stop in early.
    QVERIFY(!rig.synth().engine());
    std::atomic<int> asked{0};
    QVERIFY(rig.media()
                .playPlanned("1.mid", {},
                             [&asked](const plat::Result<plat::SongPlan>&, plat::SongOptions&) {
                                 ++asked;
                                 return true;
                             })
                .ok());
    // A song whose start is still pending counts as playing already, and that is why the stop
    // below succeeds.
    QVERIFY(rig.media().songPlaying());
    QVERIFY(rig.media().send("stop 1.mid").ok());
    rig.media().waitForPendingStart();
    // The chooser was never called: the stop is noticed after the engine has loaded and before the
    // song is read.
    QCOMPARE(asked.load(), 0);
    QVERIFY(!rig.media().songPlaying());
    // The engine itself stays open. Only the song's start is given up, not the loading it was
    // waiting for.
    QVERIFY(rig.synth().engine());
    rig.render(0.4);
    QCOMPARE(takeNotes(rig), QStringList{});
}

void MediaCommandTest::songIsOverWhileTheKeyboardStillSounds()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.writeSong("1.mid", smf::singleNote(67, 0.3, kFlute)));
    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    // The key is pressed after the song's start and held past its end at 0.3 s, so the engine has
    // a voice that is not the song's.
    keyboard(rig, 0xC0 | kKeyboardChannel | (kChurchOrgan << 8));
    keyboard(rig, 0x90 | kKeyboardChannel | (72 << 8) | (100 << 16));
    rig.render(1.0);
    // Whether the song is over must not be judged by whether the engine is silent: the organ key
    // is still sounding here.
    QVERIFY(!rig.media().songPlaying());
    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_MEDIA_NOT_PLAYING});
    // The stop of an ended song cuts what rings of that song, as stopOfAnEndedSongCutsItsRingOut
    // shows, but it must leave the keyboard's key alone.
    QCOMPARE(rig.heldKeys(kKeyboardChannel), std::set<int>{72});
    QVERIFY(!rig.engine().isIdle());
    keyboard(rig, 0x80 | kKeyboardChannel | (72 << 8));
    rig.render(5.0);  // the organ's release takes about two seconds
    QVERIFY(rig.engine().isIdle());
}

void MediaCommandTest::songInstrumentsAreSelectedBeforeItStarts()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.synth().open().ok());
    keyboard(rig, 0xC0 | kKeyboardChannel | (kChurchOrgan << 8));

    Track t;
    // Controller 0 selects the bank, so channel 2 gets program 4 of bank 8, while channel 4 gets
    // its program from bank 0.
    t.control(0, 2, 0, 8).program(0, 2, 4).program(0, 4, 56);
    // Channel 9 plays with no program change at all, and channel 6 plays a note before its program
    // change 100 ticks later. Both must start with their default program.
    t.noteOn(0, 2, 60).noteOn(0, 4, 60).noteOn(0, 9, 36).noteOn(0, 6, 50).program(100, 6, 40);
    t.noteOff(smf::seconds(2.0), 2, 60).end();
    QVERIFY(rig.writeSong("1.mid", smf::file({t})));

    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    // Nothing rendered yet: the audio thread has not seen the song's events.
    int bank = -1;
    QCOMPARE(programOf(rig, 2, &bank), 4);
    QCOMPARE(bank, 8);
    QCOMPARE(programOf(rig, 4, &bank), 56);
    QCOMPARE(bank, 0);
    // The drums' channel reports bank 128, program 0, the standard kit, though the song never
    // selects it.
    QCOMPARE(programOf(rig, 9, &bank), 0);
    QCOMPARE(bank, 128);
    QCOMPARE(programOf(rig, 6), 0);  // its program change comes after its first note
    // The song does not use the keyboard's channel, so preparing its instruments must leave the
    // organ there.
    QCOMPARE(programOf(rig, kKeyboardChannel), kChurchOrgan);
    rig.render(0.5);
    // Once rendered, the later program change has been carried out at its own place in the song.
    QCOMPARE(programOf(rig, 6), 40);
    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_OK});
}

// Loading samples takes too long to do while rendering, so instruments the song changes to later
// must be in memory before it starts. A look at the selected instruments shows whether they are.
void MediaCommandTest::laterInstrumentsAreLoadedBeforeTheSongStarts()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.synth().open().ok());
    const std::set<int> before = selectedInstruments(rig);
    constexpr int kCello = 42, kTrumpet = 56, kBrushKit = 128 * 128 + 40;
    // If one of these were selected from the start, finding it later would say nothing about the
    // song.
    QVERIFY(!before.contains(kCello) && !before.contains(kTrumpet) && !before.contains(kBrushKit));

    // Channel 2 goes from flute to cello to trumpet, about a second apart. The drums start with
    // the standard kit and change to kit 40 ten ticks after their first note.
    Track t;
    t.program(0, 2, kFlute).noteOn(0, 2, 60).noteOff(100, 2, 60);
    t.program(smf::seconds(1.0), 2, kCello).noteOn(0, 2, 48).noteOff(100, 2, 48);
    t.program(smf::seconds(1.0), 2, kTrumpet).noteOn(0, 2, 60).noteOff(100, 2, 60);
    t.noteOn(0, 9, 36).program(10, 9, 40).noteOn(0, 9, 38).noteOff(100, 9, 38).end();
    QVERIFY(rig.writeSong("1.mid", smf::file({t})));
    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    // Nothing rendered yet, the channel holds the song's first instrument,
    // and the later ones are in memory already.
    QCOMPARE(programOf(rig, 2), kFlute);
    const std::set<int> loaded = selectedInstruments(rig);
    // The last entry, 128 * 128 = 16384, is the standard drum kit, which the song uses without
    // naming it.
    for (int instrument : {kFlute, kCello, kTrumpet, kBrushKit, 128 * 128})
        QVERIFY2(loaded.contains(instrument), qPrintable(QString::number(instrument)));

    rig.render(2.5);
    QCOMPARE(programOf(rig, 2), kTrumpet);
    // Over and silent, the song's instruments are let go again but for the
    // ones its channels still hold.
    const plat::MMResult stopped = rig.send("stop 1.mid");
    // The song is just over two seconds long and 2.5 s have been rendered, so either answer is
    // accepted here.
    QVERIFY(stopped == plat::MM_OK || stopped == plat::MM_MEDIA_NOT_PLAYING);
    rig.render(1.0);
    // The instruments kept for the song are given back by this call, made once it is over and a
    // second of silence has let its voices finish.
    rig.engine().releaseKeptPrograms();
    const std::set<int> after = selectedInstruments(rig);
    QVERIFY(!after.contains(kCello));
    QVERIFY(!after.contains(kFlute));
}

void MediaCommandTest::runningStatusAfterAMetaEventPlays_data()
{
    QTest::addColumn<QByteArray>("between");
    // The lengths are given because the bytes are not text. The text event is 8 bytes long: FF 01,
    // the length 5 and the five letters.
    QTest::newRow("text event") << QByteArray("\xFF\x01\x05hello", 8);
    QTest::newRow("system exclusive") << QByteArray("\xF0\x02\x7E\xF7", 4);
}

// Files from a well-known sequencer leave the status byte out after a meta
// event; the notes behind it sound.
void MediaCommandTest::runningStatusAfterAMetaEventPlays()
{
    QFETCH(QByteArray, between);
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.dryMix());
    Track t;
    // The lone zero is the delta time of the event whose bytes follow. They are written as they
    // are, so that the track builder adds no status byte of its own.
    t.program(0, 0, kFlute).noteOn(0, 0, 60).verbatim({0});
    for (char c : between)
        t.verbatim({static_cast<std::uint8_t>(c)});
    // Note 60 ends and 69 starts, both without a status byte.
    t.raw(smf::seconds(0.3), {60, 0}).verbatim({0});
    for (char c : between)
        t.verbatim({static_cast<std::uint8_t>(c)});
    // Two data bytes alone: the note on status of key 60 still applies across the event before, so
    // this is key 69 at velocity 100.
    t.raw(0, {69, 100}).noteOff(smf::seconds(2.0), 0, 69).end();
    QVERIFY(rig.writeSong("1.mid", smf::file({t})));

    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    QVERIFY(rig.media().songPlaying());
    // Key 60 ends at 0.3 s, so the recording from 0.45 s on holds key 69 alone. If the bytes after
    // the event were misread, another pitch or silence would be heard.
    rig.render(0.45);
    const auto sound = rig.render(0.3);
    QVERIFY2(levelDb(sound) > -40.0, qPrintable(QString::number(levelDb(sound))));
    QCOMPARE(std::lround(heardNote(sound, rig.sampleRate())), 69L);
    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_OK});
}

void MediaCommandTest::stopLeavesTheSongChannelsReadyForTheKeyboard()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    Track t;
    // The song itself plays on the keyboard's channel and leaves everything changed there: bank 8,
    // program 4, the pitch bend far up at 16000 and the pedal down.
    t.control(0, kKeyboardChannel, 0, 8).program(0, kKeyboardChannel, 4).pitchBend(0, kKeyboardChannel, 16000);
    t.control(0, kKeyboardChannel, 64, 127).noteOn(0, kKeyboardChannel, 60).noteOff(smf::seconds(5.0), kKeyboardChannel, 60);
    QVERIFY(rig.writeSong("1.mid", smf::file({t.end()})));
    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    rig.render(0.3);
    QCOMPARE(rig.heldKeys(kKeyboardChannel), std::set<int>{60});

    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_OK});
    // What the program does next: its own instrument on its channel.
    keyboard(rig, 0xC0 | kKeyboardChannel);
    int bank = -1;
    // A program change does not touch the bank. Bank 0 is therefore the work of the stop;
    // otherwise the program would now be taken from bank 8.
    QCOMPARE(programOf(rig, kKeyboardChannel, &bank), 0);
    QCOMPARE(bank, 0);
    int bend = 0, sustain = -1;
    fluid_synth_get_pitch_bend(rig.engine().raw(), kKeyboardChannel, &bend);
    fluid_synth_get_cc(rig.engine().raw(), kKeyboardChannel, 64, &sustain);
    // The bend is a 14-bit value from 0 to 16383 and 8192 is its middle, no bend at all.
    QCOMPARE(bend, 8192);
    QCOMPARE(sustain, 0);

    keyboard(rig, 0x90 | kKeyboardChannel | (69 << 8) | (100 << 16));
    const auto key = rig.render(0.3);
    // With the song's bend still in force the key would sound nearly two semitones too high at the
    // usual bend range, and would not round to 69.
    QCOMPARE(std::lround(heardNote(key, rig.sampleRate())), 69L);
    keyboard(rig, 0x80 | kKeyboardChannel | (69 << 8));
}

void MediaCommandTest::songCannotResetTheKeyboardChannel()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.synth().open().ok());
    keyboard(rig, 0xC0 | kKeyboardChannel | (kFlute << 8));
    Track t;
    // General MIDI System On, then a GS reset: both would reset every channel.
    t.sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    t.sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
    t.noteOn(10, 0, 60).noteOff(200, 0, 60).end();
    QVERIFY(rig.writeSong("1.mid", smf::file({t})));
    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    rig.render(0.5);
    // Had either reset been obeyed, the channel would be back at its default program 0 instead of
    // the flute chosen before the song.
    QCOMPARE(programOf(rig, kKeyboardChannel), kFlute);
}

void MediaCommandTest::playStartsTheEngine()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    // The rig does not open the synthesizer by itself, so an engine found later was created by the
    // play command.
    QVERIFY(rig.synth().engine() == nullptr);
    QVERIFY(rig.writeSong("1.mid", smf::singleNote(64, 1.0)));
    // A bad request does not start it.
    QCOMPARE(rig.send("play 2.mid"), plat::MMResult{plat::MM_MEDIA_NO_FILE});
    // The file is looked for before the engine is started, so a wrong name does not cost the
    // loading of a SoundFont.
    QVERIFY(rig.synth().engine() == nullptr);
    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    QVERIFY(rig.synth().engine() != nullptr);
    QCOMPARE(std::lround(heardNote(rig.render(0.3), rig.sampleRate())), 64L);
}

void MediaCommandTest::engineFailureIsReported()
{
    plat::BuiltinSynthOptions options = MediaRig::offline();
    // No file lies at this path, so the engine cannot start. The song itself is good, which leaves
    // the SoundFont as the one cause of the error.
    options.synth.soundFont = "/nonexistent/none.sf2";
    MediaRig rig(options);
    QVERIFY(rig.valid());
    QVERIFY(rig.writeSong("1.mid", smf::singleNote(64, 1.0)));
    // The reply of the command itself carries the error; the caller need not wait for the start to
    // learn of it.
    QCOMPARE(rig.send("play 1.mid"), plat::MMResult{plat::MM_NO_SOUNDFONT});
    QVERIFY(!rig.media().songPlaying());
    QCOMPARE(rig.send("stop 1.mid"), plat::MMResult{plat::MM_MEDIA_NOT_PLAYING});
}

void MediaCommandTest::nullCommandIsRefused()
{
    MediaRig rig;
    // The missing command has to be noticed before it is read. The reply buffer is null with size
    // 0 as well, so nothing may be written there either.
    QCOMPARE(rig.media().mciSendString(nullptr, nullptr, 0, 0), plat::MMResult{plat::MM_INVALID_PARAM});
}

// Sends 200 commands in mixed order while another thread renders without pause. It checks their
// replies on the way and, at the end, that no voice or song is left over.
void MediaCommandTest::switchingWhileTheAudioThreadRenders()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    const int programs[] = {0, kFlute, kChurchOrgan, 40, 56, 24};
    for (int i = 0; i < 6; ++i) {
        Track t;
        // Six songs share three channels: songs 1 and 4 both play on channel 0, with programs 0
        // and 40, so switching also has to replace instruments on a channel in use.
        t.program(0, i % 3, programs[i]).program(0, 9, 0);
        for (int n = 0; n < 40; ++n)
            t.noteOn(0, i % 3, 55 + i + n % 12).noteOn(0, 9, 36).noteOff(240, i % 3, 55 + i + n % 12).noteOff(0, 9, 36);
        QVERIFY(rig.writeSong(std::to_string(i + 1) + ".mid", smf::file({t.end()})));
    }
    QVERIFY(rig.synth().open().ok());
    plat::SynthEngine& engine = rig.engine();

    std::atomic<bool> done{false};
    std::atomic<long> blocks{0};
    // Stands in for the audio device's thread. It renders as fast as it can and asks for idleness
    // every 16 blocks, so that question too runs against the commands.
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        while (!done.load()) {
            engine.render(left.data(), right.data(), 256);
            if (++blocks % 16 == 0)
                (void)engine.isIdle();
        }
    });

    // A fixed seed gives the same sequence of commands in each run. What differs is how they meet
    // the audio thread.
    std::mt19937 random(20240611);
    std::string current;
    for (int i = 0; i < 200; ++i) {
        const std::string name = std::to_string(random() % 6 + 1) + ".mid";
        switch (random() % 4) {
        case 0:
            // Case 0 stops the song believed to be playing and then falls through to play another;
            // case 1 plays without a stop.
            if (!current.empty()) {
                const plat::MMResult r = rig.send("stop " + current);
                QVERIFY(r == plat::MM_OK || r == plat::MM_MEDIA_NOT_PLAYING);
            }
            [[fallthrough]];
        case 1:
            QCOMPARE(rig.send("play " + name), plat::MMResult{plat::MM_OK});
            current = name;
            break;
        case 2: {
            // The name is picked at random and often is not the current song, and the current one
            // may have ended by itself meanwhile, so both replies are right. A successful stop
            // means it was the current song, which is then forgotten.
            const plat::MMResult r = rig.send("stop " + name);
            QVERIFY(r == plat::MM_OK || r == plat::MM_MEDIA_NOT_PLAYING);
            if (r == plat::MM_OK)
                current.clear();
            break;
        }
        default:
            // Waits for the start now and then. In the other rounds the next command can arrive
            // while a start is still pending.
            rig.media().waitForPendingStart();
            break;
        }
    }
    if (!current.empty())
        rig.send("stop " + current);
    QVERIFY(!rig.media().songPlaying());
    done = true;
    // The audio thread has to be finished before the test renders on the same engine itself.
    audio.join();
    QVERIFY(blocks.load() > 0);

    // Every voice is cut at once; the room's echo of the last chord takes a
    // few tenths of a second to die away.
    rig.render(0.02);
    QCOMPARE(rig.engine().activeVoices(), 0);
    rig.render(0.3);
    QVERIFY(levelDb(rig.render(0.1)) < kSilenceDb);
    QVERIFY(rig.engine().isIdle());
}

// Songs handed to the render and taken back while the render runs, the
// hold moved and the keyboard played and changing instruments from two
// more threads (under the thread sanitizer in the media step).
void MediaCommandTest::handOverWhileKeysAndHoldsComeFromOtherThreads()
{
    MediaRig rig;
    QVERIFY(rig.valid());
    for (int i = 0; i < 3; ++i) {
        Track t;
        // Each song changes to strings after 0.05 s, so program changes from the song and from the
        // keyboard thread happen close together.
        t.program(0, i, i == 1 ? kFlute : kChurchOrgan).program(smf::seconds(0.05), i, kStrings);
        for (int n = 0; n < 20; ++n)
            t.noteOn(0, i, 60 + n % 7).noteOff(60, i, 60 + n % 7);
        QVERIFY(rig.writeSong(std::to_string(i + 1) + ".mid", smf::file({t.end()})));
    }
    QVERIFY(rig.synth().open().ok());
    plat::SynthEngine& engine = rig.engine();
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        while (!done) {
            engine.render(left.data(), right.data(), 256);
            (void)engine.isIdle();
        }
    });
    std::thread keys([&] {
        for (int i = 0; !done; ++i) {
            // The keyboard's instrument changes on every round, between flute and program 0, while
            // the song threads load and release theirs.
            engine.send(plat::ShortMessage::programChange(kKeyboardChannel, static_cast<std::uint8_t>(i % 2 ? kFlute : 0)));
            engine.send(plat::ShortMessage::noteOn(kKeyboardChannel, 62, 90));
            // Every third round sets a hold at 0.2 s and the two after it remove it, so songs are
            // caught at a hold and freed again while being started and stopped.
            rig.media().holdSongAt(i % 3 ? plat::kSongNoHold : 200'000);
            rig.media().releaseSongNotes();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            engine.send(plat::ShortMessage::noteOff(kKeyboardChannel, 62));
            // Called from this thread while songs come and go: instruments a song still needs must
            // survive it.
            engine.releaseKeptPrograms();
        }
    });
    std::mt19937 random(7);
    for (int i = 0; i < 60; ++i) {
        const std::string name = std::to_string(random() % 3 + 1) + ".mid";
        QCOMPARE(rig.send("play " + name), plat::MMResult{plat::MM_OK});
        // About half of the plays are followed at once by the next calls, with their start still
        // pending.
        if (random() % 2)
            rig.media().waitForPendingStart();
        (void)rig.media().songPlaying();
        // The events are fetched and thrown away; what counts is that they are taken while the
        // render adds new ones.
        std::vector<plat::NoteEvent> notes;
        (void)rig.media().takeNoteEvents(notes);
        if (random() % 3 == 0)
            (void)rig.send("stop " + name);
    }
    // One of the three may be playing, pending or held, so all names are stopped. The replies are
    // not checked, because at most one of them can be current.
    for (const char* name : {"stop 1.mid", "stop 2.mid", "stop 3.mid"})
        (void)rig.send(name);
    done = true;
    keys.join();
    audio.join();
    QVERIFY(!rig.media().songPlaying());
    engine.send(plat::ShortMessage::noteOff(kKeyboardChannel, 62));
    rig.render(0.02);
    // Three seconds for the release of the last keyboard note; after that a voice still active
    // would be one that nobody ended.
    rig.render(3.0);
    QCOMPARE(rig.engine().activeVoices(), 0);
}

// A main function with an event loop but no window system. The generated file is included below
// because the class with Q_OBJECT is declared in this source file; the functions after it are
// ordinary members and may be defined later.
QTEST_GUILESS_MAIN(MediaCommandTest)
#include "mediacommand_test.moc"

void MediaCommandTest::tempoPlaysTheSongSlowerOrFasterAtItsPitch_data()
{
    // A percentage of the written speed: 50 makes the song last twice as long, 200 half as long.
    QTest::addColumn<int>("tempo");
    QTest::newRow("as written") << 100;
    QTest::newRow("half speed") << 50;
    QTest::newRow("a quarter") << 25;
    QTest::newRow("double") << 200;
}

// A flute's A (440 Hz) a second into the song, held a second: at half speed
// it comes after two seconds and lasts two, and it is still an A.
void MediaCommandTest::tempoPlaysTheSongSlowerOrFasterAtItsPitch()
{
    QFETCH(int, tempo);
    MediaRig rig;
    QVERIFY(rig.valid());
    QVERIFY(rig.dryMix());
    Track t;
    t.program(0, 0, kFlute).noteOn(smf::seconds(1.0), 0, 69).noteOff(smf::seconds(1.0), 0, 69).end();
    QVERIFY(rig.writeSong("1.mid", smf::file({t})));
    // Set before the play, so the song has its tempo from the first note.
    rig.media().setTempo(tempo);
    QCOMPARE(rig.play("1.mid"), plat::MMResult{plat::MM_OK});
    // The factor by which times in the song grow: 100 / 25 = 4 puts the note's start at 4 s and
    // its end at 8 s.
    const double scale = 100.0 / tempo;
    constexpr double kBlock = 0.025;
    // Negative means not seen yet. The first sounding block sets the start, the first silent block
    // after it the end, each only once.
    double onset = -1, end = -1;
    std::vector<float> held;
    // Runs past the note's end at 2 * scale with room for its fading: up to 10.5 s at a quarter of
    // the speed, up to 1.75 s at double speed.
    for (int i = 0; i * kBlock < 2.5 * scale + 0.5; ++i) {
        const std::vector<float> block = rig.render(kBlock);
        const bool sounds = levelDb(block) > -45;
        if (sounds && onset < 0)
            onset = i * kBlock;
        if (!sounds && onset >= 0 && end < 0)
            end = i * kBlock;
        // Blocks from 0.1 s after the start on are collected, past the attack, until there are at
        // least 8192 samples to measure the pitch from.
        if (sounds && i * kBlock > onset + 0.1 && held.size() < 8192)
            held.insert(held.end(), block.begin(), block.end());
    }
    // Times are known to one block of 0.025 s, so the start may be off by two blocks.
    QVERIFY2(std::abs(onset - 1.0 * scale) <= 0.05, qPrintable(QString("onset at %1 s").arg(onset)));
    // The flute rings a little after its note ends.
    QVERIFY2(end > 2.0 * scale && end < 2.0 * scale + 0.6, qPrintable(QString("silent from %1 s").arg(end)));
    // Slowing the sound itself down would move the pitch too: half speed would turn 69 into 57, an
    // octave lower. Half a semitone of tolerance rules that out.
    QVERIFY2(std::abs(heardNote(held, rig.sampleRate()) - 69) < 0.5,
             qPrintable(QString("heard note %1").arg(heardNote(held, rig.sampleRate()))));
}
