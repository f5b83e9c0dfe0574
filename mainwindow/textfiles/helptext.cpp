#include "mainwindow/textfiles/helptext.h"

#include "mainwindow/textfiles/cp1251.h"
#include "mainwindow/textfiles/utf8.h"

#include <algorithm>
#include <string_view>

namespace textfiles {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool isAscii(std::string_view bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QString decodeBytes(std::string_view bytes)
{
    if (bytes.starts_with(kUtf8Bom))
        return decodeUtf8Lenient(bytes.substr(kUtf8Bom.size()));
    if (!isAscii(bytes)) {
        if (auto text = decodeUtf8Strict(bytes))
            return *std::move(text);
    }
    return cp1251ToUnicode(bytes);
}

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

QString decodeHelpText(const QByteArray& bytes)
{
    QString text = decodeBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    joinLines(text);
    return text;
}

}  // namespace textfiles
