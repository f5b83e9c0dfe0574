#pragma once

#include "mainwindow/dialogs.h"

#include <QStringList>

// Answers the window's boxes at once and remembers what they said.
class RecordingDialogs : public FormDialogs {
public:
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString& text) override { errors << text; }
    QStringList messages;
    QStringList errors;
};
