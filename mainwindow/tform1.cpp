#include "mainwindow/tform1.h"

#include "mainwindow/backgroundpicture.h"
#include "mainwindow/bevel.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/formlayout.h"
#include "mainwindow/keyboardtouch.h"
#include "mainwindow/panel.h"
#include "mainwindow/pushbutton.h"
#include "mainwindow/speedbutton.h"
#include "mainwindow/textfiles/helploader.h"
#include "mainwindow/textfiles/instrtable.h"
#include "lessons/melody.h"
#include "logging/log.h"
#include "midiout/midiout.h"
#include "platform/files/datafile.h"
#include "platform/text/shownname.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScroller>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <filesystem>

namespace {

constexpr std::uint8_t kVelocity = 90;

constexpr const char* kBackgroundFile = "fon.bmp";
constexpr const char* kInstrumentFile = "instr.ini";
constexpr const char* kHelpFile = "help.tx";
constexpr const char* kHelpNotFound = "Файл помощи не найден.. (help.tx)";

QFont layoutFont(const formlayout::Control& c)
{
    QFont font(formlayout::kFontFamily);
    font.setPixelSize(c.fontPixels > 0 ? c.fontPixels : formlayout::kFormFontPixels);
    font.setBold(c.bold);
    font.setItalic(c.italic);
    return font;
}

}  // namespace

// What a lesson does to the window: the tune on the keyboard's own output,
// set to the tune's instrument, the lights on the keys, and the stop
// button's work when it ends.
class TForm1::LessonWindow final : public LessonController::Window {
public:
    explicit LessonWindow(TForm1& form) : form_(form) {}

    void noteOn(int key) override { form_.NoteOn(static_cast<std::uint8_t>(key)); }
    void noteOff(int key) override { form_.NoteOff(static_cast<std::uint8_t>(key)); }
    void light(int key, lesson::Light light) override
    {
        const int tag = key - formlayout::kKeyNoteOffset;
        if (tag < 1 || tag > static_cast<int>(form_.controls_.keys.size()))
            return;
        SpeedButton* button = form_.controls_.key(tag);
        button->setLit(light == lesson::Light::Song);
        button->setPressMe(light == lesson::Light::Follow);
    }
    void lessonBegins(const std::string& song, const songs::Tune& tune) override
    {
        // The keys keep their output, and play the tune in its own
        // instrument; the next open (the stop button's) gives them bank 0 back.
        form_.CurrentSong = song;
        form_.midiInLesson_ = true;
        form_.ReopenLiveOutput();
        form_.services_.keyboard.setBank(tune.bankMsb);
        form_.SetProgram(tune.program);
    }
    // A teacher's song without a tune is still worth hearing.
    void playToListen(const std::string& song) override { form_.PlaySong(song); }
    void lessonFinished() override
    {
        // The end of the song or a minute without play: the piano is left
        // as the stop button leaves it, with that button down.
        form_.controls_.stopButton->setDown(true);
        form_.RunStopCommand();
    }

private:
    TForm1& form_;
};

TForm1::TForm1(Services services, Settings settings, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), settings_(std::move(settings))
{
    lessonWindow_ = std::make_unique<LessonWindow>(*this);
    lessons_ = std::make_unique<LessonController>(settings_.songMode, settings_.lightKeys, services_.lessons,
                                                  *lessonWindow_, services_.clockMs);
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8(formlayout::kFormCaption));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QFont font(formlayout::kFontFamily);
    font.setPixelSize(formlayout::kFormFontPixels);
    setFont(font);
    resize(708, 378);
    // paintEvent() covers the whole window, so Qt's own fill of it first
    // would only cost time before the window's first picture.
    setAttribute(Qt::WA_OpaquePaintEvent);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(50);
    lightsTimer = new QTimer(this);
    lightsTimer->setObjectName("LightsTimer");
    // Often enough that a light follows its note within a frame or two.
    lightsTimer->setInterval(15);

    buildControls();
    helpLoader_ = new textfiles::HelpLoader(this);
    connectHandlers();
    // The pointer is kept in from the window's creation to its end.
    Timer1->start();
    // Like the pointer guard, whatever the start-up below meets: a screen
    // that blanks or locks ends a child's play as surely as a lost window.
    if (services_.screenSaver)
        services_.screenSaver->inhibit();
    // A window given its screen's size is on no real screen to follow.
    if (!settings_.screenSize)
        followPrimaryScreen();

    runHandler([this] { FormCreate(); });
    // Whatever start-up met: a picture or a name is never worth a lost start.
    DressControls();
    if (services_.midiKeys)
        services_.midiKeys->listen(this, [this] { runHandler([this] { MidiKeys(); }); });
}

