// The pictures kept in the source tree are what artgen draws today: after a
// drawing is changed, the committed files must be drawn again with it.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDir kArtDir(QStringLiteral(ZV_ART_DIR));
const QDir kDemoDir(QStringLiteral(ZV_DEMO_DIR));

// Where a file artgen writes is kept: the background tiles with the demo set,
// everything else with the program's pictures.
QString committed(const QString& name)
{
    return name.startsWith(QLatin1String("fon")) ? kDemoDir.filePath(name) : kArtDir.filePath(name);
}

QImage pixels(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class CommittedTest : public QObject {
    Q_OBJECT

    QTemporaryDir drawn_;

private slots:
    void initTestCase()
    {
        QVERIFY(drawn_.isValid());
        QProcess artgen;
        artgen.start(QStringLiteral(ZV_ARTGEN), {drawn_.path()});
        QVERIFY2(artgen.waitForFinished(60000), qPrintable(artgen.errorString()));
        QCOMPARE(artgen.exitStatus(), QProcess::NormalExit);
        QVERIFY2(artgen.exitCode() == 0, artgen.readAllStandardError().constData());
    }

    void everyDrawnFileIsCommitted()
    {
        QStringList drawn = QDir(drawn_.path()).entryList(QDir::Files);
        drawn.sort();
        QStringList kept = kArtDir.entryList({QStringLiteral("*.png")}, QDir::Files);
        kept += kDemoDir.entryList({QStringLiteral("fon*.bmp")}, QDir::Files);
        kept.sort();
        QCOMPARE(drawn, kept);
    }

    void committedPicturesAreCurrent_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : QDir(drawn_.path()).entryList(QDir::Files))
            QTest::newRow(qPrintable(name)) << name;
    }
    void committedPicturesAreCurrent()
    {
        QFETCH(QString, name);
        const QImage now = pixels(QDir(drawn_.path()).filePath(name));
        const QImage kept = pixels(committed(name));
        QVERIFY2(!now.isNull() && !kept.isNull(), qPrintable(name));
        QCOMPARE(kept, now);
    }
};

QTEST_GUILESS_MAIN(CommittedTest)
#include "committed_test.moc"
