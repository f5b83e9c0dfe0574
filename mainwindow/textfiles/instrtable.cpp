#include "mainwindow/textfiles/instrtable.h"

#include "mainwindow/textfiles/cp1251.h"
#include "mainwindow/textfiles/integer.h"
#include "mainwindow/textfiles/lines.h"

#include <QFile>

namespace textfiles {

namespace {

// A control character would be invisible (or cut the text short) in a
// message box, so it is written out as \xNN instead.
QString visibleChar(unsigned char b)
{
    if (b >= 0x20 && b != 0x7F)
        return QString(QChar(cp1251ToChar(b)));
    constexpr char hex[] = "0123456789ABCDEF";
    const char escaped[] = {'\\', 'x', hex[b >> 4], hex[b & 0x0F]};
    return QString::fromLatin1(escaped, sizeof escaped);
}

}  // namespace

void InstrumentTable::applyTo(std::array<std::int32_t, kInstrumentCount>& current) const
{
    for (int i = 0; i < valid; ++i)
        current[static_cast<std::size_t>(i)] = programs[static_cast<std::size_t>(i)];
}

InstrumentTable parseInstrumentTable(std::string_view bytes)
{
    InstrumentTable table;
    // The cursor looks at no more than twelve lines, so a huge file costs
    // no more than finding its first twelve line ends.
    LineCursor cursor(bytes);
    for (int i = 0; i < kInstrumentCount; ++i) {
        const auto line = cursor.next();
        const auto value = line ? parseInteger(*line) : std::optional<std::int32_t>(0);
        if (!value) {
            table.badLine = std::string(*line);
            return table;
        }
        table.programs[static_cast<std::size_t>(i)] = *value;
        table.valid = i + 1;
    }
    return table;
}

QString invalidIntegerMessage(std::string_view badLine)
{
    QString shown;
    bool cut = false;
    for (const char byte : badLine) {
        const QString piece = visibleChar(static_cast<unsigned char>(byte));
        if (shown.size() + piece.size() > kMessageLineLimit) {
            cut = true;
            break;
        }
        shown += piece;
    }
    if (cut)
        shown += QChar(0x2026);
    return QStringLiteral("'%1' is not a valid integer value").arg(shown);
}

}  // namespace textfiles

namespace textfiles {

std::optional<InstrumentTable> readInstrumentFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes;
    qsizetype lineEnds = 0;
    while (!file.atEnd() && lineEnds <= kInstrumentCount) {
        const QByteArray chunk = file.read(64 * 1024);
        if (chunk.isEmpty())
            break;
        lineEnds += chunk.count('\n') + chunk.count('\r');
        bytes += chunk;
    }
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return parseInstrumentTable(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace textfiles
