#pragma once

#include "platform/log/logwriter.h"
#include "translations/translation.h"

#include <QtGlobal>

#include <memory>

namespace applog {

// Where the log's lines go: standard error, through a writer that never
// waits for it (platform/log/logwriter.h), so a stream that stopped
// draining or lost its reader holds and ends nothing. Every line of the
// program, of Qt and of FluidSynth passes here: it takes Qt's message
// handler for as long as it lives, and gives the one before back at its end.
// Where standard error is the journal's stream (systemd's JOURNAL_STREAM),
// each line carries the journal's priority. One is made at start, before
// anything that logs, and ends last.
class LogOutput {
public:
    explicit LogOutput(const i18n::Translation& translation, int fd = 2);
    ~LogOutput();
    LogOutput(const LogOutput&) = delete;
    LogOutput& operator=(const LogOutput&) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);
    void write(QtMsgType type, const QMessageLogContext& context, const QString& text);

    const i18n::Translation& translation_;
    bool journal_ = false;
    std::unique_ptr<plat::log::Writer> writer_;
    QtMessageHandler before_ = nullptr;
};

}  // namespace applog
