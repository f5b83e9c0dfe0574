#pragma once

#include "mainwindow/tform1.h"
#include "midiout/midikeyboardoutput.h"
#include "platform/midi/midiapi.h"
#include "tests/support/recordingdialogs.h"
#include "tests/support/recordingkeyboardinput.h"
#include "tests/support/recordinglessons.h"
#include "tests/support/recordingport.h"
#include "tests/support/recordingsongs.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A window in a fresh working directory, on a recording MIDI output and a
// recording song player.
struct FormFixture {
    explicit FormFixture(QSize screen = QSize(1024, 768), plat::MMResult openResult = plat::MM_OK)
    {
        previousDir = QDir::currentPath();
        QDir::setCurrent(dir.path());
        port.openResult = openResult;
        screenSize = screen;
        writeFile("instr.ini", kInstrumentTable);
    }

    // Twelve good lines, as a teacher's table would be.
    static constexpr const char* kInstrumentTable = "0\r\n10\r\n9\r\n13\r\n73\r\n71\r\n56\r\n40\r\n24\r\n46\r\n21\r\n79\r\n";

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    void removeFile(const QString& name) { QFile::remove(dir.filePath(name)); }
    ~FormFixture()
    {
        form.reset();
        QDir::setCurrent(previousDir);
    }
    FormFixture(const FormFixture&) = delete;
    FormFixture& operator=(const FormFixture&) = delete;

    // Files are placed first, then the window is made, as at program start.
    TForm1& create()
    {
        form = std::make_unique<TForm1>(services(), settings());
        return *form;
    }
    // The fixture's recording ports, with a desktop when one is given.
    TForm1::Services services(plat::Desktop* desktop = nullptr)
    {
        return {.keyboard = keyboard,
                .songs = songs,
                .lessons = lessons,
                .dialogs = &dialogs,
                .desktop = desktop,
                .screenSaver = screenSaver,
                .clockMs = realClock ? std::function<std::int64_t()>() : [this] { return clockMs; },
                .midiKeys = &midiKeys};
    }
    TForm1::Settings settings() const
    {
        return {.screenSize = screenSize,
                .lightKeys = lightKeys,
                .songMode = songMode,
                .dataFolder = dataFolder,
                .look = look};
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString previousDir;
    RecordingPort port;
    plat::MidiOutSystem system{port};
    MidiKeyboardOutput keyboard{system};
    RecordingSongs songs;
    RecordingDialogs dialogs;
    QSize screenSize;
    bool lightKeys = true;
    SongMode songMode = SongMode::Listen;
    RecordingLessons lessons;
    RecordingKeyboardInput midiKeys;
    std::int64_t clockMs = 1000;  // the lessons' clock, moved by the test
    std::string dataFolder;       // the working directory when empty
    bool realClock = false;       // the window's own clock instead
    plat::ScreenSaver* screenSaver = nullptr;
    Look look;                    // names, colours and pictures
    std::unique_ptr<TForm1> form;
};
