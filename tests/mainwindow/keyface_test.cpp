// What the keys and buttons show a child who cannot read: the notes' names
// and colours, lights that stand out in grey too, and the pictures of the
// instruments and songs.
#include "art/art.h"
#include "mainwindow/formlayout.h"
#include "mainwindow/keyface.h"
#include "mainwindow/speedbutton.h"
#include "tests/mainwindow/formfixture.h"
#include "tests/support/capturedlog.h"
#include "translations/translation.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <optional>
#include <sys/stat.h>

namespace {

using keyface::contrastRatio;

SpeedButton* key(TForm1& form, int tag)
{
    return form.controls().key(tag);
}

int noteOf(int tag)
{
    return tag + 40;
}

QColor at(const QImage& shot, QPointF point)
{
    return QColor(shot.pixel(int(point.x()), int(point.y())));
}

// The point each lit state is told by without its colour: the middle of the
// song's dot, and the middle of the frame's bottom bar, below every black key.
QPointF dotPoint(SpeedButton* k, bool black)
{
    return keyface::songDot(k->size(), black).center();
}
QPointF framePoint(SpeedButton* k, bool black)
{
    const QRectF frame = keyface::pressFrame(k->size(), black);
    return {frame.center().x(), frame.bottom() - keyface::pressFrameWidth(black) / 2};
}

QImage shotOf(SpeedButton* k, bool lit, bool pressMe)
{
    k->setLit(lit);
    k->setPressMe(pressMe);
    const QImage shot = k->grab().toImage();
    k->setLit(false);
    k->setPressMe(false);
    return shot;
}

QImage grey(const QImage& shot)
{
    return shot.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
}

bool sameImage(const QPixmap& a, const QPixmap& b)
{
    return a.toImage().convertToFormat(QImage::Format_ARGB32) == b.toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class KeyFaceTest : public QObject {
    Q_OBJECT

    std::optional<CapturedLog> captured;

private slots:
    void cleanup() { captured.reset(); }

    // ---- the figures ----

    void contrastFollowsWcag_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(0, 0, 0) << QColor(255, 255, 255) << 21.0;
        QTest::newRow("same colour") << QColor(192, 192, 192) << QColor(192, 192, 192) << 1.0;
        // The lights the keys had alone: a song's on a white key and the
        // lesson's green, each over the silver key at rest.
        QTest::newRow("warm light on silver") << QColor(239, 195, 73) << QColor(192, 192, 192) << 1.09;
        QTest::newRow("grey 128 on white") << QColor(128, 128, 128) << QColor(255, 255, 255) << 3.95;
    }
    void contrastFollowsWcag()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(contrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(contrastRatio(a, b))));
        QCOMPARE(contrastRatio(a, b), contrastRatio(b, a));
    }

    // ---- names ----

    void noteNames_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("names");
        QTest::addColumn<QStringList>("octave");  // C4 to B4, the black keys blank
        const int en = int(i18n::Language::English), ru = int(i18n::Language::Russian);
        const int letters = int(KeyNames::Letters), solfege = int(KeyNames::Solfege);
        QTest::newRow("English letters")
            << en << letters << QStringList{"C", "", "D", "", "E", "F", "", "G", "", "A", "", "B"};
        // Russian schools write B natural as H, as German ones do.
        QTest::newRow("Russian letters")
            << ru << letters << QStringList{"C", "", "D", "", "E", "F", "", "G", "", "A", "", "H"};
        QTest::newRow("English solfege")
            << en << solfege << QStringList{"Do", "", "Re", "", "Mi", "Fa", "", "Sol", "", "La", "", "Si"};
        QTest::newRow("Russian solfege")
            << ru << solfege << QStringList{"До", "", "Ре", "", "Ми", "Фа", "", "Соль", "", "Ля", "", "Си"};
        QTest::newRow("none") << ru << int(KeyNames::None) << QStringList(12, QString());
    }
    void noteNames()
    {
        QFETCH(int, language);
        QFETCH(int, names);
        QFETCH(QStringList, octave);
        i18n::Translation translation{i18n::Language(language)};
        translation.install();
        QStringList got;
        for (int note = 60; note < 72; ++note)
            got << keyface::noteName(note, KeyNames(names));
        QCOMPARE(got, octave);
        // Every octave alike, the keyboard's lowest and highest included.
        QCOMPARE(keyface::noteName(41, KeyNames(names)), octave[5]);
        QCOMPARE(keyface::noteName(76, KeyNames(names)), octave[4]);

        FormFixture f;
        f.look.keyNames = KeyNames(names);
        TForm1& form = f.create();
        for (int tag = 1; tag <= 36; ++tag)
            QCOMPARE(key(form, tag)->caption(), octave[(noteOf(tag) - 60 + 120) % 12]);
    }

    // The name is drawn in the key's name box, in ink that reads on the key,
    // and it fits the key's width.
    void namesAreDrawnReadably_data()
    {
        QTest::addColumn<bool>("colours");
        QTest::newRow("silver keys") << false;
        QTest::newRow("coloured keys") << true;
    }
    void namesAreDrawnReadably()
    {
        QFETCH(bool, colours);
        i18n::Translation translation{i18n::Language::Russian};
        translation.install();
        FormFixture plain;
        plain.look.keyColours = colours;
        FormFixture named;
        named.look.keyColours = colours;
        named.look.keyNames = KeyNames::Solfege;
        TForm1& without = plain.create();
        TForm1& with = named.create();
        for (int tag = 1; tag <= 36; ++tag) {
            if (formlayout::isBlackKey(tag))
                continue;
            const QImage a = key(without, tag)->grab().toImage();
            const QImage b = key(with, tag)->grab().toImage();
            const QRect box = keyface::nameBox(key(with, tag)->size()).toRect();
            int inked = 0, outside = 0, left = a.width(), right = 0;
            const QColor ink = key(with, tag)->ink();
            for (int y = 0; y < a.height(); ++y) {
                for (int x = 0; x < a.width(); ++x) {
                    if (a.pixel(x, y) == b.pixel(x, y))
                        continue;
                    (box.contains(x, y) ? inked : outside) += 1;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            QVERIFY2(inked > 20, qPrintable(QStringLiteral("key %1: %2 pixels of its name").arg(tag).arg(inked)));
            QCOMPARE(outside, 0);
            // Clear of the key's raised edges (the last key, narrower, is
            // cut as its picture is).
            if (tag != 36)
                QVERIFY2(left >= 2 && right <= a.width() - 3,
                         qPrintable(QStringLiteral("key %1: name from %2 to %3").arg(tag).arg(left).arg(right)));
            // The name's ink on the key at rest: at least 7:1 (WCAG's AAA
            // for text), on every face.
            const QColor face = at(a, box.center());
            QVERIFY2(contrastRatio(ink, face) >= 7, qPrintable(QStringLiteral("key %1: %2 on %3")
                                                                   .arg(tag)
                                                                   .arg(ink.name(), face.name())));
        }
        QCOMPARE(key(with, 15)->caption(), QStringLiteral("Соль"));  // the longest name
    }

    // Under a zoom the name is drawn for the screen's pixels, not enlarged
    // from a small picture of it: its ink covers the zoom squared as many
    // pixels, while the soft edge around its strokes stays about a pixel
    // wide (enlarged, blocky or smoothed, it would grow with the zoom).
    void namesAreSharpWhenZoomed_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("2") << qreal(2);
        QTest::newRow("2.25") << qreal(2.25);
        QTest::newRow("4") << qreal(4);
    }
    void namesAreSharpWhenZoomed()
    {
        QFETCH(qreal, ratio);
        FormFixture f;
        f.look.keyNames = KeyNames::Letters;
        TForm1& form = f.create();
        SpeedButton* k = key(form, 20);  // C4
        const QRect box = keyface::nameBox(k->size()).toRect();
        const auto inkIn = [&](qreal r, int* edge) {
            QImage img(k->size() * r, QImage::Format_RGB32);
            img.setDevicePixelRatio(r);
            k->render(&img);
            int ink = 0;
            *edge = 0;
            const QRect pixels(QPoint(int(box.left() * r), int(box.top() * r)), box.size() * r);
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                for (int x = pixels.left(); x <= pixels.right(); ++x) {
                    const int grey = qGray(img.pixel(x, y));
                    ink += grey < 128 ? 1 : 0;
                    *edge += grey >= 24 && grey < 180 ? 1 : 0;
                }
            }
            return ink;
        };
        int edgeAt1 = 0, edgeZoomed = 0;
        const int at1 = inkIn(1, &edgeAt1);
        const int zoomed = inkIn(ratio, &edgeZoomed);
        QVERIFY(at1 > 10);
        const double share = double(zoomed) / (at1 * ratio * ratio);
        QVERIFY2(share > 0.6 && share < 1.6,
                 qPrintable(QStringLiteral("%1 ink pixels at 1x, %2 at %3").arg(at1).arg(zoomed).arg(ratio)));
        QVERIFY2(edgeZoomed < edgeAt1 * ratio * ratio * 0.75,
                 qPrintable(QStringLiteral("soft edge %1 pixels at 1x, %2 zoomed").arg(edgeAt1).arg(edgeZoomed)));
    }

    // ---- colours ----

    void keysTakeTheirNotesColours()
    {
        FormFixture f;
        f.look.keyColours = true;
        TForm1& form = f.create();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // До red, Ре orange, Ми yellow, Фа green, Соль light blue, Ля blue,
        // Си violet: the hue of each white key's face at rest, C4 to B4.
        const int hues[7] = {0, 30, 55, 110, 200, 228, 275};
        const int whites[7] = {20, 22, 24, 25, 27, 29, 31};
        for (int i = 0; i < 7; ++i) {
            SpeedButton* k = key(form, whites[i]);
            const QImage shot = k->grab().toImage();
            const QColor middle = at(shot, {shot.width() / 2.0, shot.height() * 3.0 / 4});
            QCOMPARE(middle, keyface::noteColour(noteOf(whites[i])));
            const int hue = middle.hsvHue();
            const int off = std::min(std::abs(hue - hues[i]), 360 - std::abs(hue - hues[i]));
            QVERIFY2(off <= 20, qPrintable(QStringLiteral("key %1: hue %2").arg(whites[i]).arg(hue)));
            // Soft: light enough for black names.
            QVERIFY(keyface::relativeLuminance(middle) > 0.35);
        }
        // Black keys a darker shade of the white key below them, still dark.
        for (int tag : {2, 4, 6, 9, 11}) {
            const QColor face = key(form, tag)->face();
            const int hue = face.hsvHue(), below = keyface::noteColour(noteOf(tag) - 1).hsvHue();
            QVERIFY2(std::min(std::abs(hue - below), 360 - std::abs(hue - below)) <= 20,
                     qPrintable(QStringLiteral("key %1: hue %2, the white key below %3").arg(tag).arg(hue).arg(below)));
            QVERIFY(keyface::relativeLuminance(face) < 0.15);
            QCOMPARE(key(form, tag)->ink(), QColor(Qt::white));
        }
    }

    // ---- lights anyone can see ----

    // Every lit state against the same key unlit, measured on the rendered
    // key: a song's light (the magic lesson's step is drawn the same) by its
    // dot, the lesson's key by its frame. Each stands out at 3:1 or more,
    // with and without the colours and the names; in grey the two states are
    // still told apart at 3:1, each where the other has no mark.
    void everyLitStateStandsOut_data()
    {
        QTest::addColumn<bool>("colours");
        QTest::addColumn<bool>("names");
        QTest::newRow("as the window always was") << false << false;
        QTest::newRow("--key-colours") << true << false;
        QTest::newRow("--key-names") << false << true;
        QTest::newRow("both") << true << true;
    }
    void everyLitStateStandsOut()
    {
        QFETCH(bool, colours);
        QFETCH(bool, names);
        FormFixture f;
        f.look.keyColours = colours;
        f.look.keyNames = names ? KeyNames::Solfege : KeyNames::None;
        TForm1& form = f.create();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        double least[2][2] = {{99, 99}, {99, 99}};  // [black][pressMe]
        double leastApart = 99;
        for (int tag = 1; tag <= 36; ++tag) {
            SpeedButton* k = key(form, tag);
            const bool black = formlayout::isBlackKey(tag);
            const QImage rest = shotOf(k, false, false);
            const QImage song = shotOf(k, true, false);
            const QImage press = shotOf(k, false, true);
            const QPointF dot = dotPoint(k, black);
            const QPointF frame = framePoint(k, black);
            const double songContrast = contrastRatio(at(song, dot), at(rest, dot));
            const double pressContrast = contrastRatio(at(press, frame), at(rest, frame));
            least[black][0] = std::min(least[black][0], songContrast);
            least[black][1] = std::min(least[black][1], pressContrast);
            const QString where = QStringLiteral("key %1").arg(tag);
            QVERIFY2(songContrast >= 3, qPrintable(where + QStringLiteral(" song %1").arg(songContrast)));
            QVERIFY2(pressContrast >= 3, qPrintable(where + QStringLiteral(" lesson %1").arg(pressContrast)));
            const QImage songGrey = grey(song), pressGrey = grey(press);
            const double apart = std::min(contrastRatio(at(songGrey, dot), at(pressGrey, dot)),
                                          contrastRatio(at(pressGrey, frame), at(songGrey, frame)));
            leastApart = std::min(leastApart, apart);
            QVERIFY2(apart >= 3, qPrintable(where + QStringLiteral(" told apart in grey at %1").arg(apart)));
        }
        // The figures the README gives.
        qInfo("least contrast: song light white keys %.1f, black keys %.1f; lesson's key white %.1f, black %.1f; "
              "song light and lesson's key apart in grey %.1f",
              least[0][0], least[1][0], least[0][1], least[1][1], leastApart);
    }

    // The light's colour where it always showed, the key's middle, is the
    // same as ever: what a playing song looked like is unchanged.
    void lightsKeepTheirColourInTheMiddle()
    {
        FormFixture plain;
        TForm1& form = plain.create();
        for (int tag : {13, 14}) {
            SpeedButton* k = key(form, tag);
            k->setLit(true);
            const QImage lit = k->grab().toImage();
            k->setLit(false);
            const QColor middle = at(lit, {lit.width() / 2.0, lit.height() * 3.0 / 4});
            QVERIFY2(middle.red() > middle.blue() + 60, qPrintable(middle.name()));
        }
    }

    // ---- pictures ----

    void instrumentsShowTheirFamily()
    {
        FormFixture f;
        f.look.pictures = true;
        TForm1& form = f.create();
        const auto& buttons = form.controls().instrumentButtons;
        // The fixture's table: programs 0, 10, 9, 13, 73, 71, 56, 40, 24, 46, 21, 79.
        const int families[12] = {0, 1, 1, 1, 9, 8, 7, 5, 3, 5, 2, 9};
        for (int i = 0; i < 12; ++i) {
            QVERIFY(!buttons[std::size_t(i)]->picture().isNull());
            QCOMPARE(buttons[std::size_t(i)]->picture().size(), QSize(56, 56));
            for (int j = 0; j < i; ++j)
                QCOMPARE(sameImage(buttons[std::size_t(i)]->picture(), buttons[std::size_t(j)]->picture()),
                         families[i] == families[j]);
        }
        // Without --pictures every button keeps the one eighth note.
        FormFixture plain;
        TForm1& before = plain.create();
        for (SpeedButton* b : before.controls().instrumentButtons)
            QVERIFY(sameImage(b->picture(), before.controls().instrumentButtons[0]->picture()));
        QVERIFY(!sameImage(before.controls().instrumentButtons[0]->picture(), buttons[0]->picture()));
        // Every family has its own drawing, at every scale.
        for (const char* path : art::kInstrumentFamilies) {
            const ScaledPicture p = ScaledPicture::load(QString::fromUtf8(path));
            QVERIFY2(!p.isNull(), path);
            for (int scale : art::kScales)
                QVERIFY2(p.hasScale(scale), path);
        }
    }

    void songButtonsShowTheTeachersPictures()
    {
        captured.emplace(CapturedLog::Form::CategoryAndText);
        FormFixture f;
        f.look.pictures = true;
        QImage wide(400, 200, QImage::Format_RGB32);
        wide.fill(QColor(200, 30, 30));
        wide.save(f.path("1.png"));
        QImage tall(60, 120, QImage::Format_RGB32);
        tall.fill(QColor(30, 30, 200));
        tall.save(f.path("2.jpg"));
        f.writeFile("3.bmp", "BM not a picture at all");
        // Larger than a 4K screen: refused from its header.
        QImage huge(5000, 5000, QImage::Format_Mono);
        huge.fill(0);
        huge.save(f.path("4.png"));
        // Not a regular file: refused without waiting for a writer.
        QVERIFY(::mkfifo(QFile::encodeName(f.path("5.png")).constData(), 0600) == 0);
        TForm1& form = f.create();
        const auto& songs = form.controls().songButtons;
        const QPixmap usual = form.controls().songButtons[5]->picture();

        const QSize inside = songs[0]->size() - QSize(6, 6);
        QCOMPARE(songs[0]->picture().size(), QSize(inside.width(), inside.width() / 2));
        QCOMPARE(songs[0]->picture().toImage().pixelColor(10, 10), QColor(200, 30, 30));
        QCOMPARE(songs[1]->picture().size().height(), inside.height());
        // A photograph is drawn whole: its corner colour is not see-through.
        const QImage shot = songs[0]->grab().toImage();
        QCOMPARE(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(200, 30, 30));
        for (int i : {2, 3, 4})
            QVERIFY(sameImage(songs[std::size_t(i)]->picture(), usual));

        const QStringList files = captured->lines().filter(QStringLiteral("zvonkushka.files"));
        captured.reset();
        for (int n : {3, 4, 5})
            QCOMPARE(files.filter(QStringLiteral("song button %1 ").arg(n)).size(), 1);
        QCOMPARE(files.filter(QStringLiteral("no picture for song buttons 6")).size(), 1);
        QCOMPARE(files.size(), 4);
    }

    void withoutTheOptionsNothingChanges()
    {
        FormFixture plain;
        plain.writeFile("1.png", QByteArray());
        TForm1& form = plain.create();
        for (SpeedButton* k : form.controls().keys) {
            QVERIFY(k->caption().isEmpty());
            QVERIFY(!k->face().isValid());
        }
        const auto& songs = form.controls().songButtons;
        for (SpeedButton* s : songs)
            QVERIFY(sameImage(s->picture(), songs[0]->picture()));
    }
};

QTEST_MAIN(KeyFaceTest)
#include "keyface_test.moc"
