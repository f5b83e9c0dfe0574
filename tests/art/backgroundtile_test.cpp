#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// The tile as the demo set has it, drawn at 1x and again at larger scales
// for scaled screens ("fon@2x.bmp").
constexpr int kScales[] = {1, 2, 3, 4};

QString tilePath(int scale)
{
    QString path = QStringLiteral(ZV_FON_BMP);
    return scale == 1 ? path : path.insert(path.lastIndexOf('.'), QStringLiteral("@%1x").arg(scale));
}

void addScaleRows()
{
    QTest::addColumn<int>("scale");
    for (int scale : kScales)
        QTest::addRow("%dx", scale) << scale;
}

QRgb commonest(const QImage& img)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ++counts[img.pixel(x, y)];
    return std::max_element(counts.cbegin(), counts.cend()).key();
}

// How far a pixel is from the paper colour, summed over the channels.
int ink(const QImage& img, int x, int y, QRgb paper)
{
    const QRgb c = img.pixel(x, std::clamp(y, 0, img.height() - 1));
    return std::abs(qRed(c) - qRed(paper)) + std::abs(qGreen(c) - qGreen(paper)) + std::abs(qBlue(c) - qBlue(paper));
}

// Rows where a clear mark reaches one side edge and nothing of it goes on at
// the other side, where the tile's next copy begins: a cut-off shape. A
// slanted outline may go on up to `reach` rows higher or lower: two points.
int cutMarks(const QImage& img, int reach = 2)
{
    constexpr int clear = 30;
    constexpr int nothing = 8;
    const QRgb paper = commonest(img);
    const int last = img.width() - 1;
    int cuts = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (const auto& [here, there] : {std::pair{last, 0}, std::pair{0, last}}) {
            int across = 0;
            for (int dy = -reach; dy <= reach; ++dy)
                across = std::max(across, ink(img, there, y + dy, paper));
            if (ink(img, here, y, paper) >= clear && across < nothing)
                ++cuts;
        }
    }
    return cuts;
}

QImage transposed(const QImage& img)
{
    QImage t(img.height(), img.width(), QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            t.setPixel(y, x, img.pixel(x, y));
    return t;
}

// A pale tile with one star reaching over its right edge, drawn either with
// its wrapped-round part or without it.
QImage starOverEdge(bool wrapped)
{
    QImage img(48, 48, QImage::Format_RGB32);
    img.fill(qRgb(243, 239, 250));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 226, 190));
    for (int dx : {0, -48}) {
        if (dx != 0 && !wrapped)
            continue;
        p.drawEllipse(QPointF(46 + dx, 20), 6, 6);
    }
    return img;
}

}  // namespace

class BackgroundTileTest : public QObject {
    Q_OBJECT
private slots:
    void isAnUncompressedTrueColourBitmap_data() { addScaleRows(); }
    void isAnUncompressedTrueColourBitmap()
    {
        QFETCH(int, scale);
        QFile file(tilePath(scale));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(54);
        QCOMPARE(head.size(), 54);
        QCOMPARE(head.left(2), QByteArray("BM"));
        QCOMPARE(qFromLittleEndian<qint32>(head.constData() + 18), qint32(96 * scale));
        QCOMPARE(qFromLittleEndian<qint32>(head.constData() + 22), qint32(96 * scale));
        QCOMPARE(qFromLittleEndian<quint16>(head.constData() + 28), quint16(24));
        QCOMPARE(qFromLittleEndian<quint32>(head.constData() + 30), quint32(0));
    }

    void isLightAndCalm_data() { addScaleRows(); }
    void isLightAndCalm()
    {
        QFETCH(int, scale);
        const QImage img = QImage(tilePath(scale)).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!img.isNull());
        // The window's corner shows its top-left 25 x 25 points.
        QVERIFY(img.width() >= 25 * scale && img.height() >= 25 * scale);
        int darkest = 255;
        int lightest = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                const int g = qGray(img.pixel(x, y));
                darkest = std::min(darkest, g);
                lightest = std::max(lightest, g);
            }
        }
        // Pale, and low in contrast so grey panels and black text stand out.
        QVERIFY2(darkest >= 190, qPrintable(QString::number(darkest)));
        QVERIFY2(lightest - darkest <= 60, qPrintable(QString::number(lightest - darkest)));
    }

    void seamCheckSeesACutShape()
    {
        QCOMPARE(cutMarks(starOverEdge(true)), 0);
        QVERIFY(cutMarks(starOverEdge(false)) >= 5);
    }

    void tilesWithoutSeams_data()
    {
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("acrossRows");
        for (int scale : kScales) {
            QTest::addRow("%dx left to right", scale) << scale << false;
            QTest::addRow("%dx top to bottom", scale) << scale << true;
        }
    }
    void tilesWithoutSeams()
    {
        QFETCH(int, scale);
        QFETCH(bool, acrossRows);
        QImage img = QImage(tilePath(scale)).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!img.isNull());
        if (acrossRows)
            img = transposed(img);
        QCOMPARE(cutMarks(img, 2 * scale), 0);
    }
};

QTEST_GUILESS_MAIN(BackgroundTileTest)
#include "backgroundtile_test.moc"
