#pragma once

#include <QString>
#include <QStringList>

// The log's lines written while a test runs: Qt's message handler is this
// one's from construction to destruction, on every thread. One at a time.
class CapturedLog {
public:
    // How each line is kept.
    enum class Form {
        CategoryAndText,       // "zvonkushka.files: the text"
        CategoryLevelAndText,  // "zvonkushka.sound warning: the text" (warning, info, debug)
        AsTheLogWritesIt,      // as the log's message pattern forms it, the date and time taken off
    };

    explicit CapturedLog(Form form);
    ~CapturedLog();
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    // The lines caught so far, oldest first.
    QStringList lines() const;
    // The same, forgetting them.
    QStringList take();
};
