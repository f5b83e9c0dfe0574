#pragma once

#include "midiout/midiout.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

class FormDialogs;
class QTextDocument;
class QThread;
class QTimer;
class SpeedButton;

// The main window: one full-screen surface holding every control, and the
// handlers that give them life.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    struct Services {
        FormDialogs* dialogs = nullptr;
        // The screen the window covers; the primary screen's size if unset.
        std::optional<QSize> screenSize;
        // The desktop's bars and the pointer; none where there is no desktop.
        plat::Desktop* desktop = nullptr;
    };

    explicit TForm1(Services services, QWidget* parent = nullptr);
    ~TForm1() override;

    // A control of the stored layout by its name.
    template <typename T = QWidget>
    T* control(const QString& name) const
    {
        return findChild<T*>(name);
    }

    // State that outlives a handler.
    MidiHandle MidiOut = 0;
    std::string CurrentSong;                 // the song last started
    std::vector<plat::BarWindow> TrayWindow;  // the desktop's bars
    QTimer* Timer1 = nullptr;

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

    // Runs a handler the way the toolkit does: an error raised inside it is
    // shown in the error box and ends only that handler.
    void runHandler(const std::function<void()>& handler);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void buildControls();
    void connectHandlers();
    void LoadBackground();
    void ReadInstrumentTable();
    void HideTaskbar();
    void ShowTaskbar();
    void PlaceControls();
    void ReloadHelpText();
    void loadHelpInBackground(const QString& path);
    void showLoadedHelp(QTextDocument* document, quint64 generation);
    void appendHelpNotFound();
    void RunStopCommand();
    void showMessage(const QString& text);

    Services services_;
    QPixmap backgroundTile_;
    bool activatedOnce_ = false;
    std::vector<std::unique_ptr<QThread>> helpLoaders_;  // finished ones are pruned
    quint64 helpGeneration_ = 0;  // a load that a newer one outdated is dropped
    bool closing_ = false;
};
