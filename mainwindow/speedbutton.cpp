#include "mainwindow/speedbutton.h"

#include "mainwindow/bevel.h"
#include "mainwindow/keyface.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// The picture with the colour of its bottom-left pixel made transparent.
QImage withTransparentCorner(const QImage& picture)
{
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = img.pixel(0, img.height() - 1);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return img;
}

}  // namespace

SpeedButton::SpeedButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SpeedButton::setGroupIndex(int group)
{
    group_ = group;
    if (group_ == 0)
        down_ = false;
    update();
}

void SpeedButton::setDown(bool down)
{
    if (group_ == 0 || down == down_)
        return;
    if (!down)
        return;  // the group's down button stays down until another is chosen
    down_ = true;
    if (QWidget* p = parentWidget()) {
        for (SpeedButton* other : p->findChildren<SpeedButton*>(Qt::FindDirectChildrenOnly)) {
            if (other != this && other->group_ == group_ && other->down_) {
                other->down_ = false;
                other->update();
            }
        }
    }
    update();
}

void SpeedButton::setPicture(const QImage& picture)
{
    setPicture(ScaledPicture(picture));
}

void SpeedButton::setPicture(const ScaledPicture& pictures)
{
    pictures_ = pictures;
    shown_ = QPixmap();
    shownRatio_ = 0;
    if (pictures.isNull()) {
        picture_ = QPixmap();
        update();
        return;
    }
    const QImage img = photo_ ? pictures.image() : withTransparentCorner(pictures.image());
    const QRgb middle = img.pixel(img.width() / 2, img.height() * 3 / 4);
    darkPicture_ = qAlpha(middle) > 0 && qGray(middle) < 128;
    picture_ = QPixmap::fromImage(img);
    updateInk();
    update();
}

void SpeedButton::setPhoto(const ScaledPicture& pictures)
{
    photo_ = true;
    setPicture(pictures);
}

void SpeedButton::setFace(const QColor& face)
{
    face_ = face;
    updateInk();
    update();
}

void SpeedButton::setCaption(const QString& caption, const QFont& font)
{
    caption_ = caption;
    captionFont_ = font;
    update();
}

void SpeedButton::updateInk()
{
    // The key at rest under the marks: its own face, or the picture's body.
    const QColor rest = face_.isValid() ? face_ : darkPicture_ ? QColor(Qt::black) : bevel::kFace;
    ink_ = keyface::inkOn(rest);
}

const QPixmap& SpeedButton::shownPicture(qreal ratio)
{
    // At one pixel per point the 1x picture is drawn pixel for pixel.
    if (ScaledPicture::isScale(ratio, 1))
        return picture_;
    if (shown_.isNull() || shownRatio_ != ratio) {
        // Transparent before resizing, so the smoothed edges fade into
        // whatever lies below instead of into the picture's background.
        const int scale = pictures_.scaleFor(ratio);
        const QImage& drawing = pictures_.at(scale);
        shown_ = QPixmap::fromImage(ScaledPicture::fitted(photo_ ? drawing : withTransparentCorner(drawing), scale,
                                                          pictures_.size(), ratio));
        shownRatio_ = ratio;
    }
    return shown_;
}

void SpeedButton::setMargin(int margin)
{
    margin_ = margin;
    update();
}

void SpeedButton::setLit(bool lit)
{
    if (lit != lit_) {
        lit_ = lit;
        update();
    }
}

void SpeedButton::setPressMe(bool pressMe)
{
    if (pressMe != pressMe_) {
        pressMe_ = pressMe;
        update();
    }
}

void SpeedButton::setTouched(bool touched)
{
    if (touched != touched_) {
        touched_ = touched;
        update();
    }
}

void SpeedButton::setPlayed(bool played)
{
    if (played != played_) {
        played_ = played;
        update();
    }
}

void SpeedButton::click()
{
    emit clicked(this);
}

bool SpeedButton::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
        releaseHeld();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void SpeedButton::releaseHeld()
{
    const Qt::MouseButtons held = held_;
    held_ = Qt::NoButton;
    setPressedLook(false);
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (held & b)
            emit mouseReleased(this, b);
}

void SpeedButton::setPressedLook(bool pressed)
{
    if (pressed != pressedLook_) {
        pressedLook_ = pressed;
        update();
    }
}

