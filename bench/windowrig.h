#pragma once

// What the benchmarks that drive the window share: the real ports over the
// built-in synthesizer, wired as main() wires them, boxes that print instead
// of waiting, and a working directory holding a copy of the demo data.
#include "mainwindow/dialogs.h"
#include "mainwindow/tform1.h"
#include "midiout/midikeyboardoutput.h"
#include "platform/synth/builtinsynth.h"
#include "platform/media/mediacommand.h"
#include "platform/midi/midiapi.h"
#include "lessons/medialessonsound.h"
#include "songs/mediasongs.h"

#include <QDir>
#include <QFile>
#include <QSize>

#include <cstdio>

namespace bench {

class PrintingDialogs final : public FormDialogs {
public:
    void showMessage(const QString& text) override { std::printf("[message box] %s\n", qPrintable(text)); }
    void showError(const QString& text) override { std::printf("[error box] %s\n", qPrintable(text)); }
};

struct WindowRig {
    explicit WindowRig(const plat::BuiltinSynthOptions& options) : synth(options) {}

    TForm1::Services services()
    {
        return TForm1::Services{.keyboard = keyboard, .songs = songs, .lessons = lessons, .dialogs = &dialogs};
    }
    static TForm1::Settings settings(bool lightKeys = true, SongMode mode = SongMode::Listen)
    {
        return TForm1::Settings{.screenSize = QSize(1024, 768), .lightKeys = lightKeys, .songMode = mode};
    }

    plat::BuiltinSynth synth;
    plat::MidiOutSystem midi{synth};
    plat::MediaSystem media{synth};
    MidiKeyboardOutput keyboard{midi};
    MediaSongs songs{media};
    MediaLessonSound lessons{media};
    PrintingDialogs dialogs;
};

// Copies the files of `from` into `to`; false when a file cannot be copied.
inline bool copyFiles(const QString& from, const QString& to)
{
    const QDir src(from);
    if (!src.exists())
        return false;
    for (const QString& name : src.entryList(QDir::Files))
        if (!QFile::copy(src.filePath(name), QDir(to).filePath(name)))
            return false;
    return true;
}

}  // namespace bench
