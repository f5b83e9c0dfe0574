// Times the two text-file readers on very large and hostile inputs.
#include "mainwindow/textfiles/helptext.h"
#include "mainwindow/textfiles/instrtable.h"

#include <QByteArray>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <random>
#include <string_view>

namespace {

constexpr qsizetype kLarge = 50 * 1024 * 1024;

QByteArray repeat(const QByteArray& unit, qsizetype size)
{
    QByteArray bytes;
    bytes.reserve(size + unit.size());
    while (bytes.size() < size)
        bytes += unit;
    return bytes;
}

QByteArray randomBytes(qsizetype size)
{
    std::mt19937 gen(12345);
    QByteArray bytes(size, Qt::Uninitialized);
    for (auto& b : bytes)
        b = static_cast<char>(gen() & 0xFF);
    return bytes;
}

// The best of three runs, since the machine is usually busy with other work.
double millis(const std::function<void()>& work)
{
    double best = 0.0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        best = run == 0 ? ms : std::min(best, ms);
    }
    return best;
}

// Prints the time at three doubling sizes: a linear reader takes about twice
// as long at each step, a quadratic one four times.
void measure(const char* name, const std::function<QByteArray(qsizetype)>& make,
             const std::function<void(const QByteArray&)>& work)
{
    std::printf("%-42s", name);
    double previous = 0.0;
    for (const qsizetype size : {kLarge / 4, kLarge / 2, kLarge}) {
        const QByteArray bytes = make(size);
        const double ms = millis([&] { work(bytes); });
        std::printf(" %4.1f MB %8.2f ms", static_cast<double>(bytes.size()) / 1048576.0, ms);
        if (previous > 0.05)
            std::printf(" (x%.1f)", ms / previous);
        previous = ms;
    }
    std::printf("\n");
}

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace

int main()
{
    // Every large buffer gets fresh pages, as in the program; otherwise the
    // allocator recycles the smaller ones and the sizes are not comparable.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    qsizetype sink = 0;
    const auto help = [&sink](const QByteArray& bytes) { sink += textfiles::decodeHelpText(bytes).size(); };
    const auto table = [&sink](const QByteArray& bytes) {
        const auto t = textfiles::parseInstrumentTable(view(bytes));
        sink += t.valid + (t.badLine ? static_cast<qsizetype>(t.badLine->size()) : 0);
        if (t.badLine)
            sink += textfiles::invalidIntegerMessage(*t.badLine).size();
    };
    const QByteArray cyrillicCp1251("\xcd\xe0\xe6\xec\xe8 \xed\xe0 \xea\xeb\xe0\xe2\xe8\xf8\xf3 \xec\xfb\xf8\xea\xee\xe9!\r\n");
    const QByteArray cyrillicUtf8 = QString::fromUtf8("Нажми на клавишу мышкой!\r\n").toUtf8();

    std::puts("help text (decodeHelpText)");
    measure("ASCII lines", [](qsizetype n) { return repeat("Press a key to play a note.\r\n", n); }, help);
    measure("Windows-1251 Cyrillic lines", [&](qsizetype n) { return repeat(cyrillicCp1251, n); }, help);
    measure("UTF-8 Cyrillic lines", [&](qsizetype n) { return repeat(cyrillicUtf8, n); }, help);
    measure("UTF-8 lines, one cp1251 byte at the end",
            [&](qsizetype n) { return repeat(cyrillicUtf8, n) + "\xc0"; }, help);
    measure("random binary", randomBytes, help);
    measure("line ends only (CR)", [](qsizetype n) { return QByteArray(n, '\r'); }, help);

    std::puts("instrument table (parseInstrumentTable + message)");
    measure("random binary", randomBytes, table);
    measure("one huge line of letters", [](qsizetype n) { return QByteArray(n, 'A'); }, table);
    measure("one huge number of zeros", [](qsizetype n) { return QByteArray(n, '0'); }, table);
    measure("one huge line of spaces", [](qsizetype n) { return QByteArray(n, ' '); }, table);
    measure("line ends only (LF)", [](qsizetype n) { return QByteArray(n, '\n'); }, table);
    measure("good table, then a huge tail",
            [](qsizetype n) { return repeat("40\r\n", 48) + QByteArray(n, 'x'); }, table);
    measure("twelve huge lines of zeros", [](qsizetype n) {
        QByteArray bytes;
        for (int i = 0; i < 12; ++i)
            bytes += QByteArray(n / 12, '0') + "\n";
        return bytes;
    }, table);

    std::printf("(checksum %lld)\n", static_cast<long long>(sink));
    return 0;
}