void SpeedButton::mousePressEvent(QMouseEvent* e)
{
    const Qt::MouseButton b = e->button();
    if (b != Qt::LeftButton && b != Qt::RightButton && b != Qt::MiddleButton) {
        e->ignore();
        return;
    }
    held_ |= b;
    if (b == Qt::LeftButton)
        setPressedLook(true);
    emit mousePressed(this, b);
}

void SpeedButton::mouseMoveEvent(QMouseEvent* e)
{
    if (held_ & Qt::LeftButton)
        setPressedLook(rect().contains(e->position().toPoint()));
}

void SpeedButton::mouseReleaseEvent(QMouseEvent* e)
{
    const Qt::MouseButton b = e->button();
    if (!(held_ & b))
        return;  // already ended when the mouse was taken away
    held_ &= ~b;
    if (b == Qt::LeftButton)
        setPressedLook(false);
    // Qt delivers the release to the button the press began on, for every
    // mouse button, so each note-off matches its note-on.
    emit mouseReleased(this, b);
    if (b == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        setDown(true);
        click();
    }
}

void SpeedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const bool held = pressedLook_ || touched_ || played_;
    const bool sunken = held || down_;
    p.fillRect(r, bevel::kFace);
    if (down_ && !held)
        p.fillRect(r.adjusted(2, 2, -2, -2), bevel::checkerBrush());
    bevel::drawButton(p, r, sunken);
    if (!picture_.isNull()) {
        const int shift = sunken ? 1 : 0;
        int x = margin_ >= 0 ? margin_ : (width() - picture_.width()) / 2;
        int y = (height() - picture_.height()) / 2;
        p.setClipRect(r.adjusted(1, 1, -1, -1));
        p.drawPixmap(x + shift, y + shift, shownPicture(devicePixelRatioF()));
        // Inside the picture's raised edge, one point wide at every scale.
        if (face_.isValid())
            p.fillRect(QRect(x + shift + 1, y + shift + 1, picture_.width() - 2, picture_.height() - 2), face_);
    }
    if (lit_ || pressMe_)
        paintLight(p);
    if (!caption_.isEmpty())
        paintCaption(p, sunken ? 1 : 0);
    if (lit_ || pressMe_)
        paintMarks(p);
}

void SpeedButton::paintCaption(QPainter& p, int shift)
{
    p.setClipRect(rect().adjusted(1, 1, -1, -1));
    p.setFont(captionFont_);
    p.setPen(ink_);
    p.drawText(keyface::nameBox(size()).translated(shift, shift), Qt::AlignHCenter | Qt::AlignBottom, caption_);
}

void SpeedButton::paintMarks(QPainter& p)
{
    // The colour alone would be lost in grey, on a washed-out projector or
    // to a child who tells few colours: each state has a shape of its own,
    // in the ink that stands out from the key at rest.
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor other = ink_ == QColor(Qt::black) ? QColor(Qt::white) : QColor(Qt::black);
    if (pressMe_) {
        const qreal w = keyface::pressFrameWidth(darkPicture_);
        const QRectF frame = keyface::pressFrame(size(), darkPicture_);
        QPainterPath ring;
        ring.addRect(frame);
        ring.addRect(frame.adjusted(w, w, -w, -w));
        p.fillPath(ring, ink_);
    } else {
        // Ringed in the other colour, so the dot reads on the light as well.
        p.setPen(QPen(other, 1.5));
        p.setBrush(ink_);
        p.drawEllipse(keyface::songDot(size(), darkPicture_));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
}

void SpeedButton::paintLight(QPainter& p)
{
    // Warm yellow over a light key, a light amber over a dark one: both far
    // from the key at rest and from the grey of a pressed button.
    QColor light = darkPicture_ ? QColor(255, 205, 110, 215) : QColor(255, 196, 32, 190);
    // "Press me" in green, light enough on a dark key, strong on a light one.
    if (pressMe_)
        light = darkPicture_ ? QColor(120, 235, 120, 220) : QColor(40, 190, 60, 190);
    p.setClipping(false);
    QRectF area = QRectF(rect()).adjusted(3, 3, -3, -3);
    // On a dark key the green stops above where a song's dot would be, so
    // that in grey, where both lights are bright, the dot's place tells them
    // apart: bright for a song, the key's own dark for the lesson.
    if (pressMe_ && darkPicture_)
        area.setBottom(keyface::songDot(size(), true).top() - 2);
    p.fillRect(area, light);
}
