// Choosing the drawing of a picture for a screen's pixels per point, and
// finding the background's larger drawings beside it.
#include "mainwindow/backgroundpicture.h"
#include "mainwindow/scaledpicture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Each drawing of the test picture in a colour of its own, so the colour
// that comes out tells which drawing was used.
const QRgb kColourAt[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200), qRgb(200, 200, 0)};

QImage plain(QSize size, QRgb colour)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

ScaledPicture withScales(const QList<int>& scales)
{
    const QSize points(10, 6);
    ScaledPicture picture(plain(points, kColourAt[0]));
    for (int scale : scales)
        picture.addScaled(scale, plain(points * scale, kColourAt[scale - 1]));
    return picture;
}

QSet<QRgb> coloursOf(const QImage& img)
{
    QSet<QRgb> colours;
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(rgb.pixel(x, y));
    return colours;
}

// A black-and-white checkerboard of single pixels.
QImage checkerboard(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return img;
}

// Two colour halves, drawn at `scale` pixels per point, with the top-left
// pixel of the larger drawings marked so the test can tell them apart.
QImage halves(int scale, QRgb mark)
{
    QImage img(16 * scale, 16 * scale, QImage::Format_RGB32);
    img.fill(qRgb(220, 230, 240));
    for (int y = 0; y < img.height(); ++y)
        for (int x = img.width() / 2; x < img.width(); ++x)
            img.setPixel(x, y, qRgb(240, 220, 200));
    if (scale > 1)
        img.setPixel(0, 0, mark);
    return img;
}

// A picture as the bytes of a file in `format`.
QByteArray encoded(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format, 100);
    return bytes;
}

bool save(const QImage& img, const QString& path)
{
    return img.save(path, "BMP");
}

}  // namespace

