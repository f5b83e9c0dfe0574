#pragma once

#include "mainwindow/scaledpicture.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

// A button that shows a picture and takes no keyboard focus. With group 0 it
// is a plain button that looks pressed only while held; buttons of one parent
// sharing a group number above 0 form an exclusive group with one down button.
class SpeedButton : public QWidget {
    Q_OBJECT
public:
    explicit SpeedButton(QWidget* parent = nullptr);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    int groupIndex() const { return group_; }
    void setGroupIndex(int group);

    bool isDown() const { return down_; }
    // Setting a grouped button down pushes the others of its group up; the
    // down button of a group cannot be set up, so a group never has none.
    void setDown(bool down);

    // The colour of the picture's bottom-left pixel is drawn transparent; in
    // each larger drawing, the colour of its own bottom-left pixel. On a
    // screen with more than one pixel per point the picture is drawn from
    // the drawing made for that scale (see ScaledPicture), at the 1x
    // picture's size and place in points.
    void setPicture(const QImage& picture);
    void setPicture(const ScaledPicture& pictures);
    // The 1x picture, with its transparency.
    const QPixmap& picture() const { return picture_; }
    // A photograph, drawn as it is: no colour of it is made transparent.
    void setPhoto(const ScaledPicture& pictures);
    // -1 centres the picture; 0 or more draws it that far from the left edge.
    void setMargin(int margin);
    int margin() const { return margin_; }

    // Runs the button's click handler, as other handlers do to reuse it; the
    // group is left as it is. A click by the user also makes it the down
    // button of its group first.
    void click();

    // True while the button is drawn pressed (held with the pointer over it).
    bool isShownPressed() const { return pressedLook_; }

    // A key lit by a playing song is drawn in a warm colour over its
    // picture, whatever its pressed look.
    void setLit(bool lit);
    bool isLit() const { return lit_; }
    // A key a lesson asks the child to press is drawn green, over a song's
    // light too: it must never be mistaken for one.
    void setPressMe(bool pressMe);
    bool isPressMe() const { return pressMe_; }

    // A key's face in its note's colour, over the picture's body and inside
    // its raised edge; an invalid colour leaves the picture as drawn.
    void setFace(const QColor& face);
    QColor face() const { return face_; }
    // A key's note name, drawn at the bottom of the key in `font`.
    void setCaption(const QString& caption, const QFont& font);
    QString caption() const { return caption_; }
    // The colour of the marks a lit key shows beside its light's colour (a
    // dot for a song's light, a frame for the lesson's key) and of its name:
    // black or white, whichever stands out more from the key at rest.
    QColor ink() const { return ink_; }

    // A key held by a finger looks pressed, as one held by the mouse.
    void setTouched(bool touched);
    bool isTouched() const { return touched_; }
    // So does a key whose note a MIDI keyboard holds down.
    void setPlayed(bool played);
    bool isPlayed() const { return played_; }

signals:
    void mousePressed(SpeedButton* sender, Qt::MouseButton button);
    void mouseReleased(SpeedButton* sender, Qt::MouseButton button);
    void clicked(SpeedButton* sender);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // Ends every press still held: the release would otherwise never come
    // when a dialog or another window takes the mouse mid-press.
    void releaseHeld();
    void setPressedLook(bool pressed);
    void paintLight(QPainter& p);
    void paintCaption(QPainter& p, int shift);
    void paintMarks(QPainter& p);
    void updateInk();
    // The picture for a screen with `ratio` pixels per point, made once for
    // each ratio the button is painted at.
    const QPixmap& shownPicture(qreal ratio);

    int tag_ = 0;
    int group_ = 0;
    bool down_ = false;
    int margin_ = -1;
    QPixmap picture_;
    ScaledPicture pictures_;
    QPixmap shown_;  // pictures_ for shownRatio_
    qreal shownRatio_ = 0;
    Qt::MouseButtons held_;
    bool pressedLook_ = false;
    bool lit_ = false;
    bool pressMe_ = false;
    bool touched_ = false;
    bool played_ = false;
    bool darkPicture_ = false;  // a black key's
    bool photo_ = false;
    QColor face_;
    QColor ink_{0, 0, 0};
    QString caption_;
    QFont captionFont_;
};