TForm1::~TForm1() = default;

void TForm1::buildControls()
{
    QHash<QString, QWidget*> byName{{QStringLiteral("Form1"), this}};
    // Dozens of buttons share a handful of pictures: each is read once.
    QHash<QString, ScaledPicture> pictures;
    for (const formlayout::Control& c : formlayout::controls()) {
        QWidget* parent = byName.value(QString::fromUtf8(c.parent));
        Q_ASSERT(parent);
        QWidget* w = nullptr;
        const QString caption = c.caption ? QString::fromUtf8(c.caption) : QString();
        switch (c.kind) {
        case formlayout::Kind::Label: {
            auto* label = new QLabel(caption, parent);
            label->setFont(layoutFont(c));
            w = label;
            break;
        }
        case formlayout::Kind::Image: {
            auto* image = new QLabel(parent);
            image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = image;
            break;
        }
        case formlayout::Kind::PushButton: {
            auto* button = new PushButton(parent);
            button->setText(caption);
            button->setFont(layoutFont(c));
            w = button;
            break;
        }
        case formlayout::Kind::Panel: {
            auto* panel = new Panel(parent);
            if (c.shadowColour)
                panel->setColor(bevel::kShadow);
            w = panel;
            break;
        }
        case formlayout::Kind::SpeedButton: {
            auto* button = new SpeedButton(parent);
            button->setTag(c.tag);
            button->setGroupIndex(c.group);
            if (c.picture) {
                const QString path = QString::fromUtf8(c.picture);
                if (!pictures.contains(path))
                    pictures.insert(path, ScaledPicture::load(path));
                button->setPicture(pictures.value(path));
            }
            button->setMargin(c.margin);
            if (c.down)
                button->setDown(true);
            w = button;
            break;
        }
        case formlayout::Kind::Memo: {
            auto* memo = new QPlainTextEdit(parent);
            memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            memo->setTabChangesFocus(true);
            // The help text scrolls with a finger, as a child expects of a touchscreen.
            QScroller::grabGesture(memo->viewport(), QScroller::TouchGesture);
            w = memo;
            break;
        }
        }
        w->setObjectName(QString::fromUtf8(c.name));
        w->setGeometry(c.left, c.top, c.width, c.height);
        if (!c.visible)
            w->hide();
        byName.insert(w->objectName(), w);
        assignRole(c, w);
    }
}

void TForm1::assignRole(const formlayout::Control& c, QWidget* w)
{
    using formlayout::Role;
    FormControls& r = controls_;
    const auto index = [&c] { return static_cast<std::size_t>(c.tag - 1); };
    switch (c.role) {
    case Role::Title: r.title = static_cast<QLabel*>(w); break;
    case Role::BackgroundSample: r.backgroundSample = static_cast<QLabel*>(w); break;
    case Role::CloseButton: r.closeButton = static_cast<PushButton*>(w); break;
    case Role::HelpButton: r.helpButton = static_cast<PushButton*>(w); break;
    case Role::MainPanel: r.mainPanel = static_cast<Panel*>(w); break;
    case Role::Keyboard: r.keyboard = static_cast<Panel*>(w); break;
    case Role::HelpPanel: r.helpPanel = static_cast<Panel*>(w); break;
    case Role::HelpCloseButton: r.helpCloseButton = static_cast<PushButton*>(w); break;
    case Role::HelpText: r.helpText = static_cast<QPlainTextEdit*>(w); break;
    case Role::SongButton: r.songButtons.at(index()) = static_cast<SpeedButton*>(w); break;
    case Role::StopButton: r.stopButton = static_cast<SpeedButton*>(w); break;
    // Stored with Tags 1-12; the instrument table replaces them with programs.
    case Role::InstrumentButton: r.instrumentButtons.at(index()) = static_cast<SpeedButton*>(w); break;
    case Role::Key: r.keys.at(index()) = static_cast<SpeedButton*>(w); break;
    case Role::SongRow:
    case Role::InstrumentRow:
    case Role::HelpTitle:
        break;
    }
}

