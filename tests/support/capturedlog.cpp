#include "tests/support/capturedlog.h"

#include <QtGlobal>

#include <mutex>
#include <optional>
#include <utility>

namespace {

struct Caught {
    std::mutex mutex;
    std::optional<CapturedLog::Form> form;  // none: no capture under way
    QStringList lines;
    QtMessageHandler previous = nullptr;
};
Caught caught;

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtWarningMsg: return "warning";
    case QtInfoMsg: return "info";
    case QtDebugMsg: return "debug";
    default: return "other";
    }
}

void keep(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    std::lock_guard lock(caught.mutex);
    if (!caught.form)
        return;
    const QString category = QString::fromUtf8(context.category);
    switch (*caught.form) {
    case CapturedLog::Form::CategoryAndText:
        caught.lines << category + QStringLiteral(": ") + text;
        break;
    case CapturedLog::Form::CategoryLevelAndText:
        caught.lines << QStringLiteral("%1 %2: %3").arg(category, QString::fromLatin1(levelName(type)), text);
        break;
    case CapturedLog::Form::AsTheLogWritesIt:
        caught.lines << qFormatLogMessage(type, context, text).section(QLatin1Char(' '), 2);
        break;
    }
}

}  // namespace

CapturedLog::CapturedLog(Form form)
{
    {
        std::lock_guard lock(caught.mutex);
        caught.form = form;
        caught.lines.clear();
    }
    caught.previous = qInstallMessageHandler(keep);
}

CapturedLog::~CapturedLog()
{
    qInstallMessageHandler(caught.previous);
    std::lock_guard lock(caught.mutex);
    caught.form.reset();
    caught.lines.clear();
}

QStringList CapturedLog::lines() const
{
    std::lock_guard lock(caught.mutex);
    return caught.lines;
}

QStringList CapturedLog::take()
{
    std::lock_guard lock(caught.mutex);
    return std::exchange(caught.lines, {});
}
