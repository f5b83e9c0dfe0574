// The desktop's icons as artgen writes them for the package: each size is
// the window icon's drawing made at that size, and the SVG is the same
// drawing.
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace {

const QString kIconDir = QStringLiteral(ZV_ICON_DIR);
const QRgb kPaper = qRgb(255, 226, 72);
const QRgb kInk = qRgb(24, 64, 200);

bool isYellow(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) > 180 && qBlue(c) < 120;
}

bool isBlue(QRgb c)
{
    return qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 120;
}

bool isKeyColour(QRgb c)
{
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c);
}

QImage icon(int side)
{
    return QImage(QStringLiteral("%1/icon-%2.png").arg(kIconDir).arg(side)).convertToFormat(QImage::Format_RGB32);
}

// The first row of the key strip: the first row, from the bottom up, above
// which no row is all grey tones.
int keysTop(const QImage& img)
{
    int y = img.height();
    while (y > 0) {
        bool keys = true;
        for (int x = 0; x < img.width() && keys; ++x)
            keys = isKeyColour(img.pixel(x, y - 1));
        if (!keys)
            break;
        --y;
    }
    return y;
}

// Bounding box of the ink (the clef and the notes) in a picture.
QRectF inkBox(const QImage& img)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == kInk)
                box |= QRect(x, y, 1, 1);
    return QRectF(box);
}

}  // namespace

class IconsTest : public QObject {
    Q_OBJECT

private slots:
    void eachSize_data()
    {
        QTest::addColumn<int>("side");
        for (int side : {16, 32, 48, 64, 128, 256})
            QTest::addRow("%d px", side) << side;
    }