void TForm1::connectHandlers()
{
    const FormControls& c = controls_;
    for (SpeedButton* key : c.keys) {
        connect(key, &SpeedButton::mousePressed, this, [this](SpeedButton* s, Qt::MouseButton b) {
            runHandler([=, this] { SpeedButton8MouseDown(s, b); });
        });
        connect(key, &SpeedButton::mouseReleased, this, [this](SpeedButton* s, Qt::MouseButton b) {
            runHandler([=, this] { SpeedButton8MouseUp(s, b); });
        });
        connect(key, &SpeedButton::clicked, this,
                [this](SpeedButton* s) { runHandler([=, this] { SpeedButton8Click(s); }); });
    }
    // A finger plays a key as the left mouse button does.
    keyboardTouch_ = new KeyboardTouch(
        c.keyboard, [this](SpeedButton* key) { runHandler([=, this] { SpeedButton8MouseDown(key, Qt::LeftButton); }); },
        [this](SpeedButton* key) { runHandler([=, this] { SpeedButton8MouseUp(key, Qt::LeftButton); }); });
    connect(c.closeButton, &QPushButton::clicked, this, [this] { runHandler([this] { Button1Click(); }); });
    connect(c.helpButton, &QPushButton::clicked, this, [this] { runHandler([this] { Button2Click(); }); });
    connect(c.helpCloseButton, &QPushButton::clicked, this, [this] { runHandler([this] { Button3Click(); }); });
    for (SpeedButton* song : c.songButtons) {
        connect(song, &SpeedButton::clicked, this,
                [this](SpeedButton* s) { runHandler([=, this] { SpeedButton1Click(s); }); });
    }
    connect(c.stopButton, &SpeedButton::clicked, this,
            [this](SpeedButton* s) { runHandler([=, this] { SpeedButton7Click(s); }); });
    for (SpeedButton* instrument : c.instrumentButtons) {
        connect(instrument, &SpeedButton::clicked, this,
                [this](SpeedButton* s) { runHandler([=, this] { SpeedButton44Click(s); }); });
    }
    connect(Timer1, &QTimer::timeout, this, [this] { runHandler([this] { Timer1Timer(); }); });
    connect(lightsTimer, &QTimer::timeout, this, [this] { runHandler([this] { ShowSongNotes(); }); });

    connect(helpLoader_, &textfiles::HelpLoader::textLoaded, this,
            [this](const QString& text) { controls_.helpText->setPlainText(text); });
    connect(helpLoader_, &textfiles::HelpLoader::documentLoaded, this, [this](QTextDocument* document) {
        QPlainTextEdit* memo = controls_.helpText;
        // The editor deletes a document it made itself; one we gave it is ours.
        QTextDocument* previous = memo->document();
        const bool ours = previous && previous->parent() == memo;
        document->setDefaultFont(memo->font());
        document->setParent(memo);
        memo->setDocument(document);
        if (ours)
            previous->deleteLater();
    });
    connect(helpLoader_, &textfiles::HelpLoader::notFound, this, [this] { appendHelpNotFound(); });
}

void TForm1::runHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const HandlerError& e) {
        if (services_.dialogs)
            services_.dialogs->showError(withFullStop(e.message()));
    } catch (const std::exception& e) {
        if (services_.dialogs)
            services_.dialogs->showError(withFullStop(QString::fromLocal8Bit(e.what())));
    }
}

void TForm1::showMessage(const QString& text)
{
    if (services_.dialogs)
        services_.dialogs->showMessage(text);
    // Closing the message dialog activates the window again.
    if (isVisible() && !closing_)
        FormActivate();
}

// ---- start-up, activation, shutdown ----

void TForm1::FormCreate()
{
    LoadBackground();
    ReadInstrumentTable();
    OpenLiveOutput();
    HideTaskbar();
    CurrentSong.clear();
    PlaceControls();
}

void TForm1::FormActivate()
{
    controls_.helpButton->setFocus(Qt::ActiveWindowFocusReason);
    ReloadHelpText();
}

void TForm1::FormClose()
{
    RunStopCommand();
    clearKeyLights();
    closing_ = true;
    ReleaseLiveOutput();
    ShowTaskbar();
    if (services_.screenSaver)
        services_.screenSaver->release();
}

void TForm1::Button1Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent* e)
{
    runHandler([this] { FormClose(); });
    e->accept();
}

void TForm1::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!activatedOnce_) {
        activatedOnce_ = true;
        runHandler([this] { FormActivate(); });
    }
}

// ---- songs and the stop command ----

