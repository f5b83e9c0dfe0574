/*
 * Checks how a media command string is split into a verb and a song name, and that each refusal
 * carries the expected code. Rows from parses_data feed parses, which compares the code first and
 * looks at the parsed value only on success. Two further tests cover input that a row does not
 * express: a null pointer and a buffer with no terminator. The last one walks the range of media
 * error codes and wants a distinct text for each. No engine, song file or sound is involved.
 */
#include "platform/media/commandparser.h"
#include "platform/media/mediaresult.h"

#include <QTest>

#include <cstring>
#include <set>
#include <string>

using plat::MediaCommand;

class CommandParserTest : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void nullCommandIsAParameterError();
    void overlongNameIsRefusedWithoutReadingPastTheLimit();
    void everyCodeHasItsOwnText();
};

void CommandParserTest::parses_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<uint>("expected");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QByteArray>("name");

    // Copied into plain uint because a row value must have exactly the type its column was
    // declared with; the enumerators themselves would not match.
    const uint ok = plat::MM_OK;
    const uint unknown = plat::MM_MEDIA_UNKNOWN_COMMAND;
    const uint badName = plat::MM_MEDIA_BAD_NAME;

    QTest::newRow("play") << QByteArray("play 1.mid") << ok << "play" << QByteArray("1.mid");
    QTest::newRow("stop") << QByteArray("stop 6.mid") << ok << "stop" << QByteArray("6.mid");
    QTest::newRow("verb in capitals") << QByteArray("PLAY 1.mid") << ok << "play" << QByteArray("1.mid");
    QTest::newRow("name keeps its case") << QByteArray("stop Song.MID") << ok << "stop" << QByteArray("Song.MID");
    QTest::newRow("UTF-8 name") << QByteArray("play песня.mid") << ok << "play" << QByteArray("песня.mid");
    // Only the whole names "." and ".." are refused further down; two dots at the start of a
    // longer name are ordinary characters.
    QTest::newRow("dots inside") << QByteArray("play ..mid") << ok << "play" << QByteArray("..mid");

    QTest::newRow("empty") << QByteArray("") << unknown << "" << QByteArray();
    QTest::newRow("no verb") << QByteArray(" 1.mid") << unknown << "" << QByteArray();
    QTest::newRow("unknown verb") << QByteArray("open 1.mid") << unknown << "" << QByteArray();
    QTest::newRow("verb prefix") << QByteArray("playx 1.mid") << unknown << "" << QByteArray();
    // Only a space ends the verb, so "play\t1.mid" is one unknown word, not "play" with a bad
    // name.
    QTest::newRow("tab separator") << QByteArray("play\t1.mid") << unknown << "" << QByteArray();
    QTest::newRow("close all") << QByteArray("close all") << unknown << "" << QByteArray();

    // From here on the verb is known and the name is at fault, which gives a different code. The
    // refused rows leave verb and name empty, as parses does not compare them.
    QTest::newRow("verb alone") << QByteArray("play") << badName << "" << QByteArray();
    QTest::newRow("stop alone") << QByteArray("stop") << badName << "" << QByteArray();
    QTest::newRow("empty name") << QByteArray("stop ") << badName << "" << QByteArray();
    // The first space ends the verb, so the second is already part of the name and spoils it.
    QTest::newRow("two spaces") << QByteArray("play  1.mid") << badName << "" << QByteArray();
    QTest::newRow("trailing space") << QByteArray("play 1.mid ") << badName << "" << QByteArray();
    QTest::newRow("second command") << QByteArray("play 1.mid stop 2.mid") << badName << "" << QByteArray();
    QTest::newRow("option") << QByteArray("play 1.mid notify") << badName << "" << QByteArray();
    QTest::newRow("newline command") << QByteArray("play 1.mid\nplay 2.mid") << badName << "" << QByteArray();
    QTest::newRow("carriage return") << QByteArray("play 1.mid\r") << badName << "" << QByteArray();
    QTest::newRow("escape") << QByteArray("play 1.mid\x1b") << badName << "" << QByteArray();
    QTest::newRow("delete byte") << QByteArray("play 1.mid\x7f") << badName << "" << QByteArray();
    QTest::newRow("parent") << QByteArray("play ../x.mid") << badName << "" << QByteArray();
    QTest::newRow("absolute") << QByteArray("play /tmp/x.mid") << badName << "" << QByteArray();
    QTest::newRow("subdirectory") << QByteArray("play sub/x.mid") << badName << "" << QByteArray();
    QTest::newRow("backslash path") << QByteArray("play sub\\x.mid") << badName << "" << QByteArray();
    QTest::newRow("dot") << QByteArray("play .") << badName << "" << QByteArray();
    QTest::newRow("dot dot") << QByteArray("play ..") << badName << "" << QByteArray();
    QTest::newRow("quoted") << QByteArray("play \"1.mid\"") << badName << "" << QByteArray();
    // The boundary from both sides: a name of 255 bytes is accepted whole, one of 256 is refused
    // rather than cut short.
    QTest::newRow("longest name") << QByteArray("play ") + QByteArray(255, 'a') << ok << "play" << QByteArray(255, 'a');
    QTest::newRow("name too long") << QByteArray("play ") + QByteArray(256, 'a') << badName << "" << QByteArray();
}