    void eachSize()
    {
        QFETCH(int, side);
        const QImage img = icon(side);
        QVERIFY2(!img.isNull(), qPrintable(kIconDir));
        QCOMPARE(img.size(), QSize(side, side));

        // Yellow paper with blue ink over the upper half, about as much of
        // each as on the window icon.
        int yellow = 0;
        int blue = 0;
        const int half = side / 2;
        for (int y = 0; y < half; ++y) {
            for (int x = 0; x < side; ++x) {
                yellow += isYellow(img.pixel(x, y)) ? 1 : 0;
                blue += isBlue(img.pixel(x, y)) ? 1 : 0;
            }
        }
        QVERIFY2(yellow > side * half / 3, qPrintable(QString::number(yellow)));
        QVERIFY2(blue > side * half / 20, qPrintable(QString::number(blue)));

        // The key strip takes the bottom quarter: white and black keys, grey
        // gaps, nothing yellow or blue.
        const int top = keysTop(img);
        QVERIFY2(std::abs(top - side * 3 / 4) <= std::max(1, side / 32), qPrintable(QString::number(top)));
        QSet<QRgb> keys;
        for (int y = top; y < side; ++y)
            for (int x = 0; x < side; ++x)
                keys.insert(img.pixel(x, y));
        QVERIFY(keys.contains(qRgb(255, 255, 255)));
        QVERIFY(keys.contains(qRgb(0, 0, 0)));

        if (side <= 32) {
            QSet<QRgb> colours;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    colours.insert(img.pixel(x, y));
            QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size())));
        }
    }

    // Drawn at its size, not scaled up from a smaller one: the five staff
    // lines right of the notes are crisp, of one even thickness for the
    // size, and an enlarged picture would have them uneven or blurred.
    // (At 16 pixels lines 1.5 pixels apart cannot all stay apart.)
    void staffLinesAreCrisp_data()
    {
        QTest::addColumn<int>("side");
        for (int side : {32, 48, 64, 128, 256})
            QTest::addRow("%d px", side) << side;
    }

    void staffLinesAreCrisp()
    {
        QFETCH(int, side);
        const QImage img = icon(side);
        QVERIFY(!img.isNull());
        const int x = static_cast<int>(29.5 * side / 32);
        const int thickness = std::max(1, static_cast<int>(std::lround(side / 32.0)));
        QList<int> runs;
        QSet<QRgb> lineColours;
        int run = 0;
        for (int y = 0; y < keysTop(img); ++y) {
            const QRgb c = img.pixel(x, y);
            if (c != kPaper) {
                ++run;
                lineColours.insert(c);
            } else if (run > 0) {
                runs.append(run);
                run = 0;
            }
        }
        if (run > 0)
            runs.append(run);
        QCOMPARE(runs, QList<int>(5, thickness));
        QCOMPARE(lineColours.size(), 1);
    }

    // A picture doubled in size is made of 2 x 2 blocks of one colour; one
    // drawn at its size has edges that split such blocks all along its
    // outlines.
    void notADoubledSmallerOne_data()
    {
        staffLinesAreCrisp_data();
    }
    void notADoubledSmallerOne()
    {
        QFETCH(int, side);
        const QImage img = icon(side);
        QVERIFY(!img.isNull());
        int split = 0;
        for (int y = 0; y + 1 < side; y += 2)
            for (int x = 0; x + 1 < side; x += 2)
                if (QSet<QRgb>{img.pixel(x, y), img.pixel(x + 1, y), img.pixel(x, y + 1), img.pixel(x + 1, y + 1)}.size() > 1)
                    ++split;
        QVERIFY2(split >= side, qPrintable(QString::number(split)));
    }

    void thirtyTwoPixelsIsTheWindowIcon()
    {
        const QImage generated = icon(32);
        const QImage window = QImage(QStringLiteral(ZV_ART_DIR "/icon.png")).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!window.isNull());
        QCOMPARE(generated, window);
    }

    void svgIsTheSameDrawing()
    {
        QFile file(kIconDir + QStringLiteral("/icon.svg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        double side = 0;
        QSet<QString> fills;
        double left = 1e9;
        double top = 1e9;
        double right = -1e9;
        double bottom = -1e9;
        static const QRegularExpression number(QStringLiteral("-?[0-9]+(?:\\.[0-9]+)?"));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto attrs = xml.attributes();
            if (xml.name() == QLatin1String("svg")) {
                QCOMPARE(xml.namespaceUri().toString(), QStringLiteral("http://www.w3.org/2000/svg"));
                const QStringList box = attrs.value(QLatin1String("viewBox")).toString().split(' ');
                QCOMPARE(box.size(), 4);
                QCOMPARE(box[2], box[3]);
                side = box[2].toDouble();
                continue;
            }
            const QString fill = attrs.value(QLatin1String("fill")).toString();
            fills.insert(fill);
            if (xml.name() == QLatin1String("path") && fill == QLatin1String("#1840c8")) {
                QList<double> values;
                for (auto it = number.globalMatch(attrs.value(QLatin1String("d"))); it.hasNext();)
                    values.append(it.next().captured().toDouble());
                QVERIFY(values.size() > 100 && values.size() % 2 == 0);
                for (qsizetype i = 0; i < values.size(); i += 2) {
                    left = std::min(left, values[i]);
                    right = std::max(right, values[i]);
                    top = std::min(top, values[i + 1]);
                    bottom = std::max(bottom, values[i + 1]);
                }
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(side > 0);
        for (const char* colour : {"#ffe248", "#1840c8", "#ffffff", "#000000", "#808080"})
            QVERIFY2(fills.contains(QLatin1String(colour)), colour);

        // The clef and the notes sit where the largest picture has its ink.
        const QImage big = icon(256);
        const QRectF pixels = inkBox(big);
        const double scale = side / big.width();
        const QRectF expected(pixels.topLeft() * scale, pixels.size() * scale);
        const double tolerance = side / 40;
        const QString report = QStringLiteral("outline %1..%2 x %3..%4, picture %5..%6 x %7..%8")
                                   .arg(left).arg(right).arg(top).arg(bottom)
                                   .arg(expected.left()).arg(expected.right())
                                   .arg(expected.top()).arg(expected.bottom());
        QVERIFY2(std::abs(left - expected.left()) < tolerance && std::abs(right - expected.right()) < tolerance &&
                     std::abs(top - expected.top()) < tolerance && std::abs(bottom - expected.bottom()) < tolerance,
                 qPrintable(report));
    }
};

QTEST_APPLESS_MAIN(IconsTest)
#include "icons_test.moc"
