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

// The most of help.tx the panel shows. Far more than any help a person
// reads, and small enough that the text, its layout in the panel and a
// second copy being prepared in the background stay within tens of
// megabytes: a 300 MB file must not cost the piano its memory.
inline constexpr std::size_t kMaxHelpBytes = 4 * 1024 * 1024;

// The line that ends a help text cut at kMaxHelpBytes, saying so and why.
QString helpCutNote();

// The first bytes of a help file as the panel shows them. When `cut` (the
// file goes on past them) the text ends at the last whole character, and
// the cut note follows as a line of its own.
QString decodeHelpHead(std::string_view bytes, bool cut);

}  // namespace textfiles
