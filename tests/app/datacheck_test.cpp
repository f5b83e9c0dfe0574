// zvonkushka --check: the report of a data folder read by the piano's own
// readers, in both languages, as lines and as JSON.
#include "app/datacheck.h"
#include "tests/media/smfbuilder.h"
#include "translations/translation.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The length is counted up to the terminating zero, which stays out, so a track name holds just
// the visible characters.
smf::Bytes text(const char* s)
{
    return smf::Bytes(s, s + std::char_traits<char>::length(s));
}

// A song with a tune named as such, starting at `firstSeconds`, and a bass.
smf::Bytes songWithTune(double firstSeconds = 0.5)
{
    // Channels count from 0 here and from 1 in the report: channel 0 with program 73 is expected
    // back as channel 1, instrument 73.
    smf::Track tune;
    tune.meta(0, 0x03, text("Melody")).program(0, 0, 73);
    // Event times are deltas to the event before, so the lead-in goes on the first key alone and
    // is then cleared. The keys follow without a gap: five of 480 ticks are expected as 2.5 s, so
    // 480 ticks last half a second.
    std::uint32_t wait = smf::seconds(firstSeconds);
    for (int key : {60, 62, 64, 65, 67}) {
        tune.noteOn(wait, 0, key).noteOff(480, 0, key);
        wait = 0;
    }
    tune.end(0);
    // The bass sounds from time 0 while the tune may wait, so the first step must be timed from
    // the tune's own track and not from the first note of the song.
    smf::Track bass;
    bass.meta(0, 0x03, text("Bass")).program(0, 1, 33);
    for (int i = 0; i < 5; ++i)
        bass.noteOn(0, 1, 36).noteOff(480, 1, 36);
    bass.end(0);
    return smf::file({tune, bass});
}

// Chords and drums only: an arranger's backing.
smf::Bytes backingOnly()
{
    // Three keys start together with delta 0. The first release carries the 480 ticks and the
    // other two follow with delta 0, so the chord also ends as one.
    smf::Track chords;
    chords.meta(0, 0x03, text("Chords"));
    for (int i = 0; i < 4; ++i)
        chords.noteOn(0, 2, 60).noteOn(0, 2, 64).noteOn(0, 2, 67).noteOff(480, 2, 60).noteOff(0, 2, 64).noteOff(0, 2, 67);
    chords.end(0);
    // Channel 9, counted from 0, is the percussion channel of General MIDI; the folder test
    // expects the drums flag from it.
    smf::Track drums;
    drums.noteOn(0, 9, 36).noteOff(240, 9, 36).end(0);
    return smf::file({chords, drums});
}

// QVERIFY leaves the function it stands in with a plain return, so this helper has to return void.
// The file is flushed and closed when `f` goes out of scope, so a check made after the call reads
// all of the content.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The QByteArray takes a copy, so the result stays valid after the temporary song passed in is
// gone.
QByteArray bytes(const smf::Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// The result refers into `reports`, so the vector has to outlive it; the tests therefore keep the
// reports in a local variable. A name without a report aborts the whole run through qFatal, which
// is why no return follows the loop.
const datacheck::FileReport& find(const std::vector<datacheck::FileReport>& reports, const std::string& name)
{
    for (const auto& r : reports) {
        if (r.file == name)
            return r;
    }
    qFatal("no report for %s", name.c_str());
}

}  // namespace