void TForm1::RunStopCommand()
{
    controls_.stopButton->click();
}

void TForm1::SpeedButton1Click(SpeedButton* sender)
{
    lessons_->stop();
    midiInLesson_ = false;
    const std::string song = songs::SongFileName(sender->tag());
    if (settings_.songMode == SongMode::Listen) {
        PlaySong(song);
        return;
    }
    // Whatever played before ends first: the song asked for may be the
    // same file. The lesson begins once its song is read.
    (void)services_.songs.stop(CurrentSong);
    clearKeyLights();
    lessons_->start(song);
}

void TForm1::PlaySong(const std::string& song)
{
    ReleaseLiveOutput();
    // Whether a song was playing or can be played is not asked: one that
    // cannot stays silent, and the log says why.
    (void)services_.songs.stop(CurrentSong);
    clearKeyLights();
    CurrentSong = song;
    (void)services_.songs.play(CurrentSong);
    startKeyLights();
}

void TForm1::SpeedButton7Click(SpeedButton*)
{
    lessons_->stop();
    midiInLesson_ = false;
    (void)services_.songs.stop(CurrentSong);
    clearKeyLights();
    ReleaseLiveOutput();
    OpenLiveOutput();
    SetProgram(0);
}

void TForm1::LessonTick()
{
    lessons_->tick();
}

// ---- instruments ----

void TForm1::ReadInstrumentTable()
{
    const std::string path = dataFile(kInstrumentFile);
    const std::optional<textfiles::InstrumentTable> read = textfiles::readInstrumentFile(path);
    if (!read) {
        qCWarning(lcFiles).noquote() << QCoreApplication::translate("Log", "the instruments file %1 cannot be opened; "
                                                                          "the instrument buttons keep their defaults")
                                            .arg(shownPath(path));
        throw HandlerError(QCoreApplication::translate("FileError", "Cannot open file %1").arg(shownPath(path)));
    }
    const textfiles::InstrumentTable& table = *read;
    for (int i = 0; i < table.valid; ++i)
        controls_.instrumentButtons.at(static_cast<std::size_t>(i))->setTag(table.programs.at(static_cast<std::size_t>(i)));
    if (table.badLine) {
        // The line's number, not the line: it is the user's text.
        qCWarning(lcFiles).noquote()
            << QCoreApplication::translate("Log", "the instruments file %1 is refused from line %2 on: not a whole "
                                                  "number; buttons %2 to 12 keep their defaults")
                   .arg(shownPath(path))
                   .arg(table.valid + 1);
        throw HandlerError(textfiles::invalidIntegerMessage(*table.badLine));
    }
}

void TForm1::SpeedButton44Click(SpeedButton* sender)
{
    RunStopCommand();
    controls_.stopButton->setDown(true);
    const int program = sender->tag();
    ReopenLiveOutput();
    SetProgram(program);
}

// ---- help panel ----

void TForm1::Button2Click()
{
    controls_.helpPanel->show();
}

void TForm1::Button3Click()
{
    controls_.helpPanel->hide();
}

void TForm1::ReloadHelpText()
{
    helpLoader_->load(dataFile(kHelpFile));
}

std::string TForm1::dataFile(const char* name) const
{
    if (!settings_.dataFolder.empty())
        return plat::fileInFolder(settings_.dataFolder, name);
    // The working directory's file, named in full for the messages.
    std::error_code noDirectory;
    return plat::fileInFolder(std::filesystem::current_path(noDirectory).string(), name);
}

QString TForm1::shownPath(const std::string& path)
{
    return QFileInfo(plat::text::shownName(path)).absoluteFilePath();
}

void TForm1::appendHelpNotFound()
{
    qCWarning(lcFiles).noquote()
        << QCoreApplication::translate("Log", "the help text %1 is missing or cannot be read")
               .arg(shownPath(dataFile(kHelpFile)));
    controls_.helpText->appendPlainText(QString::fromUtf8(kHelpNotFound));
}

// ---- kiosk guard ----

void TForm1::HideTaskbar()
{
    if (!services_.desktop)
        return;
    TrayWindow = services_.desktop->findBars();
    services_.desktop->hideBars(TrayWindow);
}

void TForm1::ShowTaskbar()
{
    if (!services_.desktop)
        return;
    TrayWindow = services_.desktop->findBars();
    services_.desktop->showBarsNoActivate(TrayWindow);
}

