#include "tests/support/audioanalysis.h"

#include <QTest>

#include <cmath>
#include <numbers>

namespace {

std::vector<float> tone(double hz, double rate, double seconds, int harmonics)
{
    std::vector<float> v(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < v.size(); ++i) {
        double s = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            s += std::sin(2 * std::numbers::pi * hz * h * static_cast<double>(i) / rate) / h;
        v[i] = static_cast<float>(0.3 * s);
    }
    return v;
}

}  // namespace

class AudioAnalysisTest : public QObject {
    Q_OBJECT
private slots:
    void pitchOfTones_data()
    {
        QTest::addColumn<double>("hz");
        QTest::addColumn<int>("harmonics");
        QTest::newRow("F2 pure") << 87.31 << 1;
        QTest::newRow("F3 rich") << 174.61 << 8;
        QTest::newRow("E5 rich") << 659.26 << 5;
    }
    void pitchOfTones()
    {
        QFETCH(double, hz);
        QFETCH(int, harmonics);
        const auto v = tone(hz, 48000, 0.2, harmonics);
        const double found = audio::fundamentalHz(v, 48000);
        QVERIFY2(std::fabs(audio::hzToNote(found) - audio::hzToNote(hz)) < 0.1,
                 qPrintable(QString("expected %1 Hz, found %2 Hz").arg(hz).arg(found)));
    }
    void detunedPairReadsAsItsPitch()
    {
        // Two strings a few cents apart, as a stereo piano mixed to mono.
        auto a = tone(87.5, 44100, 0.3, 6);
        const auto b = tone(88.0, 44100, 0.3, 6);
        for (std::size_t i = 0; i < a.size(); ++i)
            a[i] = 0.5f * (a[i] + b[i]);
        const double found = audio::fundamentalHz(a, 44100);
        QVERIFY2(std::fabs(audio::hzToNote(found) - audio::hzToNote(87.75)) < 0.3, qPrintable(QString::number(found)));
    }
    void silenceHasNoPitch()
    {
        std::vector<float> v(9600, 0.0f);
        QCOMPARE(audio::fundamentalHz(v, 48000), 0.0);
        QCOMPARE(audio::rms(v), 0.0);
    }
    void spectraOfDifferentTimbresDiffer()
    {
        double bin = 0;
        const auto a = audio::magnitudeSpectrum(tone(220, 48000, 0.1, 1), 48000, &bin);
        const auto b = audio::magnitudeSpectrum(tone(220, 48000, 0.1, 9), 48000, &bin);
        QVERIFY(audio::spectralSimilarity(a, a) > 0.999);
        QVERIFY(audio::spectralSimilarity(a, b) < 0.95);
    }
};

QTEST_APPLESS_MAIN(AudioAnalysisTest)
#include "audioanalysis_test.moc"
