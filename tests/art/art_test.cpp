#include "art/art.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTest>

#include <cmath>

namespace {

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kGrey = 0xff808080;
constexpr QRgb kSilver = 0xffc0c0c0;

QImage load(const QString& path)
{
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// The drawing of a picture at `scale`, beside it: ":/art/song@2x.png".
QString atScale(const char* path, int scale)
{
    QString name = QString::fromLatin1(path);
    return scale == 1 ? name : name.insert(name.lastIndexOf('.'), QStringLiteral("@%1x").arg(scale));
}

QString iconFile(int side)
{
    return side == 32 ? QString::fromLatin1(art::kIcon) : QStringLiteral(":/art/icon-%1.png").arg(side);
}

QList<int> allScales()
{
    QList<int> scales{1};
    for (int scale : art::kScales)
        scales << scale;
    return scales;
}

QSet<QRgb> coloursOf(const QImage& img)
{
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            colours.insert(img.pixel(x, y));
    return colours;
}

QRect inkBox(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == kBlack)
                box |= QRect(x, y, 1, 1);
    return box;
}

bool isBlue(QRgb c)
{
    return qBlue(c) >= 150 && qBlue(c) > qRed(c) + 80 && qBlue(c) > qGreen(c) + 60;
}

bool isYellow(QRgb c)
{
    return qRed(c) >= 200 && qGreen(c) >= 180 && qBlue(c) < 130;
}

}  // namespace

class ArtTest : public QObject {
    Q_OBJECT
private slots:
    void everyPictureIsCompiledIn()
    {
        // Only linking `art` happened here: no resource was initialised by hand.
        QStringList names = QDir(QStringLiteral(":/art")).entryList(QDir::Files);
        names.sort();
        QStringList expected{"icon.png"};
        for (int side : art::kIconSides)
            if (side != 32)
                expected << QStringLiteral("icon-%1.png").arg(side);
        QStringList pictures{"song", "stop", "instrument", "whitekey", "blackkey"};
        for (const char* family : art::kInstrumentFamilies)
            pictures << QString::fromLatin1(family).section('/', -1).chopped(4);
        for (const QString& picture : pictures) {
            expected << QStringLiteral("%1.png").arg(picture);
            for (int scale : art::kScales)
                expected << QStringLiteral("%1@%2x.png").arg(picture).arg(scale);
        }
        expected.sort();
        QCOMPARE(names, expected);
    }

