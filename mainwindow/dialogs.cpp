#include "mainwindow/dialogs.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

MessageBoxDialogs::MessageBoxDialogs(QString title, QWidget* owner) : title_(std::move(title)), owner_(owner) {}

namespace {

void runCentred(QMessageBox& box)
{
    // The owner stays on top of everything, so its boxes must too.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->geometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
}

}  // namespace

void MessageBoxDialogs::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, title_, text, QMessageBox::Ok, owner_);
    openMessage_ = &box;
    runCentred(box);
}

void MessageBoxDialogs::closeMessage()
{
    if (openMessage_)
        openMessage_->done(QMessageBox::Ok);
}

void MessageBoxDialogs::showError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok, owner_);
    runCentred(box);
}

HandlerError::HandlerError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

QString withFullStop(const QString& message)
{
    if (!message.isEmpty() && message.back() > QChar(u'.'))
        return message + u'.';
    return message;
}

QString applicationTitle(const QString& programPath)
{
    QString name = QFileInfo(programPath).fileName();
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}
