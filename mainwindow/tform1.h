#pragma once

#include "mainwindow/keylights.h"
#include "mainwindow/look.h"
#include "mainwindow/scaledpicture.h"
#include "midiin/keyboardinput.h"
#include "midiout/keyboardoutput.h"
#include "platform/desktop/desktop.h"
#include "platform/desktop/screensaver.h"
#include "lessons/lesson.h"
#include "lessons/lessoncontroller.h"
#include "lessons/lessonsound.h"
#include "songs/songmode.h"
#include "songs/songport.h"

#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FormDialogs;
class KeyboardTouch;
class Panel;
class PushButton;
class QLabel;
class QPlainTextEdit;
class QTimer;
class SpeedButton;

namespace formlayout {
struct Control;
}
namespace textfiles {
class HelpLoader;
}

// The window's controls by what they are for; see mainwindow/README.md for
// their stored names.
struct FormControls {
    QLabel* title = nullptr;
    QLabel* backgroundSample = nullptr;
    PushButton* closeButton = nullptr;
    PushButton* helpButton = nullptr;
    Panel* mainPanel = nullptr;
    Panel* keyboard = nullptr;
    Panel* helpPanel = nullptr;
    PushButton* helpCloseButton = nullptr;
    QPlainTextEdit* helpText = nullptr;
    std::array<SpeedButton*, 6> songButtons{};
    SpeedButton* stopButton = nullptr;
    std::array<SpeedButton*, 12> instrumentButtons{};
    std::array<SpeedButton*, 36> keys{};  // by Tag, left to right

    SpeedButton* key(int tag) const { return keys.at(static_cast<std::size_t>(tag - 1)); }
};

