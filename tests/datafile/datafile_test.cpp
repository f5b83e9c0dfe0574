// Opening a data file by name: whatever stands under the name, the open
// returns at once, anything but a regular file is refused, and no more than
// the limit is read.

#include "platform/files/datafile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes `path` what `kind` names; sizes are in bytes.
bool make(const QString& path, const QString& kind, qint64 size)
{
    const QByteArray native = QFile::encodeName(path);
    if (kind == "file" || kind == "sparse") {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        if (kind == "file")
            return file.write(QByteArray(size, 'a')) == size;
        return file.resize(size);
    }
    if (kind == "fifo")
        return ::mkfifo(native.constData(), 0600) == 0;
    if (kind == "folder")
        return QDir().mkdir(path);
    if (kind == "dev-zero")
        return QFile::link("/dev/zero", path);
    if (kind == "dangling")
        return QFile::link(path + ".nowhere", path);
    return kind == "missing";
}

}  // namespace

Q_DECLARE_METATYPE(plat::ErrorKind)

class DataFileTest : public QObject {
    Q_OBJECT
private slots:
    void readHead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("refuseLonger");
        QTest::addColumn<int>("error");  // -1: none
        QTest::addColumn<qint64>("got");
        QTest::addColumn<bool>("cut");
        const qint64 limit = 1000;
        const int none = -1;
        const auto kind = [](plat::ErrorKind k) { return static_cast<int>(k); };
        QTest::newRow("empty file") << "file" << 0LL << false << none << 0LL << false;
        QTest::newRow("small file") << "file" << 10LL << false << none << 10LL << false;
        QTest::newRow("exactly the limit") << "file" << limit << false << none << limit << false;
        QTest::newRow("one byte more: cut") << "file" << limit + 1 << false << none << limit << true;
        QTest::newRow("one byte more: refused") << "file" << limit + 1 << true << kind(plat::ErrorKind::TooLarge) << 0LL << false;
        QTest::newRow("exactly the limit, longer refused") << "file" << limit << true << none << limit << false;
        QTest::newRow("300 MB sparse: cut") << "sparse" << 300LL * 1024 * 1024 << false << none << limit << true;
        QTest::newRow("300 MB sparse: refused") << "sparse" << 300LL * 1024 * 1024 << true << kind(plat::ErrorKind::TooLarge) << 0LL << false;
        QTest::newRow("missing") << "missing" << 0LL << false << kind(plat::ErrorKind::NoFile) << 0LL << false;
        QTest::newRow("dangling symlink") << "dangling" << 0LL << false << kind(plat::ErrorKind::NoFile) << 0LL << false;
        QTest::newRow("FIFO") << "fifo" << 0LL << false << kind(plat::ErrorKind::CannotRead) << 0LL << false;
        QTest::newRow("folder") << "folder" << 0LL << false << kind(plat::ErrorKind::CannotRead) << 0LL << false;
        QTest::newRow("symlink to /dev/zero") << "dev-zero" << 0LL << false << kind(plat::ErrorKind::CannotRead) << 0LL << false;
    }
    void readHead()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        QFETCH(bool, refuseLonger);
        QFETCH(int, error);
        QFETCH(qint64, got);
        QFETCH(bool, cut);
        QTemporaryDir dir;
        const QString path = dir.filePath("data");
        QVERIFY(make(path, kind, size));
        QElapsedTimer clock;
        clock.start();
        const plat::Result<plat::FileHead> head = plat::readFileHead(QFile::encodeName(path).toStdString(), 1000, refuseLonger);
        // Nothing waited on a writer or read a device without end.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(head ? -1 : static_cast<int>(head.error().kind), error);
        if (!head) {
            QCOMPARE(head.error().detail, QFile::encodeName(path).toStdString());
            return;
        }
        QCOMPARE(qint64(head.value().bytes.size()), got);
        QCOMPARE(head.value().cut, cut);
    }

    void openKnowsTheSizeBeforeReading()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("big");
        QVERIFY(make(path, "sparse", 300LL * 1024 * 1024));
        const plat::Result<plat::DataFile> file = plat::DataFile::open(QFile::encodeName(path).toStdString());
        QVERIFY(file);
        QCOMPARE(file.value().size(), std::uint64_t(300) * 1024 * 1024);
    }

    // A file moved out of the way does not take the descriptor with it.
    void movedFileKeepsItsDescriptor()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a");
        QVERIFY(make(path, "file", 3));
        plat::Result<plat::DataFile> opened = plat::DataFile::open(QFile::encodeName(path).toStdString());
        QVERIFY(opened);
        plat::DataFile file = std::move(opened.value());
        char buffer[8];
        const plat::Result<std::size_t> n = file.read(buffer);
        QVERIFY(n);
        QCOMPARE(n.value(), std::size_t(3));
    }
};

QTEST_GUILESS_MAIN(DataFileTest)
#include "datafile_test.moc"