void TForm1::Timer1Timer()
{
    plat::Desktop* desktop = services_.desktop;
    if (!desktop)
        return;
    // A resting pointer needs no readings; twice a second it is read anyway,
    // for a pointer moved where no motion is told (a warp, a new screen).
    if (!desktop->pointerMayHaveMoved() && ++restingSteps_ < kRestingStepsBetweenReadings)
        return;
    restingSteps_ = 0;
    // The window covers the screen from its top-left corner, so its size
    // bounds the pointer's screen position. Every test uses these readings,
    // not the position after an earlier move of the same step.
    const auto [first, second] = desktop->pointerReadings();
    const int x = first.x;
    const int y = second.y;
    // The pointer is read in the screen's pixels; the window's size is in
    // its own, which differ from them when the window is scaled.
    const qreal ratio = devicePixelRatioF();
    const int w = qRound(width() * ratio);
    const int h = qRound(height() * ratio);
    if (x < 0)
        desktop->movePointerRelative(-x, 0);
    if (y < 0)
        desktop->movePointerRelative(0, -y);
    if (x > w - 1)
        desktop->movePointerRelative(w - 1 - x, 0);
    if (y > h - 1)
        desktop->movePointerRelative(0, h - 1 - y);
}

// ---- keys lit by the song ----

void TForm1::startKeyLights()
{
    if (settings_.lightKeys)
        lightsTimer->start();
}

void TForm1::clearKeyLights()
{
    lightsTimer->stop();
    songNotes_.clear();
    // Whatever is still queued belongs to the song just ended.
    services_.songs.takeNotes(songNotes_);
    songNotes_.clear();
    putOutLights();
}

void TForm1::putOutLights()
{
    for (int tag : keyLights_.clear())
        controls_.key(tag)->setLit(false);
}

void TForm1::ShowSongNotes()
{
    songNotes_.clear();
    if (!services_.songs.takeNotes(songNotes_)) {
        // Some notes were lost: start again from dark rather than leave a
        // key lit for ever.
        putOutLights();
    }
    for (const SongNote& note : songNotes_) {
        if (const int tag = keyLights_.apply(note))
            controls_.key(tag)->setLit(keyLights_.lit(tag));
    }
    if (!services_.songs.playing())
        clearKeyLights();
}

// ---- background and placement ----

void TForm1::LoadBackground()
{
    const qreal ratio = devicePixelRatioF();
    const std::string path = dataFile(kBackgroundFile);
    BackgroundPicture picture = readBackgroundPicture(path, ratio);
    if (picture.state == BackgroundPicture::State::Failed) {
        qCWarning(lcFiles).noquote()
            << QCoreApplication::translate("Log", "the background picture is refused, the window is drawn without "
                                                  "it: %1")
                   .arg(picture.error);
        throw HandlerError(picture.error);
    }
    if (picture.state == BackgroundPicture::State::Absent)
        return;
    background_ = std::move(picture.image);
    backgroundPath_ = path;
    backgroundScalesRead_ = picture.scalesRead;
    showBackground(ratio);
    update();
}

void TForm1::showBackground(qreal ratio)
{
    // Read at start for the screen the window opened on; a screen of a
    // larger scale may want the drawings not read then.
    if (backgroundScalesRead_ < ScaledPicture::kLargestScale && ratio > backgroundScalesRead_
        && !ScaledPicture::isScale(ratio, backgroundScalesRead_)) {
        const BackgroundPicture all = readBackgroundPicture(backgroundPath_);
        for (int scale = backgroundScalesRead_ + 1; scale <= ScaledPicture::kLargestScale; ++scale) {
            // Drawings of the picture shown, not of one put there since.
            if (all.image.hasScale(scale) && showsSamePicture(all.image.at(scale), background_.image()))
                background_.addScaled(scale, all.image.at(scale));
        }
        backgroundScalesRead_ = ScaledPicture::kLargestScale;
    }
    backgroundRatio_ = ratio;
    backgroundTile_ = QPixmap::fromImage(background_.forRatio(ratio));
    // The corner sample covers 25 x 25 points, however many pixels those are.
    const int side = qRound(25 * ratio);
    controls_.backgroundSample->setPixmap(backgroundTile_.copy(0, 0, side, side));
}

void TForm1::PlaceControls()
{
    QSize screen = settings_.screenSize.value_or(QSize());
    if (!settings_.screenSize) {
        if (QScreen* s = QGuiApplication::primaryScreen())
            screen = s->geometry().size();
    }
    placeFor(screen);
    placed_ = true;
}