// The main window: one full-screen surface holding every control, and the
// handlers that give them life. It wires controls and applies results; the
// files are read by the readers and the sound goes through the ports given.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The ports the window sounds, plays and shows through; tests swap in
    // recording ones. The first three are required, and so always given.
    struct Services {
        // Where the keys and instruments sound.
        KeyboardOutput& keyboard;
        // Where the song buttons' songs play to listen.
        SongPort& songs;
        // Where a lesson's song is read and held (--songs follow or magic).
        LessonSound& lessons;
        FormDialogs* dialogs = nullptr;
        // The desktop's bars and the pointer; none where there is no desktop.
        plat::Desktop* desktop = nullptr;
        // The desktop's screen saver and lock, held off from the window's
        // creation to its close; none leaves them alone.
        plat::ScreenSaver* screenSaver = nullptr;
        // Milliseconds of a steady clock, which times the lessons; the
        // lessons' own when unset.
        std::function<std::int64_t()> clockMs = {};
        // The MIDI keyboards plugged in: they show the keys they hold and
        // count as key presses in a lesson; none leaves the keys to the
        // mouse and the fingers.
        KeyboardInput* midiKeys = nullptr;
    };
    // What the command line and the tests choose.
    struct Settings {
        // The screen the window covers; the primary screen's size if unset.
        std::optional<QSize> screenSize;
        // Light the keys with the notes of a playing song.
        bool lightKeys = true;
        // What a song button does.
        SongMode songMode = SongMode::Listen;
        // The folder the data files are read from, by its path, so that one
        // removed and made again there while the piano runs is seen; the
        // working directory when empty.
        std::string dataFolder = {};
        // Names, colours and pictures on the keys and buttons; none of them
        // by default.
        Look look = {};
    };

    TForm1(Services services, Settings settings, QWidget* parent = nullptr);
    ~TForm1() override;

    // A control of the stored layout by its stored name.
    template <typename T = QWidget>
    T* control(const QString& name) const
    {
        return findChild<T*>(name);
    }
    const FormControls& controls() const { return controls_; }
    // Fingers on the keyboard.
    KeyboardTouch& keyboardTouch() const { return *keyboardTouch_; }

    // State that outlives a handler.
    std::string CurrentSong;                 // the song last started
    std::vector<plat::BarWindow> TrayWindow;  // the desktop's bars
    QTimer* Timer1 = nullptr;                 // the pointer guard's tick
    // Runs while a song plays and lights are wanted; shows the song's notes.
    QTimer* lightsTimer = nullptr;
    // The lesson running now; null outside one.
    const lesson::Lesson* currentLesson() const { return lessons_->current(); }

    // Start-up, activation, shutdown.
    void FormCreate();
    void FormActivate();
    void FormClose();
    void Button1Click();

    // Songs and the stop command.
    void SpeedButton1Click(SpeedButton* sender);
    void SpeedButton7Click(SpeedButton* sender);

    // Instruments.
    void SpeedButton44Click(SpeedButton* sender);

    // The help panel.
    void Button2Click();
    void Button3Click();

    // Keeps the pointer inside the window.
    void Timer1Timer();

    // The screen took a new size or place (a monitor swapped, a resolution
    // set): the window covers it again, and the controls that start-up
    // placed for the screen are placed again for the new one.
    void ScreenChanged(const QRect& screen);

    // Lights the keys of the notes the song started since the last call and
    // puts out those it ended; all of them once the song is over.
    void ShowSongNotes();

    // Moves a running lesson on by the clock: its celebration and the
    // minute without play.
    void LessonTick();

    // The keys the MIDI keyboards pressed and let go since the last call:
    // shown pressed while held, and in a lesson pressed in it (a note off
    // the keyboard as its octave's key). Their sound is not the window's.
    void MidiKeys();

    // The keyboard.
    void SpeedButton8MouseDown(SpeedButton* sender, Qt::MouseButton button);
    void SpeedButton8MouseUp(SpeedButton* sender, Qt::MouseButton button);
    void SpeedButton8Click(SpeedButton* sender);

    // What every key and instrument sends, on the keyboard channel.
    void NoteOn(std::uint8_t note);
    void NoteOff(std::uint8_t note);
    void SetProgram(int program);

    // The live output: opened for the keyboard, released for songs.
    void OpenLiveOutput();
    void ReleaseLiveOutput();
    void ReopenLiveOutput();

    // The message dialog; the window is activated again when it closes.
    void showMessage(const QString& text);

    // Runs a handler the way the toolkit does: an error raised inside it is
    // shown in the error box and ends only that handler.
    void runHandler(const std::function<void()>& handler);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void buildControls();
    void assignRole(const formlayout::Control& c, QWidget* w);
    void connectHandlers();
    void LoadBackground();
    // Puts what `Settings::look` asks for on the keys and buttons: their
    // names, colours and pictures (keyface.h, dressing.cpp). A picture that
    // cannot be read is passed over with a line in the log.
    void DressControls();
    void loadSongPictures();
    // Makes the background tile and the corner sample for a screen with
    // `ratio` pixels per point.
    void showBackground(qreal ratio);
    void ReadInstrumentTable();
    void HideTaskbar();
    void ShowTaskbar();
    void PlaceControls();
    void placeFor(QSize screen);
    void followPrimaryScreen();
    void ReloadHelpText();
    // The path the data file `name` is read from, as the system gives it
    // (bytes, whatever their encoding), and as it is shown.
    std::string dataFile(const char* name) const;
    static QString shownPath(const std::string& path);
    void appendHelpNotFound();
    void RunStopCommand();
    void startKeyLights();
    void clearKeyLights();
    void putOutLights();
    // Plays `song` as a song button does to listen.
    void PlaySong(const std::string& song);
    // Whether the MIDI keyboards sound by themselves: while the keys hold
    // the output, outside a lesson, as the mouse keys do.
    void updateMidiSounding();

    class LessonWindow;

    Services services_;
    Settings settings_;
    FormControls controls_;
    KeyLights keyLights_;
    KeyboardTouch* keyboardTouch_ = nullptr;
    std::vector<SongNote> songNotes_;  // reused by every ShowSongNotes
    std::unique_ptr<LessonWindow> lessonWindow_;
    std::unique_ptr<LessonController> lessons_;  // after what it uses, so it goes first
    textfiles::HelpLoader* helpLoader_ = nullptr;
    ScaledPicture background_;  // fon.bmp and its larger drawings
    std::string backgroundPath_;
    int backgroundScalesRead_ = ScaledPicture::kLargestScale;  // see BackgroundPicture::scalesRead
    QPixmap backgroundTile_;    // background_ for backgroundRatio_
    qreal backgroundRatio_ = 0;
    bool activatedOnce_ = false;
    // The pointer guard's steps since its last readings while the desktop
    // told of no motion; at 10 it reads all the same (half a second, well
    // within the second a warp to another monitor may stay there).
    static constexpr int kRestingStepsBetweenReadings = 10;
    int restingSteps_ = 0;
    // Start-up got as far as placing the controls; a failure before leaves
    // them where the stored layout has them, also when the screen changes.
    bool placed_ = false;
    bool closing_ = false;
    bool liveOutputHeld_ = false;
    // From a lesson's beginning to its end: the lesson plays the keys.
    bool midiInLesson_ = false;
    // How many notes the MIDI keyboards hold on each key, by Tag - 1.
    std::array<int, 36> midiHeld_{};
};