void CommandParserTest::parses()
{
    QFETCH(QByteArray, command);
    QFETCH(uint, expected);
    QFETCH(QString, verb);
    QFETCH(QByteArray, name);

    // constData() of an empty QByteArray points at a terminator, so the "empty" row passes empty
    // text and not a null pointer.
    const plat::Result<MediaCommand> result = plat::parseMediaCommand(command.constData());
    QCOMPARE(result.code(), plat::MMResult{expected});
    // A refused command has no value to read, so the test must leave before value().
    if (expected != plat::MM_OK)
        return;
    const MediaCommand& parsed = result.value();
    // Whatever is not Play is shown as "stop"; a third verb would need its own branch here.
    QCOMPARE(parsed.verb == MediaCommand::Verb::Play ? QString("play") : QString("stop"), verb);
    QCOMPARE(QByteArray::fromStdString(parsed.name), name);
}

void CommandParserTest::nullCommandIsAParameterError()
{
    QCOMPARE(plat::parseMediaCommand(nullptr).code(), plat::MMResult{plat::MM_INVALID_PARAM});
}

void CommandParserTest::overlongNameIsRefusedWithoutReadingPastTheLimit()
{
    // No terminator anywhere in the buffer: the parser must stop on its own
    // (the sanitizer builds catch a read past the end).
    const std::string text = "play " + std::string(plat::kMaxSongNameLength + 1, 'b');
    // The heap block is exactly as long as the text, so one byte too many leaves the block. The
    // std::string itself would not do, since it keeps a terminator behind its characters.
    auto* buffer = new char[text.size()];
    std::memcpy(buffer, text.data(), text.size());
    // The code is kept and the buffer freed before the comparison, because a failing QCOMPARE
    // returns from the function and would skip the delete.
    const plat::MMResult r = plat::parseMediaCommand(buffer).code();
    delete[] buffer;
    QCOMPARE(r, plat::MMResult{plat::MM_MEDIA_BAD_NAME});
}

void CommandParserTest::everyCodeHasItsOwnText()
{
    std::set<std::string> texts;
    // Relies on the media codes being consecutive: a gap would be asked for its text too.
    // insert().second is false for a text already seen, which is how a duplicate shows up.
    for (plat::MMResult code = plat::MM_MEDIA_UNKNOWN_COMMAND; code <= plat::MM_MEDIA_PLAYER_FAILED; ++code) {
        const std::string text = plat::mediaErrorText(code);
        QVERIFY2(text.size() > 10, qPrintable(QString::number(code)));
        QVERIFY2(texts.insert(text).second, text.c_str());
    }
    // A code without a text of its own still gets one that differs from those above and names the
    // number.
    QVERIFY(texts.insert(plat::mediaErrorText(999)).second);
    QVERIFY(plat::mediaErrorText(999).find("999") != std::string::npos);
    // Start-up failures of the synthesizer pass through "play" with their own text.
    QVERIFY(plat::mediaErrorText(plat::MM_NO_SOUNDFONT).find("SoundFont") != std::string::npos);
}

QTEST_GUILESS_MAIN(CommandParserTest)
#include "commandparser_test.moc"
