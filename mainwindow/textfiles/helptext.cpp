#include "mainwindow/textfiles/helptext.h"

#include "platform/text/guess.h"
#include "platform/text/utf8.h"

#include <string_view>

namespace textfiles {

namespace {

// In place: CR LF, CR and LF each become one '\n'; a closing line end goes.
void joinLines(QString& text)
{
    QChar* const d = text.data();
    const qsizetype n = text.size();
    qsizetype w = 0;
    for (qsizetype r = 0; r < n; ++r) {
        if (d[r] == u'\r') {
            d[w++] = u'\n';
            if (r + 1 < n && d[r + 1] == u'\n')
                ++r;
        } else {
            d[w++] = d[r];
        }
    }
    if (w > 0 && d[w - 1] == u'\n')
        --w;
    text.truncate(w);
}

}  // namespace

QString decodeHelpText(std::string_view bytes)
{
    QString text = plat::text::decodeUtf8OrCp1251(bytes);
    joinLines(text);
    return text;
}

QString decodeHelpText(const QByteArray& bytes)
{
    return decodeHelpText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString helpCutNote(HelpCut why)
{
    switch (why) {
    case HelpCut::FileTooLarge:
        return QStringLiteral("… Текст помощи обрезан: файл больше %1 МБ.").arg(kMaxHelpBytes / (1024 * 1024));
    case HelpCut::TooManyLines:
        return QStringLiteral("… Текст помощи обрезан: в нём больше %1 строк.").arg(kMaxHelpLines);
    case HelpCut::None:
        break;
    }
    return {};
}

QString helpTextForPanel(std::string_view bytes, bool fileCut)
{
    // A UTF-8 character the cut went through would spoil the strict
    // decoding and turn the whole text into Windows-1251; at most three
    // bytes go, so a Windows-1251 text loses no more than that.
    const QString text = decodeHelpText(fileCut ? plat::text::withoutCutSequence(bytes) : bytes);
    QString shown;
    shown.reserve(text.size() + text.size() / kMaxHelpLineChars + 1);
    HelpCut cut = fileCut ? HelpCut::FileTooLarge : HelpCut::None;
    qsizetype lines = 1;
    qsizetype column = 0;
    for (const QChar c : text) {
        // Never between the two halves of a character beyond U+FFFF.
        const bool lineEnds = c == u'\n' || (column >= kMaxHelpLineChars && !c.isLowSurrogate());
        if (lineEnds) {
            if (lines == kMaxHelpLines) {
                cut = HelpCut::TooManyLines;
                break;
            }
            shown += u'\n';
            ++lines;
            column = 0;
            if (c == u'\n')
                continue;
        }
        shown += c;
        ++column;
    }
    if (cut == HelpCut::None)
        return shown;
    if (!shown.isEmpty())
        shown += u'\n';
    return shown + helpCutNote(cut);
}

}  // namespace textfiles
