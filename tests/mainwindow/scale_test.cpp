// The window on a scaled screen. CTest runs this test once for each of the
// scale factors 1, 1.25, 1.5, 2, 2.25, 3 and 4 (QT_SCALE_FACTOR): every
// control keeps its place in points, and every picture is drawn with the
// screen's pixels from the drawing made for that scale, never as enlarged
// 1x pixels. At 1 the pixels are those of the 1x pictures, as they always were.
#include "art/art.h"
#include "mainwindow/formlayout.h"
#include "mainwindow/scaledpicture.h"
#include "mainwindow/speedbutton.h"
#include "tests/mainwindow/formfixture.h"

#include <QLabel>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

qreal scaleFactor()
{
    bool ok = false;
    const qreal factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok ? factor : 1;
}

bool isWhole(qreal ratio)
{
    return std::abs(ratio - std::round(ratio)) < 1e-4;
}

// The drawing the art set has for a ratio: the smallest of 1x to 4x at or
// above it.
int drawingScale(qreal ratio)
{
    return std::clamp(static_cast<int>(std::ceil(ratio - 1e-4)), 1, 4);
}

QString atScale(const QString& path, int scale)
{
    QString name = path;
    return scale == 1 ? name : name.insert(name.lastIndexOf('.'), QStringLiteral("@%1x").arg(scale));
}

QImage withTransparentCorner(const QImage& picture)
{
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb corner = img.pixel(0, img.height() - 1);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == corner)
                img.setPixel(x, y, qRgba(0, 0, 0, 0));
    return img;
}

// A grab's pixels, without its ratio, to compare pixel for pixel.
QImage pixelsOf(const QPixmap& grab)
{
    QImage img = grab.toImage().convertToFormat(QImage::Format_RGB32);
    img.setDevicePixelRatio(1);
    return img;
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
}

// `picture` (with its ratio set) painted on `bare`, the button drawn without
// its picture, where the button puts it: what a painter on this screen makes.
QImage paintedOn(const QPixmap& bare, const QImage& picture, QPoint at, QRect clip)
{
    QPixmap canvas = bare;
    {
        QPainter p(&canvas);
        p.setClipRect(clip);
        p.drawPixmap(at, QPixmap::fromImage(picture));
    }
    return pixelsOf(canvas);
}

// Two colour halves drawn at `scale` pixels per point, the larger drawings
// marked in their top-left pixel so the test can tell them apart.
QImage halves(int scale, bool mirrored = false)
{
    QImage img(16 * scale, 16 * scale, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, (x < img.width() / 2) != mirrored ? qRgb(220, 230, 240) : qRgb(240, 215, 200));
    if (scale > 1)
        img.setPixel(0, 0, qRgb(40 * scale, 0, 0));
    return img;
}

// Every pixel of `shot` against the tile repeated from its top-left corner.
int offTheTile(const QImage& shot, const QImage& tile)
{
    int off = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            off += shot.pixel(x, y) != tile.pixel(x % tile.width(), y % tile.height()) ? 1 : 0;
    return off;
}

}  // namespace

class ScaleTest : public QObject {
    Q_OBJECT
private slots:
    void screenHasTheScaleFactor()
    {
        // Without this every other check would quietly run at 1.
        FormFixture f;
        TForm1& form = f.create();
        QVERIFY2(std::abs(form.devicePixelRatioF() - scaleFactor()) < 1e-4,
                 qPrintable(QString::number(form.devicePixelRatioF())));
    }

    void controlsKeepTheirPlaceInPoints()
    {
        FormFixture f;
        TForm1& form = f.create();
        // Placed for a 1024 x 768 screen, in points, as on an unscaled one.
        QCOMPARE(form.control("Panel4")->pos(), QPoint(162, 212));
        QCOMPARE(form.control("Button1")->pos(), QPoint(1006, 2));
        QCOMPARE(form.control("Label1")->pos(), QPoint(900, 2));
        for (const formlayout::Control& c : formlayout::controls()) {
            if (QByteArray(c.parent) == "Form1")
                continue;  // the window's own children are placed for the screen
            QWidget* w = form.control(QString::fromUtf8(c.name));
            QVERIFY2(w, c.name);
            QCOMPARE(w->geometry(), QRect(c.left, c.top, c.width, c.height));
        }
        const qreal ratio = form.devicePixelRatioF();
        for (const char* name : {"SpeedButton1", "SpeedButton44", "SpeedButton8", "SpeedButton29"}) {
            QWidget* w = form.control(name);
            QCOMPARE(w->grab().size(), w->size() * ratio);
        }
    }

