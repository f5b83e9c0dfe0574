#include "logging/logoutput.h"

#include "translations/localtext.h"

#include <QCoreApplication>
#include <QString>

#include <atomic>
#include <cstdlib>

namespace applog {

namespace {

// Qt's message handler is a plain function; it finds the output here.
std::atomic<LogOutput*> installedOutput{nullptr};

plat::log::Priority priorityOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return plat::log::Priority::Debug;
    case QtInfoMsg: return plat::log::Priority::Info;
    case QtWarningMsg: return plat::log::Priority::Warning;
    case QtCriticalMsg:
    case QtFatalMsg: return plat::log::Priority::Critical;
    }
    return plat::log::Priority::Warning;
}

}  // namespace

LogOutput::LogOutput(const i18n::Translation& translation, int fd)
    : translation_(translation), journal_(plat::log::isJournalStream(fd, std::getenv("JOURNAL_STREAM")))
{
    plat::log::WriterOptions options;
    options.fd = fd;
    options.droppedLine = [this](std::size_t dropped) {
        const QString text =
            translation_
                .text("Log", QT_TRANSLATE_NOOP("Log", "%1 lines of the log were left out: standard error did not "
                                                      "take them in time"))
                .arg(dropped);
        const QMessageLogContext context(nullptr, 0, nullptr, "zvonkushka");
        const QString formatted = qFormatLogMessage(QtWarningMsg, context, text);
        std::string line = journal_ ? plat::log::journalPrefix(plat::log::Priority::Warning) + formatted.toStdString()
                                    : i18n::localBytes(formatted);
        line += '\n';
        return line;
    };
    writer_ = std::make_unique<plat::log::Writer>(std::move(options));
    installedOutput.store(this, std::memory_order_release);
    before_ = qInstallMessageHandler(&LogOutput::handle);
}

LogOutput::~LogOutput()
{
    qInstallMessageHandler(before_);
    installedOutput.store(nullptr, std::memory_order_release);
    writer_.reset();
}

void LogOutput::handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (LogOutput* output = installedOutput.load(std::memory_order_acquire))
        output->write(type, context, text);
}

void LogOutput::write(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const QString formatted = qFormatLogMessage(type, context, text);
    // A pattern may leave nothing of a line (%{if-category} and the like).
    if (formatted.isNull())
        return;
    // The journal takes UTF-8; a terminal or a file, the locale's own set.
    std::string line = journal_ ? plat::log::journalPrefix(priorityOf(type)) + formatted.toStdString()
                                : i18n::localBytes(formatted);
    line += '\n';
    // Qt ends the program right after a fatal line; the thread would not
    // get to it.
    if (type == QtFatalMsg)
        writer_->writeNow(line);
    else
        writer_->push(std::move(line));
}

}  // namespace applog
