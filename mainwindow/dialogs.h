#pragma once

#include <QPointer>
#include <QString>

#include <stdexcept>

class QMessageBox;
class QWidget;

// The two boxes the window shows. Behind an interface so that tests answer
// them instead of blocking on a modal box.
class FormDialogs {
public:
    virtual ~FormDialogs() = default;
    // The message dialog: modal, no icon, one OK button.
    virtual void showMessage(const QString& text) = 0;
    // The error box for an error raised inside a handler.
    virtual void showError(const QString& text) = 0;
};

// Modal boxes captioned with the application title, centred on the screen.
class MessageBoxDialogs final : public FormDialogs {
public:
    MessageBoxDialogs(QString title, QWidget* owner = nullptr);
    void setOwner(QWidget* owner) { owner_ = owner; }
    void showMessage(const QString& text) override;
    void showError(const QString& text) override;
    // Closes the message dialog open now, if any, as its OK button would:
    // for a message that stopped being true while nobody was there to read it.
    void closeMessage();

private:
    QString title_;
    QWidget* owner_;
    QPointer<QMessageBox> openMessage_;
};

// An error raised inside a handler; it ends that handler and is shown in the
// error box.
class HandlerError : public std::runtime_error {
public:
    explicit HandlerError(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

// Error messages end with a full stop unless their last character sorts at
// or before "." already.
QString withFullStop(const QString& message);

// The caption of the program's boxes: the program file's name without its
// directory, cut at its first full stop, letters after the first in lower case.
QString applicationTitle(const QString& programPath);
