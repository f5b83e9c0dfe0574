// What a teacher may leave in the data folder under the names the window
// reads: a FIFO, a device, a folder, a file of hundreds of megabytes. None
// makes the window wait or swell; each is refused with the box a file that
// cannot be opened gets, or, for the help text, with its not-found line.

#include "tests/mainwindow/formfixture.h"
#include "mainwindow/speedbutton.h"
#include "mainwindow/textfiles/helptext.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kHelpNotFound = QString::fromUtf8("Файл помощи не найден.. (help.tx)");

// Makes NAME in the fixture's folder the odd thing KIND names.
bool makeOdd(FormFixture& f, const QString& name, const QString& kind)
{
    const QString path = f.path(name);
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    if (kind == "fifo")
        return ::mkfifo(native.constData(), 0600) == 0;
    if (kind == "dev-zero")
        return QFile::link("/dev/zero", path);
    if (kind == "folder")
        return QDir().mkdir(path);
    if (kind == "unreadable") {
        f.writeFile(name, "1\n");
        // Root reads whatever the mode says; such a file is then readable.
        return ::chmod(native.constData(), 0) == 0 && ::geteuid() != 0;
    }
    if (kind.startsWith("sparse ")) {
        // A readable first line, then a hole of the size given in MiB.
        f.writeFile(name, "First line of the help.\n");
        return ::truncate(native.constData(), kind.mid(7).toLongLong() * 1024 * 1024) == 0;
    }
    return false;
}

// Peak resident memory of this process, in MiB.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

}  // namespace

class OddFilesTest : public QObject {
    Q_OBJECT
private slots:
    void oddStartUpFileShowsOneBoxNamingIt_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");  // {} is the file's absolute path
        for (const char* name : {"instr.ini", "fon.bmp"}) {
            for (const char* kind : {"fifo", "dev-zero", "folder", "unreadable"})
                QTest::addRow("%s: %s", name, kind) << name << kind << "Cannot open file {}.";
        }
        QTest::newRow("fon.bmp: 100 MB, sparse") << "fon.bmp" << "sparse 100" << "The picture {} is too large: 104857600 bytes.";
    }
    void oddStartUpFileShowsOneBoxNamingIt()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, error);
        FormFixture f;
        if (!makeOdd(f, name, kind))
            QSKIP("this kind of file cannot be made here");
        TForm1& form = f.create();
        QCOMPARE(f.dialogs.errors, QStringList{QString(error).replace("{}", QFileInfo(f.path(name)).absoluteFilePath())});
        // Start-up ended there: no output yet, the keys come with the stop button.
        QCOMPARE(f.port.opens, 0);
        form.control<SpeedButton>("SpeedButton7")->click();
        QCOMPARE(f.port.opens, 1);
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    void oddHelpFileIsAHelpFileThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("symlink to /dev/zero") << "dev-zero";
        QTest::newRow("folder") << "folder";
    }
    void oddHelpFileIsAHelpFileThatCannotBeRead()
    {
        QFETCH(QString, kind);
        FormFixture f;
        QVERIFY(makeOdd(f, "help.tx", kind));
        TForm1& form = f.create();
        form.FormActivate();
        QCOMPARE(form.control<QPlainTextEdit>("Memo1")->toPlainText(), kHelpNotFound);
        QVERIFY(f.dialogs.errors.isEmpty());
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // 300 MB of help, most of it a hole: the panel gets the first
    // kMaxHelpBytes and the note, and memory stays far below the file.
    void hugeHelpFileIsCutWithANote()
    {
        FormFixture f;
        QVERIFY(makeOdd(f, "help.tx", "sparse 300"));
        TForm1& form = f.create();
        form.resize(1024, 768);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.control("Button2"), Qt::LeftButton);
        auto* memo = form.control<QPlainTextEdit>("Memo1");
        QTRY_COMPARE_WITH_TIMEOUT(memo->document()->firstBlock().text(), QString("First line of the help."), 60000);
        const QTextDocument& document = *memo->document();
        QCOMPARE(document.lastBlock().text(), textfiles::helpCutNote(textfiles::HelpCut::FileTooLarge));
        // The first line, then the hole's NULs up to the read limit in lines
        // of the most characters, then the note.
        const qsizetype first = qsizetype(sizeof "First line of the help.\n") - 1;
        const qsizetype nuls = qsizetype(textfiles::kMaxHelpBytes) - first;
        const qsizetype nulLines = (nuls + textfiles::kMaxHelpLineChars - 1) / textfiles::kMaxHelpLineChars;
        QCOMPARE(document.blockCount(), 1 + nulLines + 1);
        QCOMPARE(document.findBlockByNumber(1).text(), QString(textfiles::kMaxHelpLineChars, QChar(0)));
        // Shown at its end too, so the long line is laid out.
        memo->moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();
        const double peak = peakMiB();
        qInfo("peak resident memory with a 300 MB help file: %.1f MiB", peak);
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the address sanitizer's own memory hides the figure; checked in the normal build");
#else
        QVERIFY2(peak > 0 && peak < 160, qPrintable(QString::number(peak)));
#endif
    }
};

QTEST_MAIN(OddFilesTest)
#include "oddfiles_test.moc"
