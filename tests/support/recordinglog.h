#pragma once

#include "platform/log/log.h"

#include <QString>
#include <QStringList>

#include <string_view>

// The platform's log lines, caught at the one sink while it lives, each as
// its English text, before the program's log would translate it.
class RecordingLog final : public plat::log::Sink {
public:
    enum class Values { LeftOut, FilledIn };

    explicit RecordingLog(Values values = Values::FilledIn) : values_(values) { plat::log::setSink(this); }
    ~RecordingLog() override { plat::log::setSink(nullptr); }
    RecordingLog(const RecordingLog&) = delete;
    RecordingLog& operator=(const RecordingLog&) = delete;

    void write(const plat::log::Line& line) override
    {
        QString text = QString::fromUtf8(line.text);
        if (values_ == Values::FilledIn) {
            for (std::string_view v : line.values)
                text = text.arg(QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size())));
        }
        lines << text;
    }

    QStringList lines;

private:
    Values values_;
};
