#include "tform1.h"

#include "bevel.h"
#include "dialogs.h"
#include "formlayout.h"
#include "panel.h"
#include "pushbutton.h"
#include "speedbutton.h"
#include "mainwindow/textfiles/helptext.h"
#include "mainwindow/textfiles/instrtable.h"
#include "songs/songcommands.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QThread>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr std::uint8_t kKeyboardChannel = 15;
constexpr std::uint8_t kNoteOnStatus = 0x90;
constexpr std::uint8_t kNoteOffStatus = 0x80;
constexpr std::uint8_t kProgramChangeOnKeyboardChannel = 0xCF;
constexpr std::uint8_t kVelocity = 90;
constexpr int kKeyNoteOffset = 40;

constexpr const char* kBackgroundFile = "fon.bmp";
constexpr const char* kInstrumentFile = "instr.ini";
constexpr const char* kHelpFile = "help.tx";
constexpr const char* kHelpNotFound = "Файл помощи не найден.. (help.tx)";
// Laying out a help text of tens of megabytes takes seconds; texts above
// this size are prepared on a thread of their own so the window stays alive.
constexpr qint64 kHelpBackgroundBytes = 1024 * 1024;
// A background tile larger than this is refused before it is decoded.
constexpr qint64 kMaxBackgroundPixels = 8192LL * 8192LL;

QFont layoutFont(const formlayout::Control& c)
{
    QFont font(formlayout::kFontFamily);
    font.setPixelSize(c.fontPixels > 0 ? c.fontPixels : formlayout::kFormFontPixels);
    font.setBold(c.bold);
    font.setItalic(c.italic);
    return font;
}

}  // namespace

TForm1::TForm1(Services services, QWidget* parent) : QWidget(parent), services_(services)
{
    setObjectName("Form1");
    setWindowTitle(QString::fromUtf8(formlayout::kFormCaption));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QFont font(formlayout::kFontFamily);
    font.setPixelSize(formlayout::kFormFontPixels);
    setFont(font);
    resize(708, 378);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(50);

    buildControls();
    connectHandlers();
    // The pointer is kept in from the window's creation to its end.
    Timer1->start();

    runHandler([this] { FormCreate(); });
}

TForm1::~TForm1()
{
    for (const auto& loader : helpLoaders_)
        loader->wait();
}

void TForm1::buildControls()
{
    QHash<QString, QWidget*> byName{{QStringLiteral("Form1"), this}};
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
            if (c.picture)
                button->setPicture(QImage(QString::fromUtf8(c.picture)));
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
            w = memo;
            break;
        }
        }
        w->setObjectName(QString::fromUtf8(c.name));
        w->setGeometry(c.left, c.top, c.width, c.height);
        if (!c.visible)
            w->hide();
        byName.insert(w->objectName(), w);
    }
}

void TForm1::connectHandlers()
{
    for (SpeedButton* key : control<QWidget>("Panel3")->findChildren<SpeedButton*>()) {
        connect(key, &SpeedButton::mousePressed, this, [this](SpeedButton* s, Qt::MouseButton b) {
            runHandler([=, this] { SpeedButton8MouseDown(s, b); });
        });
        connect(key, &SpeedButton::mouseReleased, this, [this](SpeedButton* s, Qt::MouseButton b) {
            runHandler([=, this] { SpeedButton8MouseUp(s, b); });
        });
        connect(key, &SpeedButton::clicked, this,
                [this](SpeedButton* s) { runHandler([=, this] { SpeedButton8Click(s); }); });
    }
    connect(control<PushButton>("Button1"), &QPushButton::clicked, this,
            [this] { runHandler([this] { Button1Click(); }); });
    connect(control<PushButton>("Button2"), &QPushButton::clicked, this,
            [this] { runHandler([this] { Button2Click(); }); });
    connect(control<PushButton>("Button3"), &QPushButton::clicked, this,
            [this] { runHandler([this] { Button3Click(); }); });
    for (int i = 1; i <= 6; ++i) {
        connect(control<SpeedButton>(QStringLiteral("SpeedButton%1").arg(i)), &SpeedButton::clicked, this,
                [this](SpeedButton* s) { runHandler([=, this] { SpeedButton1Click(s); }); });
    }
    connect(control<SpeedButton>("SpeedButton7"), &SpeedButton::clicked, this,
            [this](SpeedButton* s) { runHandler([=, this] { SpeedButton7Click(s); }); });
    for (int i = 44; i <= 55; ++i) {
        connect(control<SpeedButton>(QStringLiteral("SpeedButton%1").arg(i)), &SpeedButton::clicked, this,
                [this](SpeedButton* s) { runHandler([=, this] { SpeedButton44Click(s); }); });
    }
    connect(Timer1, &QTimer::timeout, this, [this] { runHandler([this] { Timer1Timer(); }); });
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
    control("Button2")->setFocus(Qt::ActiveWindowFocusReason);
    ReloadHelpText();
}

