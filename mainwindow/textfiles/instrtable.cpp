#include "mainwindow/textfiles/instrtable.h"

#include "platform/text/cp1251.h"
#include "mainwindow/textfiles/integer.h"
#include "mainwindow/textfiles/lines.h"

#include "platform/files/datafile.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

namespace textfiles {

namespace {

// A control character would be invisible (or cut the text short) in a
// message box, so it is written out as \xNN instead.
QString visibleChar(unsigned char b)
{
    if (b >= 0x20 && b != 0x7F)
        return QString(QChar(plat::text::cp1251ToChar(b)));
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

InstrumentTable parseInstrumentTable(std::string_view bytes, bool cut)
{
    InstrumentTable table;
    std::string_view partial;
    if (cut) {
        const std::size_t end = bytes.find_last_of("\r\n");
        const std::size_t split = end == std::string_view::npos ? 0 : end + 1;
        partial = bytes.substr(split);
        bytes = bytes.substr(0, split);
    }
    // The cursor looks at no more than twelve lines, so a huge file costs
    // no more than finding its first twelve line ends.
    LineCursor cursor(bytes);
    for (int i = 0; i < kInstrumentCount; ++i) {
        const auto line = cursor.next();
        if (!line && cut) {
            table.badLine = std::string(partial);
            return table;
        }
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
    return QCoreApplication::translate("FileError", "'%1' is not a valid integer value").arg(shown);
}

}  // namespace textfiles

namespace textfiles {

std::optional<InstrumentTable> readInstrumentFile(const std::string& path)
{
    plat::Result<plat::DataFile> opened = plat::DataFile::open(path);
    if (!opened)
        return std::nullopt;
    plat::DataFile& file = opened.value();
    std::string bytes;
    std::array<char, 64 * 1024> chunk{};
    // More line ends than lines: a CR LF counts twice, so enough have been
    // read once there are more than twelve.
    std::size_t lineEnds = 0;
    bool atEnd = false;
    while (!atEnd && lineEnds <= kInstrumentCount && bytes.size() <= kMaxInstrumentBytes) {
        const std::size_t room = std::min(chunk.size(), kMaxInstrumentBytes - bytes.size() + 1);
        const plat::Result<std::size_t> n = file.read(std::span<char>(chunk.data(), room));
        if (!n)
            return std::nullopt;
        atEnd = n.value() == 0;
        const std::string_view got(chunk.data(), n.value());
        lineEnds += static_cast<std::size_t>(std::ranges::count(got, '\n') + std::ranges::count(got, '\r'));
        bytes += got;
    }
    // One byte past the limit tells a longer file from one of exactly the limit.
    const bool cut = bytes.size() > kMaxInstrumentBytes;
    if (cut)
        bytes.resize(kMaxInstrumentBytes);
    return parseInstrumentTable(bytes, cut);
}

}  // namespace textfiles
