#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string_view>

namespace textfiles {

// The help file as the text box shows it.
//
// The file is Windows-1251. A file that is well-formed UTF-8 and holds
// something beyond ASCII is read as UTF-8 instead, because editors on Linux
// save UTF-8; Cyrillic in Windows-1251 is practically never well-formed
// UTF-8, so both kinds show correctly. A UTF-8 byte-order mark is dropped
// and settles the question: the rest is read as UTF-8, damaged sequences
// showing as U+FFFD.
//
// Lines are joined by '\n' whatever ended them (CR LF, LF or CR). A line
// end at the very end of the file does not add an empty line, so the box
// shows exactly the lines the file has and no spare blank one at the end.
QString decodeHelpText(const QByteArray& bytes);
QString decodeHelpText(std::string_view bytes);

// What the panel shows of help.tx is bounded three ways, so that no file
// costs the piano its memory or freezes the window while the text is laid
// out (measured: a text box holding 500,000 short lines takes 260 MB, and
// one line of 250,000 letters takes seconds to lay out):
// - no more than kMaxHelpBytes of the file are read;
// - a line longer than kMaxHelpLineChars characters goes on in the next
//   line, which the text box's own wrapping makes hardly visible;
// - no more than kMaxHelpLines lines are shown.
// Far more than any help a person reads; a text cut by any of them ends with
// a line saying so and why (helpCutNote).
inline constexpr std::size_t kMaxHelpBytes = 4 * 1024 * 1024;
inline constexpr qsizetype kMaxHelpLineChars = 1000;
inline constexpr qsizetype kMaxHelpLines = 10000;

enum class HelpCut { None, FileTooLarge, TooManyLines };

// The line that ends a cut help text.
QString helpCutNote(HelpCut why);

// The first bytes of a help file as the panel shows them: decoded as
// decodeHelpText does, long lines broken and the lines counted as above.
// `fileCut`: the file goes on past these bytes; the text then ends at the
// last whole character.
QString helpTextForPanel(std::string_view bytes, bool fileCut);

}  // namespace textfiles