    void sizeAndColours_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("twoColour");
        QTest::addColumn<bool>("onButton");
        struct Picture {
            const char* name;
            const char* path;
            QSize size;
            bool twoColour;
        };
        const Picture pictures[] = {
            {"song", art::kSong, {80, 80}, true},
            {"stop", art::kStop, {80, 80}, true},
            {"instrument", art::kInstrument, {56, 56}, true},
            {"white key", art::kWhiteKey, {33, 126}, false},
            {"black key", art::kBlackKey, {17, 81}, false},
        };
        for (const Picture& p : pictures)
            for (int scale : allScales())
                QTest::addRow("%s %dx", p.name, scale)
                    << atScale(p.path, scale) << p.size * scale << p.twoColour << true;
        for (const char* family : art::kInstrumentFamilies)
            for (int scale : allScales())
                QTest::addRow("%s %dx", family, scale) << atScale(family, scale) << QSize(56, 56) * scale << true << true;
        for (int side : art::kIconSides)
            QTest::addRow("icon %d", side) << iconFile(side) << QSize(side, side) << false << false;
    }
    void sizeAndColours()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(bool, twoColour);
        QFETCH(bool, onButton);
        const QImage img = load(path);
        QVERIFY2(!img.isNull(), qPrintable(path));
        QCOMPARE(img.size(), size);
        const QSet<QRgb> colours = coloursOf(img);
        if (twoColour)
            QCOMPARE(colours, QSet<QRgb>({kBlack, kWhite}));
        else if (size.width() <= 32 || onButton)
            QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
        // The program draws the bottom-left pixel's colour as transparent,
        // in every drawing of a picture.
        if (onButton)
            QCOMPARE(img.pixel(0, img.height() - 1), kWhite);
    }

    void drawingSitsInTheMiddle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("button");
        QTest::addColumn<int>("scale");
        for (int scale : allScales()) {
            QTest::addRow("song %dx", scale) << atScale(art::kSong, scale) << QSize(89, 81) << scale;
            QTest::addRow("stop %dx", scale) << atScale(art::kStop, scale) << QSize(89, 81) << scale;
            QTest::addRow("instrument %dx", scale) << atScale(art::kInstrument, scale) << QSize(49, 57) << scale;
            for (const char* family : art::kInstrumentFamilies)
                QTest::addRow("%s %dx", family, scale) << atScale(family, scale) << QSize(49, 57) << scale;
        }
    }
    void drawingSitsInTheMiddle()
    {
        QFETCH(QString, path);
        QFETCH(QSize, button);
        QFETCH(int, scale);
        const QImage img = load(path);
        const QRect ink = inkBox(img);
        QVERIFY(!ink.isEmpty());
        const int left = ink.left();
        const int right = img.width() - 1 - ink.right();
        const int top = ink.top();
        const int bottom = img.height() - 1 - ink.bottom();
        QVERIFY2(std::abs(left - right) <= 1, qPrintable(QStringLiteral("%1 / %2").arg(left).arg(right)));
        QVERIFY2(std::abs(top - bottom) <= 1, qPrintable(QStringLiteral("%1 / %2").arg(top).arg(bottom)));
        // A picture wider than its button is cut at both sides; the drawing
        // itself must stay clear of the button's raised edge, two points wide.
        QVERIFY(ink.width() <= (button.width() - 4) * scale);
        QVERIFY(ink.height() <= (button.height() - 4) * scale);
        // Bold enough to read from afar, yet a drawing and not a filled block.
        int black = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                black += img.pixel(x, y) == kBlack ? 1 : 0;
        const double share = double(black) / (img.width() * img.height());
        QVERIFY2(share > 0.12 && share < 0.45, qPrintable(QString::number(share)));
    }

    void keyEdges_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QRgb>("body");
        QTest::addColumn<QRgb>("shade");
        for (int scale : allScales()) {
            QTest::addRow("white key %dx", scale) << atScale(art::kWhiteKey, scale) << scale << kSilver << kGrey;
            QTest::addRow("black key %dx", scale) << atScale(art::kBlackKey, scale) << scale << kBlack << kSilver;
        }
    }
    void keyEdges()
    {
        QFETCH(QString, path);
        QFETCH(int, scale);
        QFETCH(QRgb, body);
        QFETCH(QRgb, shade);
        const QImage img = load(path);
        QVERIFY(!img.isNull());
        // The raised edge is one point wide: `scale` pixels.
        const int right = img.width() - scale;
        const int bottom = img.height() - scale;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const QRgb expected = (x < scale || y < scale) ? kWhite : (x >= right || y >= bottom) ? shade : body;
                if (img.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, not %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(img.pixel(x, y), 8, 16)
                                         .arg(expected, 8, 16)));
            }
        }
    }

    void largerDrawingsAreDrawnAnew_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("scale");
        for (const char* path : {art::kSong, art::kStop, art::kInstrument})
            for (int scale : art::kScales)
                QTest::addRow("%s %dx", path, scale) << QString::fromLatin1(path) << scale;
    }
    void largerDrawingsAreDrawnAnew()
    {
        QFETCH(QString, path);
        QFETCH(int, scale);
        const QImage small = load(path);
        const QImage large = load(atScale(qPrintable(path), scale));
        QCOMPARE(large.size(), small.size() * scale);
        // The same drawing: shrunk smoothly to 1x it differs from the 1x
        // picture only along the outline.
        const QImage shrunk = large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x)
                difference += std::abs(qGray(shrunk.pixel(x, y)) - qGray(small.pixel(x, y)));
        difference /= small.width() * small.height();
        QVERIFY2(difference < 6, qPrintable(QString::number(difference)));
        // Drawn anew, not the 1x pixels repeated: along the outline many of
        // the scale-by-scale blocks of one 1x pixel hold both colours.
        int outline = 0;
        int mixed = 0;
        for (int y = 0; y < small.height(); ++y) {
            for (int x = 0; x < small.width(); ++x) {
                const bool edge = (x + 1 < small.width() && small.pixel(x + 1, y) != small.pixel(x, y))
                                  || (y + 1 < small.height() && small.pixel(x, y + 1) != small.pixel(x, y));
                if (!edge)
                    continue;
                ++outline;
                const QSet<QRgb> block = coloursOf(large.copy(x * scale, y * scale, scale, scale));
                mixed += block.size() > 1 ? 1 : 0;
            }
        }
        QVERIFY2(mixed * 5 >= outline, qPrintable(QStringLiteral("%1 of %2").arg(mixed).arg(outline)));
    }

    void windowIconHasEverySize()
    {
        const QIcon icon = art::windowIcon();
        QList<QSize> sizes;
        for (int side : art::kIconSides)
            sizes << QSize(side, side);
        QCOMPARE(icon.availableSizes(), sizes);
        for (int side : art::kIconSides) {
            QImage drawn = icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(drawn, load(iconFile(side)));
        }
        // On a desktop scaled by 2 the 32-point window icon is the 64-pixel
        // drawing, not the 32-pixel one enlarged.
        QImage scaled = icon.pixmap(QSize(32, 32), 2.0).toImage().convertToFormat(QImage::Format_RGB32);
        scaled.setDevicePixelRatio(1);
        QCOMPARE(scaled, load(iconFile(64)));
        // The window's first icon stops at 64 pixels; the rest come later.
        QCOMPARE(art::windowIcon(64).availableSizes(), sizes.mid(0, 4));
        QCOMPARE(art::windowIcon(256, art::windowIcon(64)).availableSizes(), sizes);
    }

    void iconIsBlueOnYellowAboveKeys()
    {
        const QImage img = load(art::kIcon);
        QVERIFY(!img.isNull());
        const int half = img.height() / 2;
        int yellow = 0;
        int blue = 0;
        for (int y = 0; y < half; ++y) {
            for (int x = 0; x < img.width(); ++x) {
                yellow += isYellow(img.pixel(x, y)) ? 1 : 0;
                blue += isBlue(img.pixel(x, y)) ? 1 : 0;
            }
        }
        // Yellow paper with a fair amount of blue ink on the upper half.
        QVERIFY2(yellow > img.width() * half / 3, qPrintable(QString::number(yellow)));
        QVERIFY2(blue >= 40, qPrintable(QString::number(blue)));
        // The bottom rows are the keys: white and black, nothing yellow or blue.
        QSet<QRgb> keys;
        for (int y = img.height() - 3; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                keys.insert(img.pixel(x, y));
        QVERIFY(keys.contains(kWhite));
        QVERIFY(coloursOf(img.copy(0, img.height() - 8, img.width(), 4)).contains(kBlack));
        for (QRgb c : keys)
            QVERIFY(!isYellow(c) && !isBlue(c));
    }
};

QTEST_MAIN(ArtTest)
#include "art_test.moc"