// The tests share only the folder, which init() fills with a known mix: readable files, a song
// without a tune, a refused song and three absent ones. A test that needs another state changes
// the folder before it runs the check.
class DataCheckTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row, so files removed or
    // overwritten by one test are back for the next. Assigning the new folder deletes the one
    // before it.
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Twelve numbers, one to a line; the text report is expected to count them as 12
        // instruments.
        put(path("instr.ini"), "0\n10\n9\n13\n73\n71\n56\n40\n24\n46\n21\n79\n");
        put(path("help.tx"), "Помощь\nвторая строка\n");
        QImage tile(8, 8, QImage::Format_RGB32);
        tile.fill(Qt::darkGreen);
        QVERIFY(tile.save(path("fon.bmp"), "BMP"));
        put(path("1.mid"), bytes(songWithTune()));
        put(path("2.mid"), bytes(backingOnly()));
        // A standard MIDI file starts with "MThd"; these bytes start like a WAVE file, so the song
        // is present but refused.
        put(path("3.mid"), "RIFF....WAVEfmt ");
        // 4.mid to 6.mid are not there.
    }

    void aFolderAsThePianoReadsIt()
    {
        const auto reports = datacheck::checkFolder(folder());
        // Three files besides the songs, and 1.mid to 6.mid: an absent song gets a report too.
        QCOMPARE(reports.size(), std::size_t{9});
        QVERIFY(find(reports, "instr.ini").ok);
        QVERIFY(find(reports, "help.tx").ok);
        QCOMPARE(find(reports, "help.tx").details, QStringList{"2 lines of help"});
        QVERIFY(find(reports, "fon.bmp").ok);
        QCOMPARE(find(reports, "fon.bmp").details, QStringList{"a picture of 8 x 8 pixels"});

        const auto& song = find(reports, "1.mid");
        QVERIFY(song.ok);
        QVERIFY(song.tune.has_value());
        QCOMPARE(song.tune->channel, 1);
        // The track index counts from 0, unlike the channel; the text report shows this same track
        // as "track 1".
        QCOMPARE(song.tune->track, 0);
        QCOMPARE(song.tune->trackName, QStringLiteral("Melody"));
        QCOMPARE(song.tune->program, 73);
        QCOMPARE(song.tune->steps, std::size_t{5});
        QCOMPARE(song.tune->maxKeys, std::size_t{1});
        QCOMPARE(song.tune->lowestKey, 60);
        QCOMPARE(song.tune->highestKey, 67);
        QCOMPARE(song.tune->firstStepS, 0.5);
        // The length runs from the first step, without the lead-in: 0.5 s of waiting and 2.5 s of
        // tune make the 3.0 s that the text report gives for the song.
        QCOMPARE(song.tune->lengthS, 2.5);
        // The numbers are expected in ascending order, not in track order, where 73 comes first.
        QCOMPARE(song.programs, (std::vector<int>{33, 73}));

        const auto& backing = find(reports, "2.mid");
        QVERIFY(backing.ok);
        QVERIFY(!backing.tune.has_value());
        QVERIFY(backing.drums);
        QCOMPARE(backing.warnings, QStringList{"no tune: plays to listen in the lessons"});

        const auto& broken = find(reports, "3.mid");
        QVERIFY(!broken.ok);
        QVERIFY(broken.present);
        QVERIFY2(broken.reason.startsWith("it is not a standard MIDI file"), qPrintable(broken.reason));

        QVERIFY(!find(reports, "4.mid").present);
        // The broken song is refused; the missing ones do not count.
        QCOMPARE(datacheck::exitStatus(reports), 1);
        // With the refused song gone, only absent songs are left besides the readable files, and
        // the status must drop to 0.
        QFile::remove(path("3.mid"));
        QCOMPARE(datacheck::exitStatus(datacheck::checkFolder(folder())), 0);
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");  // empty: a folder under the name
        QTest::addColumn<QString>("reason");      // the start of it
        QTest::newRow("instruments: a line that is no number")
            << "instr.ini" << QByteArray("0\n10\nflute\n") << "line 3 is not a whole number ('flute' is not a valid";
        QTest::newRow("instruments: a folder") << "instr.ini" << QByteArray() << "it cannot be opened";
        QTest::newRow("help: a folder") << "help.tx" << QByteArray() << "it cannot be read";
        QTest::newRow("background: no picture") << "fon.bmp" << QByteArray("not a picture") << "The picture";
        // 1024 * 1024 + 1 is 1048577 bytes, one more than 1024 KiB. The content is no MIDI file
        // either, so the expected reason also shows that the size is judged first.
        QTest::newRow("song: too large") << "5.mid" << QByteArray(1024 * 1024 + 1, 'M') << "it is larger than 1024 KiB";
    }
    void refusedFiles()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        // The old file has to go first, as mkdir fails while a file has that name. For 5.mid there
        // is nothing to remove, and the false result is ignored.
        QFile::remove(path(file));
        if (content.isEmpty())
            QVERIFY(QDir(dir_->path()).mkdir(file));
        else
            put(path(file), content);
        // 3.mid would be refused in any case and bring the status to 1 by itself; without it the
        // status depends on the file of this row.
        QFile::remove(path("3.mid"));
        const auto reports = datacheck::checkFolder(folder());
        const auto& r = find(reports, file.toStdString());
        QVERIFY(r.present);
        QVERIFY(!r.ok);
        // Only the start is compared, since the rest of a reason may hold words from the library
        // or the system.
        QVERIFY2(r.reason.startsWith(reason), qPrintable(r.reason));
        QCOMPARE(datacheck::exitStatus(reports), 1);
    }

    void namedSongs()
    {
        const std::string good = path("1.mid").toStdString();
        const std::string missing = path("9.mid").toStdString();
        const auto reports = datacheck::checkSongs({good});
        QCOMPARE(reports.size(), std::size_t{1});
        // A song asked for by name is reported under the path as given, while the folder check
        // uses bare file names.
        QCOMPARE(reports[0].file, good);
        QCOMPARE(datacheck::exitStatus(reports), 0);
        // A song asked for by name and missing is refused.
        const auto withMissing = datacheck::checkSongs({good, missing});
        // In a folder an absent song has `present` false and does not count; here it is true with
        // `ok` false in effect, so the status becomes 1.
        QVERIFY(withMissing[1].present);
        QCOMPARE(withMissing[1].reason, QStringLiteral("there is no such file"));
        QCOMPARE(datacheck::exitStatus(withMissing), 1);
    }

    void aLateTuneIsWarnedOf()
    {
        // This overwrites the song from init(), since opening for writing only truncates the file.
        put(path("1.mid"), bytes(songWithTune(75)));
        const auto reports = datacheck::checkSongs({path("1.mid").toStdString()});
        QCOMPARE(reports[0].tune->firstStepS, 75.0);
        QCOMPARE(reports[0].warnings,
                 QStringList{"the tune begins after 75 s: the lesson waits that long for its first key"});
    }

    void json()
    {
        const auto reports = datacheck::checkFolder(folder());
        // The report is one JSON object to a line, not one array, so each line has to parse alone.
        // Skipping empty parts drops the piece after the last line break.
        const QStringList lines = datacheck::jsonReport(reports).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 9);
        QMap<QString, QJsonObject> byFile;
        for (const QString& line : lines) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(line.toUtf8(), &error);
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(line));
            byFile[doc.object()["file"].toString()] = doc.object();
        }
        QCOMPARE(byFile["instr.ini"]["kind"].toString(), QStringLiteral("instruments"));
        QCOMPARE(byFile["help.tx"]["kind"].toString(), QStringLiteral("help"));
        QCOMPARE(byFile["fon.bmp"]["kind"].toString(), QStringLiteral("background"));
        QVERIFY(byFile["instr.ini"]["ok"].toBool());
        QCOMPARE(byFile["instr.ini"]["reason"].toString(), QString());

        const QJsonObject song = byFile["1.mid"];
        QCOMPARE(song["kind"].toString(), QStringLiteral("song"));
        const QJsonObject tune = song["tune"].toObject();
        // The JSON keeps the numbering of the report structure: channel from 1, track from 0.
        QCOMPARE(tune["channel"].toInt(), 1);
        QCOMPARE(tune["track"].toInt(), 0);
        QCOMPARE(tune["track_name"].toString(), QStringLiteral("Melody"));
        QCOMPARE(tune["program"].toInt(), 73);
        QCOMPARE(tune["steps"].toInt(), 5);
        QCOMPARE(tune["max_keys"].toInt(), 1);
        QCOMPARE(tune["first_step_s"].toDouble(), 0.5);
        QCOMPARE(tune["length_s"].toDouble(), 2.5);

        QVERIFY(byFile["2.mid"]["ok"].toBool());
        QVERIFY(byFile["2.mid"]["tune"].isNull());
        QVERIFY(!byFile["3.mid"]["ok"].toBool());
        QVERIFY(!byFile["3.mid"]["reason"].toString().isEmpty());
        QVERIFY(byFile["3.mid"]["tune"].isNull());
        QVERIFY(!byFile["4.mid"]["present"].toBool());
    }

    void lines_data()
    {
        // The wanted parts are fragments, so a row need not spell out whole lines. Keys 60 and 67
        // appear as C4 and G4.
        QTest::addColumn<bool>("russian");
        QTest::addColumn<QStringList>("want");  // in the lines, in this order
        QTest::newRow("English") << false
                                 << QStringList{"instr.ini: read; 12 instruments",
                                                "1.mid: read; 3.0 s long; instruments 33, 73; the lessons' tune: "
                                                "track 1 \"Melody\", channel 1, instrument 73, steps: 5, keys in one step: "
                                                "at most 1, C4 to G4, the first at 0.5 s",
                                                "2.mid: read;", "no tune: plays to listen", "3.mid: refused: ",
                                                "4.mid: absent"};
        QTest::newRow("Russian") << true
                                 << QStringList{"instr.ini: прочитан; инструментов: 12",
                                                "1.mid: прочитан; длина 3.0 с", "мелодия уроков: дорожка 1 «Melody»",
                                                "2.mid: прочитан;", "мелодии нет: песенка просто звучит",
                                                "3.mid: не принят: ", "4.mid: нет файла"};
    }
    void lines()
    {
        QFETCH(bool, russian);
        QFETCH(QStringList, want);
        // The translation has to be installed before the check and the report run, so that their
        // texts come out in the language of the row.
        i18n::Translation translation(russian ? i18n::Language::Russian : i18n::Language::English);
        translation.install();
        const QString report = datacheck::textReport(datacheck::checkFolder(folder()));
        // Nine files give nine line breaks, so the warning about 2.mid has to share the line of
        // its file.
        QCOMPARE(report.count('\n'), 9);
        // Each search starts behind the part found before, so parts that are there but in the
        // wrong order fail as well.
        qsizetype at = 0;
        for (const QString& part : want) {
            const qsizetype found = report.indexOf(part, at);
            QVERIFY2(found >= 0, qPrintable(QString("\"%1\" not after %2 in:\n%3").arg(part).arg(at).arg(report)));
            at = found + part.size();
        }
    }

    // The octave is the key divided by 12, less one, and the remainder picks the note: 41 is 3 *
    // 12 + 5, which gives F in octave 2.
    void keyNames()
    {
        QCOMPARE(datacheck::keyName(60), QStringLiteral("C4"));
        QCOMPARE(datacheck::keyName(41), QStringLiteral("F2"));
        QCOMPARE(datacheck::keyName(76), QStringLiteral("E5"));
        QCOMPARE(datacheck::keyName(61), QStringLiteral("C#4"));
    }

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    std::string folder() const { return dir_->path().toStdString(); }

    std::unique_ptr<QTemporaryDir> dir_;
};

// A core application without a GUI is enough, as QImage can be filled, saved and read without a
// window system.
QTEST_GUILESS_MAIN(DataCheckTest)
#include "datacheck_test.moc"