class ScaledPictureTest : public QObject {
    Q_OBJECT
private slots:
    void fileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QString>("name");
        QTest::newRow("resource") << ":/art/song.png" << 2 << ":/art/song@2x.png";
        QTest::newRow("data file") << "/srv/school/fon.bmp" << 3 << "/srv/school/fon@3x.bmp";
        QTest::newRow("1x is the picture") << "fon.bmp" << 1 << "fon.bmp";
        QTest::newRow("dot in a folder name") << "/srv/v1.2/fon" << 2 << "/srv/v1.2/fon@2x";
        QTest::newRow("hidden file") << "dir/.fon" << 4 << "dir/.fon@4x";
    }
    void fileNames()
    {
        QFETCH(QString, path);
        QFETCH(int, scale);
        QFETCH(QString, name);
        QCOMPARE(ScaledPicture::fileAt(path, scale), name);
    }

    void keepsOnlyDrawingsOfTheRightSize_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("kept");
        QTest::newRow("2x") << 2 << QSize(20, 12) << true;
        QTest::newRow("4x") << 4 << QSize(40, 24) << true;
        QTest::newRow("2x one pixel short") << 2 << QSize(19, 12) << false;
        QTest::newRow("3x of another shape") << 3 << QSize(30, 30) << false;
        QTest::newRow("5x, above the largest") << 5 << QSize(50, 30) << false;
        QTest::newRow("1x cannot be replaced") << 1 << QSize(10, 6) << false;
    }
    void keepsOnlyDrawingsOfTheRightSize()
    {
        QFETCH(int, scale);
        QFETCH(QSize, size);
        QFETCH(bool, kept);
        ScaledPicture picture(plain({10, 6}, kColourAt[0]));
        QCOMPARE(picture.addScaled(scale, plain(size, kColourAt[1])), kept);
        QCOMPARE(picture.at(scale).pixel(0, 0), kept ? kColourAt[1] : kColourAt[0]);
        QCOMPARE(picture.size(), QSize(10, 6));
    }

    void choosesTheDrawingForTheRatio_data()
    {
        QTest::addColumn<QList<int>>("scales");  // the larger drawings there are
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("from");           // the drawing the picture is made from
        const QList<int> all{2, 3, 4};
        QTest::newRow("1 from 1x") << all << 1.0 << 1;
        QTest::newRow("0.75 from 1x") << all << 0.75 << 1;
        QTest::newRow("1.25 from 2x") << all << 1.25 << 2;
        QTest::newRow("1.5 from 2x") << all << 1.5 << 2;
        QTest::newRow("2 from 2x") << all << 2.0 << 2;
        QTest::newRow("2.25 from 3x") << all << 2.25 << 3;
        QTest::newRow("2.5 from 3x") << all << 2.5 << 3;
        QTest::newRow("3 from 3x") << all << 3.0 << 3;
        QTest::newRow("3.5 from 4x") << all << 3.5 << 4;
        QTest::newRow("4 from 4x") << all << 4.0 << 4;
        QTest::newRow("4.5 from 4x, the largest") << all << 4.5 << 4;
        QTest::newRow("2.0000001 is 2") << all << 2.0000001 << 2;
        QTest::newRow("only 3x: 1.5 from 3x") << QList<int>{3} << 1.5 << 3;
        QTest::newRow("only 2x: 3 from 2x") << QList<int>{2} << 3.0 << 2;
        QTest::newRow("only 1x: 2 from 1x") << QList<int>{} << 2.0 << 1;
    }
    void choosesTheDrawingForTheRatio()
    {
        QFETCH(QList<int>, scales);
        QFETCH(double, ratio);
        QFETCH(int, from);
        const ScaledPicture picture = withScales(scales);
        QCOMPARE(picture.scaleFor(ratio), from);
        const QImage shown = picture.forRatio(ratio);
        // As many pixels as the screen has for the picture's 10 x 6 points,
        // and drawn at that size in points.
        QCOMPARE(shown.size(), QSize(qRound(10 * ratio), qRound(6 * ratio)));
        // A drawing used at its own scale keeps it; a resized one has the
        // screen's ratio.
        QCOMPARE(shown.devicePixelRatio(), qAbs(ratio - from) < 1e-6 ? qreal(from) : ratio);
        QCOMPARE(coloursOf(shown), QSet<QRgb>({kColourAt[from - 1]}));
    }

    void drawingAtItsOwnScaleIsUntouched_data()
    {
        QTest::addColumn<int>("scale");
        for (int scale = 1; scale <= ScaledPicture::kLargestScale; ++scale)
            QTest::addRow("%dx", scale) << scale;
    }
    void drawingAtItsOwnScaleIsUntouched()
    {
        QFETCH(int, scale);
        ScaledPicture picture(checkerboard({9, 7}));
        for (int s = 2; s <= ScaledPicture::kLargestScale; ++s)
            QVERIFY(picture.addScaled(s, checkerboard(QSize(9, 7) * s)));
        const QImage shown = picture.forRatio(scale);
        QCOMPARE(shown.devicePixelRatio(), qreal(scale));
        QImage pixels = shown.convertToFormat(QImage::Format_RGB32);
        pixels.setDevicePixelRatio(1);
        QCOMPARE(pixels, checkerboard(QSize(9, 7) * scale));
    }

    void enlargedSmoothlyNeverInBlocks_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::newRow("2") << 2.0;
        QTest::newRow("2.5") << 2.5;
        QTest::newRow("4") << 4.0;
    }
    void enlargedSmoothlyNeverInBlocks()
    {
        QFETCH(double, ratio);
        // Only the 1x drawing, as a teacher's own background has.
        const ScaledPicture picture(checkerboard({8, 8}));
        const QImage shown = picture.forRatio(ratio).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(qRound(8 * ratio), qRound(8 * ratio)));
        // Repeated pixels would give black and white only; smoothing gives
        // the shades between them.
        const QSet<QRgb> colours = coloursOf(shown);
        int between = 0;
        for (QRgb c : colours)
            between += qGray(c) > 20 && qGray(c) < 235 ? 1 : 0;
        QVERIFY2(between >= 3, qPrintable(QString::number(between)));
    }

    void loadFindsTheDrawingsBesideThePicture()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("song.png");
        QVERIFY(plain({10, 6}, kColourAt[0]).save(path));
        QVERIFY(plain({20, 12}, kColourAt[1]).save(dir.filePath("song@2x.png")));
        QVERIFY(plain({33, 33}, kColourAt[2]).save(dir.filePath("song@3x.png")));  // wrong size
        QVERIFY(plain({40, 24}, kColourAt[3]).save(dir.filePath("song@4x.png")));
        const ScaledPicture picture = ScaledPicture::load(path);
        QCOMPARE(picture.size(), QSize(10, 6));
        QVERIFY(picture.hasScale(2));
        QVERIFY(!picture.hasScale(3));
        QVERIFY(picture.hasScale(4));
        QCOMPARE(picture.scaleFor(2.25), 4);
        QVERIFY(ScaledPicture::load(dir.filePath("missing.png")).isNull());
    }

    // ---- the background's larger drawings ----

    void demoTilesAreOnePicture_data()
    {
        QTest::addColumn<int>("scale");
        for (int scale = 2; scale <= ScaledPicture::kLargestScale; ++scale)
            QTest::addRow("%dx", scale) << scale;
    }
    void demoTilesAreOnePicture()
    {
        QFETCH(int, scale);
        const QDir demo(QStringLiteral(ZV_DEMO_SOURCE_DIR));
        const QImage tile(demo.filePath("fon.bmp"));
        const QImage larger(ScaledPicture::fileAt(demo.filePath("fon.bmp"), scale));
        QVERIFY(!tile.isNull() && !larger.isNull());
        QVERIFY(showsSamePicture(larger, tile));
        // A plain tile in the demo's paper colour, as a teacher might put
        // in its place, is another picture.
        QVERIFY(!showsSamePicture(larger, plain(tile.size(), qRgb(243, 239, 250))));
        const BackgroundPicture read = readBackgroundPicture(demo.filePath("fon.bmp"));
        QCOMPARE(read.state, BackgroundPicture::State::Loaded);
        QVERIFY(read.image.hasScale(scale));
    }

    void backgroundTakesOnlyItsOwnDrawings_data()
    {
        QTest::addColumn<QByteArray>("what");  // what lies beside fon.bmp as fon@2x.bmp
        QTest::addColumn<bool>("taken");
        QTest::newRow("the same picture, finer") << QByteArray("finer") << true;
        QTest::newRow("another picture") << QByteArray("another") << false;
        QTest::newRow("the wrong size") << QByteArray("size") << false;
        QTest::newRow("not a picture") << QByteArray("garbage") << false;
    }
    void backgroundTakesOnlyItsOwnDrawings()
    {
        QFETCH(QByteArray, what);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("fon.bmp");
        const QString larger = dir.filePath("fon@2x.bmp");
        QVERIFY(save(halves(1, 0), path));
        if (what == "finer") {
            QVERIFY(save(halves(2, qRgb(255, 0, 0)), larger));
        } else if (what == "another") {
            QImage other = halves(2, qRgb(255, 0, 0)).mirrored(true, false);
            QVERIFY(save(other, larger));
        } else if (what == "size") {
            QVERIFY(save(halves(2, qRgb(255, 0, 0)).copy(0, 0, 30, 32), larger));
        } else {
            QFile f(larger);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("BM this is no picture");
        }
        const BackgroundPicture read = readBackgroundPicture(path);
        // A larger drawing never makes the picture itself fail.
        QCOMPARE(read.state, BackgroundPicture::State::Loaded);
        QVERIFY(read.error.isEmpty());
        QCOMPARE(read.image.size(), QSize(16, 16));
        QCOMPARE(read.image.hasScale(2), taken);
        QCOMPARE(read.image.forRatio(2).convertToFormat(QImage::Format_RGB32).pixel(0, 0) == qRgb(255, 0, 0), taken);
    }

    void backgroundReadsOnlyTheDrawingsItsScreenNeeds_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("largestRead");
        QTest::newRow("1") << 1.0 << 1;
        QTest::newRow("1.25") << 1.25 << 2;
        QTest::newRow("2") << 2.0 << 2;
        QTest::newRow("2.25") << 2.25 << 3;
        QTest::newRow("3") << 3.0 << 3;
        QTest::newRow("4") << 4.0 << 4;
        QTest::newRow("5") << 5.0 << 4;
    }
    void backgroundReadsOnlyTheDrawingsItsScreenNeeds()
    {
        QFETCH(qreal, ratio);
        QFETCH(int, largestRead);
        const QDir demo(QStringLiteral(ZV_DEMO_SOURCE_DIR));
        const BackgroundPicture all = readBackgroundPicture(demo.filePath("fon.bmp"));
        const BackgroundPicture some = readBackgroundPicture(demo.filePath("fon.bmp"), ratio);
        QCOMPARE(some.state, BackgroundPicture::State::Loaded);
        QCOMPARE(all.scalesRead, ScaledPicture::kLargestScale);
        QCOMPARE(some.scalesRead, largestRead);
        for (int scale = 2; scale <= ScaledPicture::kLargestScale; ++scale)
            QCOMPARE(some.image.hasScale(scale), scale <= largestRead);
        // The screen sees the very same tile.
        QCOMPARE(some.image.forRatio(ratio), all.image.forRatio(ratio));
    }

    void backgroundLooksPastAMissingDrawing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("fon.bmp");
        QVERIFY(save(halves(1, 0), path));
        QVERIFY(save(halves(3, qRgb(255, 0, 0)), ScaledPicture::fileAt(path, 3)));
        QVERIFY(save(halves(4, qRgb(255, 0, 0)), ScaledPicture::fileAt(path, 4)));
        // No 2x drawing: a screen at 1.5 is drawn from the 3x one.
        const BackgroundPicture read = readBackgroundPicture(path, 1.5);
        QCOMPARE(read.scalesRead, 3);
        QVERIFY(read.image.hasScale(3));
        QVERIFY(!read.image.hasScale(4));
        QCOMPARE(read.image.scaleFor(1.5), 3);
    }

    // A real BMP is read as its name says. A PNG or JPEG picture renamed
    // fon.bmp, which the BMP reader refuses, is read as what its first bytes
    // say, held to the same size limit; a file that is no picture at all,
    // or a PNG whose data is broken, keeps the reader's reason.
    void backgroundIsReadAsWhatItIs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");  // {} for the path; empty when the picture shows
        const QImage picture = halves(1, 0);
        const QImage tooLarge(4000, 2400, QImage::Format_Grayscale8);
        const QString unreadable = QStringLiteral("The picture {} cannot be read: Unable to read image data");
        QTest::newRow("BMP") << encoded(picture, "BMP") << QString();
        QTest::newRow("PNG renamed") << encoded(picture, "PNG") << QString();
        QTest::newRow("JPEG renamed") << encoded(picture, "JPEG") << QString();
        QTest::newRow("no picture at all") << QByteArray("not a picture at all\n") << unreadable;
        QTest::newRow("PNG signature, then nothing") << QByteArray("\x89PNG\r\n\x1a\n") << unreadable;
        QTest::newRow("PNG of 4000 x 2400 pixels")
            << encoded(tooLarge, "PNG") << QStringLiteral("The picture {} is too large: 4000 x 2400 pixels");
        QTest::newRow("JPEG of 4000 x 2400 pixels")
            << encoded(tooLarge, "JPEG") << QStringLiteral("The picture {} is too large: 4000 x 2400 pixels");
    }
    void backgroundIsReadAsWhatItIs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("fon.bmp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        const BackgroundPicture read = readBackgroundPicture(path, 1.0);
        if (!error.isEmpty()) {
            QCOMPARE(read.state, BackgroundPicture::State::Failed);
            QCOMPARE(read.error, QString(error).replace(QLatin1String("{}"), path));
            return;
        }
        QCOMPARE(read.state, BackgroundPicture::State::Loaded);
        QCOMPARE(read.image.size(), QSize(16, 16));
        // JPEG is lossy: the same picture within a few levels.
        QVERIFY(showsSamePicture(read.image.image(), halves(1, 0)));
        QVERIFY(!showsSamePicture(read.image.image(), halves(1, 0).mirrored(true, false)));
    }
};

QTEST_GUILESS_MAIN(ScaledPictureTest)
#include "scaledpicture_test.moc"
