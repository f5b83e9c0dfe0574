#include "platform/text/cp1251.h"
#include "mainwindow/textfiles/helptext.h"
#include "platform/text/utf8.h"

#include <QTest>

#include <iconv.h>

#include <memory>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// "Привет!" and "Сыграй песню." as Windows-1251 bytes and as text.
QByteArray helloCp1251()
{
    return QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2!");
}
QByteArray playCp1251()
{
    return QByteArray("\xd1\xfb\xe3\xf0\xe0\xe9 \xef\xe5\xf1\xed\xfe.");
}
QString hello()
{
    return u"Привет!"_s;
}
QString play()
{
    return u"Сыграй песню."_s;
}

struct IconvClose {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvClose>;

}  // namespace

class HelpTextTest : public QObject {
    Q_OBJECT
private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QByteArray bom("\xef\xbb\xbf");

        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("ASCII with LF") << QByteArray("Hello\nworld\n") << u"Hello\nworld"_s;
        QTest::newRow("ASCII with CR LF") << QByteArray("Hello\r\nworld\r\n") << u"Hello\nworld"_s;
        QTest::newRow("mixed line ends") << QByteArray("a\r\nb\nc\rd\r\n") << u"a\nb\nc\nd"_s;
        QTest::newRow("no final line end") << QByteArray("a\r\nb") << u"a\nb"_s;
        QTest::newRow("LF CR is two line ends") << QByteArray("\n\r") << u"\n"_s;
        QTest::newRow("blank lines kept") << QByteArray("a\r\n\r\n\r\nb") << u"a\n\n\nb"_s;
        QTest::newRow("only the last line end goes") << QByteArray("a\r\n\r\n") << u"a\n"_s;
        QTest::newRow("tab kept") << QByteArray("1.\tPlay") << u"1.\tPlay"_s;

