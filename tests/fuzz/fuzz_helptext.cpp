// The help text's decoding, and what the panel shows of a whole file or of
// the head of one cut at the size limit.

#include "mainwindow/textfiles/helptext.h"

#include <QList>
#include <QStringView>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The panel's bounds: lines joined by '\n' alone, none too long, not too many.
void checkShown(const QString& shown)
{
    if (shown.contains(u'\r'))
        std::abort();
    qsizetype lines = 0;
    for (const QStringView line : QStringView(shown).split(u'\n')) {
        // One unit more where the break would split a surrogate pair.
        if (line.size() > textfiles::kMaxHelpLineChars + 1)
            std::abort();
        ++lines;
    }
    // The note may come as a line of its own after the last one shown.
    if (lines > textfiles::kMaxHelpLines + 1)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QString whole = textfiles::decodeHelpText(bytes);
    // No byte becomes more than one UTF-16 unit of text.
    if (whole.contains(u'\r') || whole.size() > static_cast<qsizetype>(size))
        std::abort();

    const QString shown = textfiles::helpTextForPanel(bytes, false);
    checkShown(shown);
    // Only line ends are added, unless lines were cut.
    const QString note = textfiles::helpCutNote(textfiles::HelpCut::TooManyLines);
    if (!shown.endsWith(note) && QString(shown).remove(u'\n') != QString(whole).remove(u'\n'))
        std::abort();

    const QString cut = textfiles::helpTextForPanel(bytes, true);
    checkShown(cut);
    if (!cut.endsWith(textfiles::helpCutNote(textfiles::HelpCut::FileTooLarge)) && !cut.endsWith(note))
        std::abort();
    return 0;
}