void TForm1::FormClose()
{
    RunStopCommand();
    closing_ = true;
    ReleaseLiveOutput();
    ShowTaskbar();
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
    control<SpeedButton>("SpeedButton7")->click();
}

void TForm1::SpeedButton1Click(SpeedButton* sender)
{
    ReleaseLiveOutput();
    songs::SendStop(CurrentSong);
    CurrentSong = songs::SongFileName(sender->tag());
    songs::SendPlay(CurrentSong);
}

void TForm1::SpeedButton7Click(SpeedButton*)
{
    songs::SendStop(CurrentSong);
    ReleaseLiveOutput();
    OpenLiveOutput();
    SetProgram(0);
}

// ---- instruments ----

void TForm1::ReadInstrumentTable()
{
    QFile file(QDir::current().filePath(kInstrumentFile));
    const auto cannotOpen = [&file] {
        return HandlerError(QStringLiteral("Cannot open file %1").arg(QFileInfo(file).absoluteFilePath()));
    };
    if (!file.open(QIODevice::ReadOnly))
        throw cannotOpen();
    // Only the first twelve lines count, so a huge file is read no further
    // than their end.
    QByteArray bytes;
    qsizetype lineEnds = 0;
    while (!file.atEnd() && lineEnds <= textfiles::kInstrumentCount) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        lineEnds += chunk.count('\n') + chunk.count('\r');
        bytes += chunk;
    }
    if (file.error() != QFileDevice::NoError)
        throw cannotOpen();

    const textfiles::InstrumentTable table = textfiles::parseInstrumentTable(std::string_view(bytes.data(), bytes.size()));
    for (int i = 0; i < table.valid; ++i)
        control<SpeedButton>(QStringLiteral("SpeedButton%1").arg(44 + i))->setTag(table.programs[i]);
    if (table.badLine)
        throw HandlerError(textfiles::invalidIntegerMessage(*table.badLine));
}

void TForm1::SpeedButton44Click(SpeedButton* sender)
{
    RunStopCommand();
    control<SpeedButton>("SpeedButton7")->setDown(true);
    const int program = sender->tag();
    ReopenLiveOutput();
    SetProgram(program);
}

// ---- help panel ----

void TForm1::Button2Click()
{
    control("Panel5")->show();
}

void TForm1::Button3Click()
{
    control("Panel5")->hide();
}

void TForm1::ReloadHelpText()
{
    ++helpGeneration_;
    auto* memo = control<QPlainTextEdit>("Memo1");
    QFile file(QDir::current().filePath(kHelpFile));
    QByteArray bytes;
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok && file.size() > kHelpBackgroundBytes) {
        loadHelpInBackground(file.fileName());
        return;
    }
    if (ok) {
        bytes = file.readAll();
        ok = file.error() == QFileDevice::NoError;
    }
    if (!ok) {
        appendHelpNotFound();
        return;
    }
    memo->setPlainText(textfiles::decodeHelpText(bytes));
}

void TForm1::appendHelpNotFound()
{
    control<QPlainTextEdit>("Memo1")->appendPlainText(QString::fromUtf8(kHelpNotFound));
}

void TForm1::loadHelpInBackground(const QString& path)
{
    // An outdated load is left to finish on its own; its result is dropped.
    std::erase_if(helpLoaders_, [](const std::unique_ptr<QThread>& t) { return t->isFinished(); });
    const quint64 generation = helpGeneration_;
    auto& loader = helpLoaders_.emplace_back(QThread::create([this, path, generation] {
        QFile file(path);
        QTextDocument* document = nullptr;
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (file.error() == QFileDevice::NoError) {
                document = new QTextDocument;
                document->setDocumentLayout(new QPlainTextDocumentLayout(document));
                document->setPlainText(textfiles::decodeHelpText(bytes));
                document->moveToThread(this->thread());
            }
        }
        QMetaObject::invokeMethod(
            this, [this, document, generation] { showLoadedHelp(document, generation); }, Qt::QueuedConnection);
    }));
    loader->start();
}

