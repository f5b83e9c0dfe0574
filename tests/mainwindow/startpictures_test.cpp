#include "tests/mainwindow/formfixture.h"
#include "art/art.h"

#include <QApplication>
#include <QFile>
#include <QTest>

namespace {

// The image plugins this process has mapped, read from its own memory map.
QStringList mappedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(cannot read /proc/self/maps)")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString text = QString::fromLocal8Bit(line);
        const qsizetype at = text.indexOf(QLatin1String("/imageformats/"));
        if (at >= 0 && !found.contains(text.mid(at)))
            found << text.mid(at);
    }
    return found;
}

}  // namespace

// The pictures of the window's start are read in the format their names
// give. A reader left to guess loads every image plugin installed (and the
// libraries behind them) while the window is waited for. This runs alone in
// its process, so nothing read before can have loaded a plugin already.
class StartPicturesTest : public QObject {
    Q_OBJECT
private slots:
    void startingTheWindowLoadsNoImagePlugin()
    {
        QApplication::setWindowIcon(art::windowIcon());
        FormFixture fixture;
        // The demo's own background, copied as a file: writing one here
        // would load the plugins through the writer.
        QVERIFY(QFile::copy(QStringLiteral(ZV_DEMO_SOURCE_DIR "/fon.bmp"), fixture.path("fon.bmp")));
        TForm1& form = fixture.create();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(!form.grab().isNull());
        const QStringList plugins = mappedImagePlugins();
        QVERIFY2(plugins.isEmpty(), qPrintable(plugins.join(QLatin1String(", "))));
    }
};

QTEST_MAIN(StartPicturesTest)
#include "startpictures_test.moc"
