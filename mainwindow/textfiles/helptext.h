#pragma once

#include <QByteArray>
#include <QString>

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

}  // namespace textfiles