void TForm1::showLoadedHelp(QTextDocument* document, quint64 generation)
{
    if (generation != helpGeneration_) {
        delete document;
        return;
    }
    if (!document) {
        appendHelpNotFound();
        return;
    }
    auto* memo = control<QPlainTextEdit>("Memo1");
    // The editor deletes a document it made itself; one we gave it is ours.
    QTextDocument* previous = memo->document();
    const bool ours = previous && previous->parent() == memo;
    document->setDefaultFont(memo->font());
    document->setParent(memo);
    memo->setDocument(document);
    if (ours)
        previous->deleteLater();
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
    // The window covers the screen from its top-left corner, so its size
    // bounds the pointer's screen position. Every test uses these readings,
    // not the position after an earlier move of the same step.
    const int x = desktop->pointerPos().x;
    const int y = desktop->pointerPos().y;
    const int w = width();
    const int h = height();
    if (x < 0)
        desktop->movePointerRelative(-x, 0);
    if (y < 0)
        desktop->movePointerRelative(0, -y);
    if (x > w - 1)
        desktop->movePointerRelative(w - 1 - x, 0);
    if (y > h - 1)
        desktop->movePointerRelative(0, h - 1 - y);
}

// ---- background and placement ----

void TForm1::LoadBackground()
{
    const QString path = QDir::current().filePath(kBackgroundFile);
    if (!QFileInfo::exists(path))
        return;
    QImageReader reader(path);
    reader.setAutoTransform(false);
    // Headers that claim absurd sizes are refused by the reader itself too.
    reader.setAllocationLimit(int(kMaxBackgroundPixels * 4 / (1024 * 1024)));
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxBackgroundPixels)
        throw HandlerError(QStringLiteral("The picture %1 is too large: %2 x %3 pixels")
                               .arg(path)
                               .arg(size.width())
                               .arg(size.height()));
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw HandlerError(QStringLiteral("The picture %1 cannot be read: %2").arg(path, reader.errorString()));
    const QPixmap tile = QPixmap::fromImage(image);
    if (auto* image1 = control<QLabel>("Image1"))
        image1->setPixmap(tile.copy(0, 0, 25, 25));
    backgroundTile_ = tile;
    update();
}

void TForm1::PlaceControls()
{
    QSize screen = services_.screenSize.value_or(QSize());
    if (!services_.screenSize) {
        if (QScreen* s = QGuiApplication::primaryScreen())
            screen = s->geometry().size();
    }
    const int w = screen.width();
    const int h = screen.height();
    control("Button1")->move(w - 18, control("Button1")->y());
    control("Button2")->move(w - 34, control("Button2")->y());
    control("Label1")->move(w - 124, control("Label1")->y());
    control("Panel4")->move(w / 2 - 350, h / 2 - 172);
}

void TForm1::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (backgroundTile_.isNull())
        p.fillRect(rect(), bevel::kFace);
    else
        p.drawTiledPixmap(rect(), backgroundTile_);
}

// ---- keyboard ----

void TForm1::SpeedButton8MouseDown(SpeedButton* sender, Qt::MouseButton)
{
    NoteOn(static_cast<std::uint8_t>(sender->tag() + kKeyNoteOffset));
}

void TForm1::SpeedButton8MouseUp(SpeedButton* sender, Qt::MouseButton)
{
    NoteOff(static_cast<std::uint8_t>(sender->tag() + kKeyNoteOffset));
}

void TForm1::SpeedButton8Click(SpeedButton*) {}

// ---- MIDI ----

void TForm1::NoteOn(std::uint8_t note)
{
    SendMidiMessage(MidiOut, kNoteOnStatus, kKeyboardChannel, note, kVelocity);
}

void TForm1::NoteOff(std::uint8_t note)
{
    SendMidiMessage(MidiOut, kNoteOffStatus, kKeyboardChannel, note, kVelocity);
}

void TForm1::SetProgram(int program)
{
    SendMidiMessage(MidiOut, kProgramChangeOnKeyboardChannel, kProgramChangeOnKeyboardChannel,
                    static_cast<std::uint8_t>(program & 0xFF), 0);
}

void TForm1::OpenLiveOutput()
{
    const plat::MMResult result = OpenMidiOut(&MidiOut, plat::kMidiMapper, 0, 0, 0);
    if (result != plat::MM_OK)
        showMessage(QString::fromStdString(MidiErrorText(result)));
}

void TForm1::ReleaseLiveOutput()
{
    plat::midiOutClose(MidiOut);
}

void TForm1::ReopenLiveOutput()
{
    ReleaseLiveOutput();
    OpenLiveOutput();
}
