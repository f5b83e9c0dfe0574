#include "art/art.h"

#include <QDir>
#include <QImage>
#include <QSet>
#include <QtTest>

namespace {

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kGrey = 0xff808080;
constexpr QRgb kSilver = 0xffc0c0c0;

QImage load(const char* path)
{
    return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_RGB32);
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
        QCOMPARE(names, QStringList({"blackkey.png", "icon.png", "instrument.png", "song.png", "stop.png",
                                     "whitekey.png"}));
    }

    void sizeAndColours_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("twoColour");
        QTest::addColumn<bool>("onButton");
        QTest::newRow("song") << art::kSong << QSize(80, 80) << true << true;
        QTest::newRow("stop") << art::kStop << QSize(80, 80) << true << true;
        QTest::newRow("instrument") << art::kInstrument << QSize(56, 56) << true << true;
        QTest::newRow("white key") << art::kWhiteKey << QSize(33, 126) << false << true;
        QTest::newRow("black key") << art::kBlackKey << QSize(17, 81) << false << true;
        QTest::newRow("icon") << art::kIcon << QSize(32, 32) << false << false;
    }
    void sizeAndColours()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QFETCH(bool, twoColour);
        QFETCH(bool, onButton);
        const QImage img = load(qPrintable(path));
        QVERIFY2(!img.isNull(), qPrintable(path));
        QCOMPARE(img.size(), size);
        const QSet<QRgb> colours = coloursOf(img);
        if (twoColour)
            QCOMPARE(colours, QSet<QRgb>({kBlack, kWhite}));
        else
            QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
        // The program draws the bottom-left pixel's colour as transparent.
        if (onButton)
            QCOMPARE(img.pixel(0, img.height() - 1), kWhite);
    }

    void drawingSitsInTheMiddle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("button");
        QTest::newRow("song") << art::kSong << QSize(89, 81);
        QTest::newRow("stop") << art::kStop << QSize(89, 81);
        QTest::newRow("instrument") << art::kInstrument << QSize(49, 57);
    }
    void drawingSitsInTheMiddle()
    {
        QFETCH(QString, path);
        QFETCH(QSize, button);
        const QImage img = load(qPrintable(path));
        const QRect ink = inkBox(img);
        QVERIFY(!ink.isEmpty());
        const int left = ink.left();
        const int right = img.width() - 1 - ink.right();
        const int top = ink.top();
        const int bottom = img.height() - 1 - ink.bottom();
        QVERIFY2(std::abs(left - right) <= 1, qPrintable(QStringLiteral("%1 / %2").arg(left).arg(right)));
        QVERIFY2(std::abs(top - bottom) <= 1, qPrintable(QStringLiteral("%1 / %2").arg(top).arg(bottom)));
        // A picture wider than its button is cut at both sides; the drawing
        // itself must stay clear of the button's two-pixel raised edge.
        QVERIFY(ink.width() <= button.width() - 4);
        QVERIFY(ink.height() <= button.height() - 4);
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
        QTest::addColumn<QRgb>("body");
        QTest::addColumn<QRgb>("shade");
        QTest::newRow("white key") << art::kWhiteKey << kSilver << kGrey;
        QTest::newRow("black key") << art::kBlackKey << kBlack << kSilver;
    }
    void keyEdges()
    {
        QFETCH(QString, path);
        QFETCH(QRgb, body);
        QFETCH(QRgb, shade);
        const QImage img = load(qPrintable(path));
        QVERIFY(!img.isNull());
        const int right = img.width() - 1;
        const int bottom = img.height() - 1;
        for (int y = 0; y <= bottom; ++y) {
            for (int x = 0; x <= right; ++x) {
                const QRgb expected = (x == 0 || y == 0) ? kWhite : (x == right || y == bottom) ? shade : body;
                if (img.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, not %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(img.pixel(x, y), 8, 16)
                                         .arg(expected, 8, 16)));
            }
        }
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

QTEST_APPLESS_MAIN(ArtTest)
#include "art_test.moc"