        QTest::newRow("Windows-1251 Cyrillic") << helloCp1251() + "\r\n" + playCp1251() + "\r\n" << hello() + u'\n' + play();
        QTest::newRow("Windows-1251 quotes, Yo, number sign")
            << QByteArray("\xab\xa8\xeb\xea\xe0\xbb \xb9 1 \x97 \xb8\xe6") << u"«Ёлка» № 1 — ёж"_s;
        QTest::newRow("Windows-1251 undefined byte") << QByteArray("a\x98z") << u"a\uFFFDz"_s;
        QTest::newRow("UTF-8 without BOM") << (hello() + u'\n' + play() + u'\n').toUtf8() << hello() + u'\n' + play();
        QTest::newRow("UTF-8 with BOM") << bom + (hello() + u"\r\n"_s + play()).toUtf8() << hello() + u'\n' + play();
        QTest::newRow("UTF-8 beyond the BMP") << QByteArray("\xf0\x9f\x8e\xb9 piano") << u"\U0001F3B9 piano"_s;
        QTest::newRow("BOM only") << bom << QString();
        QTest::newRow("BOM and ASCII") << bom + "Hi\r\n" << u"Hi"_s;
        QTest::newRow("BOM with damaged UTF-8") << bom + "A\xcf\xf0\xe8" + "B" << u"A\uFFFD\uFFFD\uFFFDB"_s;
        QTest::newRow("BOM not at the start is a character") << "a" + bom << u"a\uFEFF"_s;
        QTest::newRow("a second BOM is a character") << bom + bom + "a" << u"\uFEFFa"_s;
        QTest::newRow("overlong UTF-8 is Windows-1251") << QByteArray("\xc0\xaf") << u"АЇ"_s;
        QTest::newRow("UTF-8 surrogate is Windows-1251") << QByteArray("\xed\xa0\x80") << u"н\u00A0Ђ"_s;
        QTest::newRow("one bad byte at the end makes it all Windows-1251")
            << (hello() + u'\n').toUtf8() + "\xd0" << u"РџСЂРёРІРµС‚!\nР"_s;
        QTest::newRow("well-formed UTF-8 wins") << QByteArray("\xd0\xb8") << u"и"_s;
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(textfiles::decodeHelpText(bytes), text);
    }

    void cp1251Letters_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("unicode");
        QTest::newRow("ASCII") << 0x41 << 0x41;
        QTest::newRow("NUL") << 0x00 << 0x00;
        QTest::newRow("DEL") << 0x7F << 0x7F;
        QTest::newRow("А") << 0xC0 << 0x0410;
        QTest::newRow("Я") << 0xDF << 0x042F;
        QTest::newRow("а") << 0xE0 << 0x0430;
        QTest::newRow("я") << 0xFF << 0x044F;
        QTest::newRow("Ё") << 0xA8 << 0x0401;
        QTest::newRow("ё") << 0xB8 << 0x0451;
        QTest::newRow("№") << 0xB9 << 0x2116;
        QTest::newRow("€") << 0x88 << 0x20AC;
        QTest::newRow("Ђ") << 0x80 << 0x0402;
        QTest::newRow("џ") << 0x9F << 0x045F;
        QTest::newRow("en dash") << 0x96 << 0x2013;
        QTest::newRow("em dash") << 0x97 << 0x2014;
        QTest::newRow("no-break space") << 0xA0 << 0x00A0;
        QTest::newRow("Ґ") << 0xA5 << 0x0490;
        QTest::newRow("ї") << 0xBF << 0x0457;
        QTest::newRow("undefined") << 0x98 << 0xFFFD;
    }
    void cp1251Letters()
    {
        QFETCH(int, byte);
        QFETCH(int, unicode);
        QCOMPARE(int(plat::text::cp1251ToChar(static_cast<unsigned char>(byte))), unicode);
    }

    // The C library's converter is an independent reference for every byte.
    void cp1251MatchesTheCLibrary()
    {
        const IconvHandle cd(iconv_open("UTF-32LE", "CP1251"));
        if (cd.get() == reinterpret_cast<iconv_t>(-1))
            QSKIP("the C library has no CP1251 converter");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char* inPtr = &in;
            std::size_t inLeft = 1;
            unsigned char out[4] = {};
            char* outPtr = reinterpret_cast<char*>(out);
            std::size_t outLeft = sizeof out;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
            const bool converted = iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
            const int mine = plat::text::cp1251ToChar(static_cast<unsigned char>(b));
            if (!converted) {
                QCOMPARE(mine, 0xFFFD);
                continue;
            }
            const int theirs = out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24);
            QVERIFY2(mine == theirs, qPrintable(u"byte 0x%1: U+%2, expected U+%3"_s.arg(b, 2, 16).arg(mine, 4, 16).arg(theirs, 4, 16)));
        }
    }

    void cp1251String()
    {
        QCOMPARE(plat::text::cp1251ToUnicode(view(helloCp1251() + '\0' + playCp1251())), hello() + QChar(0) + play());
        QCOMPARE(plat::text::cp1251ToUnicode({}), QString());
    }

    void strictUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        const auto good = [](const char* name, const QByteArray& bytes, const QString& text) {
            QTest::newRow(name) << bytes << true << text;
        };
        const auto bad = [](const char* name, const QByteArray& bytes) { QTest::newRow(name) << bytes << false << QString(); };
        good("empty", {}, {});
        good("ASCII with NUL", QByteArray("a\0b", 3), u"a"_s + QChar(0) + u'b');
        good("smallest two-byte", "\xc2\x80", u"\u0080"_s);
        good("Cyrillic", "\xd0\x9f\xd1\x8f", u"Пя"_s);
        good("smallest three-byte", "\xe0\xa0\x80", u"\u0800"_s);
        good("euro", "\xe2\x82\xac", u"€"_s);
        good("just below surrogates", "\xed\x9f\xbf", u"\uD7FF"_s);
        good("just above surrogates", "\xee\x80\x80", u"\uE000"_s);
        good("smallest four-byte", "\xf0\x90\x80\x80", u"\U00010000"_s);
        good("largest code point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF"_s);
        good("BOM at the start is a character", "\xef\xbb\xbf" "a", u"\uFEFFa"_s);
        good("non-character", "\xef\xbf\xbe", u"\uFFFE"_s);
        bad("overlong slash", "\xc0\xaf");
        bad("overlong two-byte C1", "\xc1\xbf");
        bad("overlong three-byte", "\xe0\x9f\xbf");
        bad("overlong four-byte", "\xf0\x8f\xbf\xbf");
        bad("high surrogate", "\xed\xa0\x80");
        bad("low surrogate", "\xed\xbf\xbf");
        bad("above largest code point", "\xf4\x90\x80\x80");
        bad("F5 lead", "\xf5\x80\x80\x80");
        bad("FF byte", "\xff");
        bad("stray continuation", "a\x80");
        bad("cut-off three-byte", "\xe2\x82");
        bad("cut-off four-byte", "\xf0\x9f\x8e");
        bad("lead before ASCII", "\xd0" "A");
        bad("Windows-1251 word", helloCp1251());
    }
    void strictUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        const auto decoded = plat::text::decodeUtf8Strict(view(bytes));
        QCOMPARE(decoded.has_value(), valid);
        if (valid)
            QCOMPARE(*decoded, text);
    }

    // The C library's UTF-8 is an independent reference for where strict
    // decoding ends: every sequence of one or two bytes, three and four
    // bytes from every lead that announces them with every second byte
    // (where overlongs, surrogates and the largest code point are told),
    // the bytes after that at the edges of the continuation range.
    void strictUtf8MatchesTheCLibrary()
    {
        const IconvHandle cd(iconv_open("UTF-32LE", "UTF-8"));
        if (cd.get() == reinterpret_cast<iconv_t>(-1))
            QSKIP("the C library has no UTF-8 converter");
        // After an ASCII byte, since the C library takes a byte order mark
        // at the start as no character.
        const auto check = [&cd](const std::string& sequence) {
            const std::string bytes = 'a' + sequence;
            char* inPtr = const_cast<char*>(bytes.data());
            std::size_t inLeft = bytes.size();
            char32_t out[5] = {};
            char* outPtr = reinterpret_cast<char*>(out);
            std::size_t outLeft = sizeof out;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
            const bool converted =
                iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
            const auto mine = plat::text::decodeUtf8Strict(bytes);
            const QString theirs = QString::fromUcs4(out, static_cast<qsizetype>((sizeof out - outLeft) / sizeof(char32_t)));
            if (mine.has_value() == converted && (!converted || *mine == theirs))
                return true;
            QString hex;
            for (const char b : sequence)
                hex += u"%1 "_s.arg(static_cast<unsigned char>(b), 2, 16, QChar(u'0'));
            qWarning("%s: %s, the C library %s", qPrintable(hex), mine ? "decoded" : "refused", converted ? "decoded" : "refused");
            return false;
        };
        const std::initializer_list<unsigned char> edges = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xFF};
        for (int a = 0; a < 256; ++a) {
            const char lead = static_cast<char>(a);
            QVERIFY(check(std::string(1, lead)));
            for (int b = 0; b < 256; ++b) {
                const char second = static_cast<char>(b);
                QVERIFY(check(std::string{lead, second}));
                if (a < 0xE0)
                    continue;
                for (const unsigned char c : edges) {
                    QVERIFY(check(std::string{lead, second, static_cast<char>(c)}));
                    if (a < 0xF0)
                        continue;
                    for (const unsigned char d : edges)
                        QVERIFY(check(std::string{lead, second, static_cast<char>(c), static_cast<char>(d)}));
                }
            }
        }
    }

    void lenientUtf8ReplacesEachBadByte()
    {
        QCOMPARE(plat::text::decodeUtf8Lenient("a\x80\xe2\x82\xac\xe2\x82z"), u"a\uFFFD€\uFFFD\uFFFDz"_s);
    }

    void largeFileKeepsEveryLine()
    {
        QByteArray bytes;
        const int count = 200'000;
        for (int i = 0; i < count; ++i)
            bytes += playCp1251() + "\r\n";
        const QString text = textfiles::decodeHelpText(bytes);
        QCOMPARE(text.size(), count * (play().size() + 1) - 1);
        QCOMPARE(text.count(u'\n'), count - 1);
        QVERIFY(text.endsWith(play()));
    }

    // A help file longer than the cap: its head is shown, cut at a whole
    // character, and the note follows as the last line.
    void cutHead_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("text");  // before the note's own line
        const QByteArray privet = u"Привет"_s.toUtf8();
        QTest::newRow("UTF-8, cut inside a letter") << privet + privet.left(3) << u"ПриветП"_s;
        QTest::newRow("UTF-8, cut after a whole letter") << privet + privet.left(4) << u"ПриветПр"_s;
        QTest::newRow("UTF-8 with BOM, cut inside a four-byte character")
            << QByteArray("\xef\xbb\xbf") + privet + QByteArray("\xf0\x9f\x8e") << u"Привет"_s;
        QTest::newRow("Windows-1251 loses no more than its last letters")
            << helloCp1251() + "\r\n" + playCp1251().left(6) << hello() + u"\nСыгра"_s;
        QTest::newRow("cut after a line end") << helloCp1251() + "\r\n" << hello();
        QTest::newRow("cut between CR and LF") << helloCp1251() + "\r" << hello();
        QTest::newRow("NUL bytes of a sparse file") << QByteArray("Help.\n") + QByteArray(10, '\0')
                                                    << u"Help.\n"_s + QString(10, QChar(0));
    }
    void cutHead()
    {
        QFETCH(QByteArray, head);
        QFETCH(QString, text);
        const QString note = textfiles::helpCutNote(textfiles::HelpCut::FileTooLarge);
        QCOMPARE(textfiles::helpTextForPanel(view(head), true), text + u'\n' + note);
        // A head that is the whole file is shown as it is.
        QCOMPARE(textfiles::helpTextForPanel(view(head), false), textfiles::decodeHelpText(head));
    }

    void cutNoteSaysWhy()
    {
        QCOMPARE(textfiles::helpCutNote(textfiles::HelpCut::FileTooLarge),
                 u"… Текст помощи обрезан: файл больше 4 МБ."_s);
        QCOMPARE(textfiles::helpCutNote(textfiles::HelpCut::TooManyLines),
                 u"… Текст помощи обрезан: в нём больше 10000 строк."_s);
        QCOMPARE(textfiles::helpTextForPanel({}, true), textfiles::helpCutNote(textfiles::HelpCut::FileTooLarge));
    }

    // Long lines go on in the next line, and no more lines are shown than
    // the panel takes; both keep the text box quick and small.
    void panelBounds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lines");        // lines shown, the note's included
        QTest::addColumn<int>("longest");      // characters in the longest line but the note
        QTest::addColumn<bool>("linesCut");    // ends with the note on lines
        const int most = int(textfiles::kMaxHelpLineChars);
        const int many = int(textfiles::kMaxHelpLines);
        QTest::newRow("a line of exactly the most characters") << QByteArray(most, 'a') << 1 << most << false;
        QTest::newRow("one character more goes on in a line of its own") << QByteArray(most + 1, 'a') << 2 << most << false;
        QTest::newRow("250,000 letters without a break") << QByteArray(250'000, 'a') << 250 << most << false;
        QTest::newRow("exactly the most lines") << QByteArray(many - 1, '\n') + "x" << many << 1 << false;
        QTest::newRow("one line more is cut") << QByteArray(many, '\n') + "x" << many + 1 << 0 << true;
        QTest::newRow("half a million short lines") << QByteArray("a\n").repeated(500'000) << many + 1 << 1 << true;
        QTest::newRow("long lines count as the lines they make")
            << QByteArray(most * many + 1, 'b') << many + 1 << most << true;
    }
    void panelBounds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lines);
        QFETCH(int, longest);
        QFETCH(bool, linesCut);
        const QString shown = textfiles::helpTextForPanel(view(bytes), false);
        QStringList split = shown.split(u'\n');
        QCOMPARE(split.size(), lines);
        if (linesCut)
            split.removeLast();
        qsizetype widest = 0;
        for (const QString& line : split)
            widest = std::max(widest, line.size());
        QCOMPARE(widest, qsizetype(longest));
        QCOMPARE(shown.endsWith(textfiles::helpCutNote(textfiles::HelpCut::TooManyLines)), linesCut);
        // Nothing but line ends is added or lost before a cut.
        if (!linesCut)
            QCOMPARE(QString(shown).remove(u'\n'), QString::fromLatin1(bytes).remove(u'\n'));
    }

    void aCharacterBeyondU10000IsNeverSplit()
    {
        const QString clef = u"𝄞"_s;  // two UTF-16 units
        const QString text = QString(int(textfiles::kMaxHelpLineChars) - 1, u'a') + clef + u"b"_s;
        const QString shown = textfiles::helpTextForPanel(view(text.toUtf8()), false);
        QVERIFY(shown.contains(clef));
        QCOMPARE(shown.split(u'\n').size(), 2);
    }
};

QTEST_APPLESS_MAIN(HelpTextTest)
#include "helptext_test.moc"