    void picturesAreDrawnFromTheirDrawingForTheScale_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("curved");  // whether its 1x pixels enlarged would show as steps
        QTest::newRow("song button") << "SpeedButton1" << art::kSong << true;
        QTest::newRow("stop button, down") << "SpeedButton7" << art::kStop << true;
        QTest::newRow("instrument button, down") << "SpeedButton44" << art::kInstrument << true;
        QTest::newRow("instrument button") << "SpeedButton45" << art::kInstrument << true;
        QTest::newRow("white key") << "SpeedButton8" << art::kWhiteKey << false;
        QTest::newRow("last white key, drawn from the left") << "SpeedButton28" << art::kWhiteKey << false;
        QTest::newRow("black key") << "SpeedButton29" << art::kBlackKey << false;
    }
    void picturesAreDrawnFromTheirDrawingForTheScale()
    {
        QFETCH(QString, name);
        QFETCH(QString, picture);
        QFETCH(bool, curved);
        FormFixture f;
        TForm1& form = f.create();
        auto* button = form.control<SpeedButton>(name);
        QVERIFY(button);
        const qreal ratio = button->devicePixelRatioF();
        const QImage shot = pixelsOf(button->grab());

        // The same button without a picture: face, checker and raised edge.
        SpeedButton bare;
        bare.resize(button->size());
        bare.setGroupIndex(button->groupIndex());
        bare.setDown(button->isDown());
        const QPixmap under = bare.grab();

        const QSize points = QImage(picture).size();
        const int shift = button->isDown() ? 1 : 0;
        const QPoint at(button->margin() >= 0 ? button->margin() : (button->width() - points.width()) / 2,
                        (button->height() - points.height()) / 2);
        const QRect clip = button->rect().adjusted(1, 1, -1, -1);
        const int scale = drawingScale(ratio);
        const QImage drawing = withTransparentCorner(QImage(atScale(picture, scale)));
        QCOMPARE(drawing.size(), points * scale);

        if (isWhole(ratio)) {
            // Pixel for pixel: every opaque pixel of the drawing for this
            // scale, every transparent one showing the button beneath.
            QImage expected = pixelsOf(under);
            for (int y = 0; y < drawing.height(); ++y) {
                for (int x = 0; x < drawing.width(); ++x) {
                    const QPoint device = (at + QPoint(shift, shift)) * scale + QPoint(x, y);
                    const bool inside = device.x() >= clip.left() * scale && device.x() < (clip.right() + 1) * scale
                                        && device.y() >= clip.top() * scale
                                        && device.y() < (clip.bottom() + 1) * scale;
                    if (inside && qAlpha(drawing.pixel(x, y)) == 255)
                        expected.setPixel(device, drawing.pixel(x, y));
                }
            }
            QCOMPARE(differingPixels(shot, expected), 0);
        } else {
            // Between whole scales: the next larger drawing, smoothly shrunk
            // to the screen's pixels.
            QImage shrunk = drawing.scaled(points * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            shrunk.setDevicePixelRatio(ratio);
            const QImage expected = paintedOn(under, shrunk, at + QPoint(shift, shift), clip);
            QCOMPARE(differingPixels(shot, expected), 0);
        }
        if (curved && ratio > 1.1) {
            // The 1x picture enlarged by the painter would look different:
            // the check above tells the two apart.
            QImage small = withTransparentCorner(QImage(picture));
            const QImage blocky = paintedOn(under, small, at + QPoint(shift, shift), clip);
            QVERIFY2(differingPixels(shot, blocky) > 40, qPrintable(QString::number(differingPixels(shot, blocky))));
        }
    }

    void eachDrawingHasItsOwnTransparentColour()
    {
        // A black square on a background of another colour in each drawing;
        // whichever drawing is used, its background must not show.
        const QRgb backgrounds[] = {qRgb(255, 0, 255), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
        const auto drawing = [&](int scale) {
            QImage img(12 * scale, 12 * scale, QImage::Format_RGB32);
            img.fill(backgrounds[scale - 1]);
            for (int y = 4 * scale; y < 8 * scale; ++y)
                for (int x = 4 * scale; x < 8 * scale; ++x)
                    img.setPixel(x, y, qRgb(0, 0, 0));
            return img;
        };
        ScaledPicture picture(drawing(1));
        for (int scale = 2; scale <= ScaledPicture::kLargestScale; ++scale)
            QVERIFY(picture.addScaled(scale, drawing(scale)));
        SpeedButton button;
        button.resize(20, 20);
        button.setPicture(picture);
        const QImage shot = pixelsOf(button.grab());
        int ink = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c(shot.pixel(x, y));
                // The button's own colours are greys; any of the backgrounds
                // would be a strong hue.
                QVERIFY2(c.hsvSaturation() < 40, qPrintable(QStringLiteral("%1,%2 is %3").arg(x).arg(y).arg(c.name())));
                ink += c == Qt::black ? 1 : 0;
            }
        }
        // The square, 4 x 4 points, in the middle.
        const QImage middle = shot.copy(QRect(QPoint(9, 9) * button.devicePixelRatioF(), QSize(2, 2)));
        QCOMPARE(QColor(middle.pixel(0, 0)), QColor(Qt::black));
        QVERIFY2(ink >= 9 * button.devicePixelRatioF() * button.devicePixelRatioF(), qPrintable(QString::number(ink)));
    }

    // ---- the background ----

    void backgroundUsesItsLargerDrawings()
    {
        FormFixture f;
        QVERIFY(halves(1).save(f.path("fon.bmp"), "BMP"));
        for (int scale = 2; scale <= 4; ++scale)
            QVERIFY(halves(scale).save(f.path(QStringLiteral("fon@%1x.bmp").arg(scale)), "BMP"));
        TForm1& form = f.create();
        QVERIFY(f.dialogs.errors.isEmpty());
        const qreal ratio = form.devicePixelRatioF();
        const int scale = drawingScale(ratio);
        QImage tile = halves(scale);
        if (!isWhole(ratio))
            tile = tile.scaled(QSize(16, 16) * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The top-left corner of the window is background only.
        const QImage shot = pixelsOf(form.grab(QRect(0, 0, 150, 150)));
        QCOMPARE(shot.size(), QSize(150, 150) * ratio);
        QCOMPARE(offTheTile(shot, tile), 0);
        // The corner sample shows the whole 16-point tile, in the same pixels.
        const QPixmap sample = form.control<QLabel>("Image1")->pixmap();
        QCOMPARE(sample.deviceIndependentSize(), QSizeF(16, 16));
        QCOMPARE(pixelsOf(sample), tile);
    }

    void backgroundPassesOverAnotherPicturesDrawings()
    {
        // The demo's larger tiles left beside a background the teacher has
        // replaced: the teacher's picture shows, smoothly enlarged.
        FormFixture f;
        QVERIFY(halves(1).save(f.path("fon.bmp"), "BMP"));
        for (int scale = 2; scale <= 4; ++scale)
            QVERIFY(halves(scale, true).save(f.path(QStringLiteral("fon@%1x.bmp").arg(scale)), "BMP"));
        TForm1& form = f.create();
        const qreal ratio = form.devicePixelRatioF();
        QImage tile = halves(1);
        if (!isWhole(ratio) || ratio > 1)
            tile = tile.scaled(QSize(16, 16) * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage shot = pixelsOf(form.grab(QRect(0, 0, 150, 150)));
        QCOMPARE(offTheTile(shot, tile), 0);
        QCOMPARE(QColor(shot.pixel(2, 2)), QColor(220, 230, 240));  // the teacher's left half
    }
};

QTEST_MAIN(ScaleTest)
#include "scale_test.moc"
