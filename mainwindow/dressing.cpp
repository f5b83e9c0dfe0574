// What --key-names, --key-colours and --pictures put on the window's keys
// and buttons, once, when the window is made.
#include "mainwindow/tform1.h"

#include "art/art.h"
#include "mainwindow/backgroundpicture.h"
#include "mainwindow/formlayout.h"
#include "mainwindow/keyface.h"
#include "mainwindow/speedbutton.h"
#include "logging/log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>

namespace {

// The largest bold type in which every name fits a white key, up to the
// size a child reads at arm's length on a 1024 x 768 screen.
QFont nameFont(const QStringList& names, int width)
{
    QFont font(formlayout::kFontFamily);
    font.setBold(true);
    for (int pixels = 14; pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        if (std::ranges::all_of(names, [&](const QString& n) { return metrics.horizontalAdvance(n) <= width; }))
            break;
    }
    return font;
}

// A teacher's picture fitted inside a song button's raised edge, with the
// same picture at the larger scales, from the file's own pixels, so that it
// stays sharp under --zoom as far as the file allows.
ScaledPicture fittedPhoto(const QImage& photo, QSize inside)
{
    const QSize points = photo.size().scaled(inside, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    ScaledPicture fitted(photo.scaled(points, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    for (int scale = 2; scale <= ScaledPicture::kLargestScale; ++scale)
        fitted.addScaled(scale, photo.scaled(points * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return fitted;
}

}  // namespace

void TForm1::DressControls()
{
    const Look& look = settings_.look;
    if (look.keyNames != KeyNames::None) {
        QStringList names;
        for (int note = 0; note < 12; ++note)
            names << keyface::noteName(note, look.keyNames);
        const QFont font = nameFont(names, formlayout::kWhiteKeyWidth - 6);
        for (SpeedButton* key : controls_.keys)
            key->setCaption(keyface::noteName(key->tag() + formlayout::kKeyNoteOffset, look.keyNames), font);
    }
    if (look.keyColours) {
        for (SpeedButton* key : controls_.keys)
            key->setFace(keyface::noteColour(key->tag() + formlayout::kKeyNoteOffset));
    }
    if (look.pictures) {
        QHash<int, ScaledPicture> families;
        for (SpeedButton* instrument : controls_.instrumentButtons) {
            // The program the button sends, as the synthesizer reads it.
            const int family = (instrument->tag() & 0x7F) / 8;
            if (!families.contains(family))
                families.insert(family, ScaledPicture::load(QString::fromUtf8(art::kInstrumentFamilies[family])));
            instrument->setPicture(families.value(family));
        }
        loadSongPictures();
    }
}

void TForm1::loadSongPictures()
{
    QStringList without;
    for (SpeedButton* song : controls_.songButtons) {
        const int n = song->tag();
        bool shown = false;
        for (const char* suffix : {".png", ".bmp", ".jpg"}) {
            const QByteArray name = QByteArray::number(n) + suffix;
            const std::string path = dataFile(name.constData());
            // Held to the background picture's limits, and a file that is no
            // regular file is refused without waiting on it, as fon.bmp is.
            const BackgroundPicture picture = readBackgroundPicture(path, 1);
            if (picture.state == BackgroundPicture::State::Absent)
                continue;
            if (picture.state == BackgroundPicture::State::Failed) {
                qCWarning(lcFiles).noquote()
                    << QCoreApplication::translate("Log", "the picture of song button %1 is passed over, the "
                                                          "button shows its usual one: %2")
                           .arg(n)
                           .arg(picture.error);
            } else {
                song->setPhoto(fittedPhoto(picture.image.image(), song->size() - QSize(6, 6)));
            }
            shown = true;
            break;
        }
        if (!shown)
            without << QString::number(n);
    }
    if (!without.isEmpty()) {
        qCInfo(lcFiles).noquote()
            << QCoreApplication::translate("Log", "no picture for song buttons %1 (N.png, N.bmp or N.jpg in %2); "
                                                  "they show the usual one")
                   .arg(without.join(QStringLiteral(", ")), QFileInfo(shownPath(dataFile("1.png"))).absolutePath());
    }
}