void TForm1::placeFor(QSize screen)
{
    const formlayout::Placement at = formlayout::placementFor(screen.width(), screen.height());
    const FormControls& c = controls_;
    // The tops of the three at the top right stay where they are stored.
    c.closeButton->move(at.closeLeft, c.closeButton->y());
    c.helpButton->move(at.helpLeft, c.helpButton->y());
    c.title->move(at.titleLeft, c.title->y());
    c.mainPanel->move(at.panelLeft, at.panelTop);
}

void TForm1::ScreenChanged(const QRect& screen)
{
    if (screen.isEmpty())
        return;
    // Without a window manager nothing else resizes a full-screen window.
    setGeometry(screen);
    if (placed_)
        placeFor(screen.size());
}

void TForm1::followPrimaryScreen()
{
    // The primary screen may change size (a resolution set) or be replaced
    // by another (a monitor swapped); each screen is watched once, and only
    // the primary one's changes count.
    const auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, [this, screen](const QRect& geometry) {
            if (screen == QGuiApplication::primaryScreen())
                runHandler([this, geometry] { ScreenChanged(geometry); });
        });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, watch);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen* screen) {
        if (screen)
            runHandler([this, screen] { ScreenChanged(screen->geometry()); });
    });
}

void TForm1::paintEvent(QPaintEvent*)
{
    // A window moved to a screen of another scale is painted anew there.
    if (!background_.isNull() && backgroundRatio_ != devicePixelRatioF())
        showBackground(devicePixelRatioF());
    QPainter p(this);
    if (backgroundTile_.isNull())
        p.fillRect(rect(), bevel::kFace);
    else
        p.drawTiledPixmap(rect(), backgroundTile_);
}

// ---- keyboard ----

void TForm1::SpeedButton8MouseDown(SpeedButton* sender, Qt::MouseButton)
{
    const int note = sender->tag() + formlayout::kKeyNoteOffset;
    if (!lessons_->press(note))
        NoteOn(static_cast<std::uint8_t>(note));
}

void TForm1::SpeedButton8MouseUp(SpeedButton* sender, Qt::MouseButton)
{
    const int note = sender->tag() + formlayout::kKeyNoteOffset;
    if (!lessons_->release(note))
        NoteOff(static_cast<std::uint8_t>(note));
}

void TForm1::SpeedButton8Click(SpeedButton*) {}

void TForm1::MidiKeys()
{
    // The lessons' keyboard is the window's: every note moved onto it is a key here.
    static_assert(melody::kLowestKey == 1 + formlayout::kKeyNoteOffset);
    static_assert(melody::kHighestKey
                  == static_cast<int>(std::tuple_size_v<decltype(midiHeld_)>) + formlayout::kKeyNoteOffset);
    KeyboardInput::Key key;
    while (services_.midiKeys->takeKey(key)) {
        const int note = melody::ontoKeyboard(key.note);
        const int tag = note - formlayout::kKeyNoteOffset;
        int& held = midiHeld_[static_cast<std::size_t>(tag - 1)];
        held = std::max(0, held + (key.on ? 1 : -1));
        controls_.key(tag)->setPlayed(held > 0);
        // Outside a lesson the keyboard's note sounds by itself.
        if (key.on)
            (void)lessons_->press(note);
        else
            (void)lessons_->release(note);
    }
}

// ---- MIDI ----

void TForm1::NoteOn(std::uint8_t note)
{
    services_.keyboard.noteOn(note, kVelocity);
}

void TForm1::NoteOff(std::uint8_t note)
{
    services_.keyboard.noteOff(note, kVelocity);
}

void TForm1::SetProgram(int program)
{
    services_.keyboard.setProgram(program);
}

void TForm1::OpenLiveOutput()
{
    liveOutputHeld_ = true;
    updateMidiSounding();
    if (const plat::Status opened = services_.keyboard.open(); !opened)
        showMessage(MidiErrorMessage(opened.code()));
}

void TForm1::ReleaseLiveOutput()
{
    services_.keyboard.release();
    liveOutputHeld_ = false;
    updateMidiSounding();
}

void TForm1::updateMidiSounding()
{
    if (services_.midiKeys)
        services_.midiKeys->setSounding(liveOutputHeld_ && !midiInLesson_);
}

void TForm1::ReopenLiveOutput()
{
    ReleaseLiveOutput();
    OpenLiveOutput();
}
