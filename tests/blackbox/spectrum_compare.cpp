// spectrum_compare FILE FROM_A LEN_A FROM_B LEN_B FUNDAMENTAL_HZ
// Compares the timbre of two stretches of one recording: prints
// "similarity=<s> profile=<p> harmonics_a=<a> harmonics_b=<b>", where
// similarity is the cosine similarity of their whole magnitude spectra,
// profile that of their harmonic profiles (the amplitude of each of the
// first ten harmonics), both 1 for the same shape, and harmonics_* is the
// share of a stretch's energy that lies above its fundamental. Two
// instruments at one pitch differ mostly in how their energy spreads over
// the harmonics; the whole spectrum also moves with the reverb and the
// note's slow beating, so it tells two presses of one instrument apart more.
#include "tests/support/audioanalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int kHarmonics = 10;
// Each harmonic is summed over a band of this many semitones around it, so
// a slightly sharp or flat note and the window's leakage still count.
constexpr double kBandSemitones = 0.5;

std::span<const float> stretch(const audio::Wav& wav, double from, double length)
{
    const std::size_t total = wav.samples.size();
    const auto begin = std::min(total, static_cast<std::size_t>(std::max(0.0, from) * wav.sampleRate));
    const auto count = std::min(total - begin, static_cast<std::size_t>(std::max(0.0, length) * wav.sampleRate));
    return {wav.samples.data() + begin, count};
}

double bandEnergy(const std::vector<double>& spectrum, double binHz, double centreHz)
{
    const double factor = std::pow(2.0, kBandSemitones / 12.0);
    const auto low = static_cast<std::size_t>(std::floor(centreHz / factor / binHz));
    const auto high = std::min(spectrum.size(), static_cast<std::size_t>(std::ceil(centreHz * factor / binHz)) + 1);
    double energy = 0.0;
    for (std::size_t i = low; i < high; ++i)
        energy += spectrum[i] * spectrum[i];
    return energy;
}

// Amplitude of each harmonic, the fundamental first.
std::vector<double> harmonicProfile(const std::vector<double>& spectrum, double binHz, double fundamentalHz)
{
    std::vector<double> profile;
    for (int k = 1; k <= kHarmonics; ++k)
        profile.push_back(std::sqrt(bandEnergy(spectrum, binHz, fundamentalHz * k)));
    return profile;
}

double overtoneShare(const std::vector<double>& profile)
{
    double all = 0.0;
    for (const double amplitude : profile)
        all += amplitude * amplitude;
    return all > 0.0 ? (all - profile.front() * profile.front()) / all : 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: spectrum_compare FILE FROM_A LEN_A FROM_B LEN_B FUNDAMENTAL_HZ\n");
        return 2;
    }
    audio::Wav wav;
    std::string error;
    if (!audio::readWav(argv[1], &wav, &error)) {
        std::fprintf(stderr, "spectrum_compare: %s\n", error.c_str());
        return 1;
    }
    const auto a = stretch(wav, std::atof(argv[2]), std::atof(argv[3]));
    const auto b = stretch(wav, std::atof(argv[4]), std::atof(argv[5]));
    const double fundamentalHz = std::atof(argv[6]);
    if (a.empty() || b.empty() || fundamentalHz <= 0.0) {
        std::fprintf(stderr, "spectrum_compare: a stretch lies outside the recording\n");
        return 1;
    }
    // Equal lengths give equal bins, so the spectra line up bin for bin.
    const std::size_t n = std::min(a.size(), b.size());
    double binHz = 0.0;
    const std::vector<double> spectrumA = audio::magnitudeSpectrum(a.first(n), wav.sampleRate, &binHz);
    const std::vector<double> spectrumB = audio::magnitudeSpectrum(b.first(n), wav.sampleRate, nullptr);
    const std::vector<double> profileA = harmonicProfile(spectrumA, binHz, fundamentalHz);
    const std::vector<double> profileB = harmonicProfile(spectrumB, binHz, fundamentalHz);
    std::printf("similarity=%.4f profile=%.4f harmonics_a=%.4f harmonics_b=%.4f\n",
                audio::spectralSimilarity(spectrumA, spectrumB), audio::spectralSimilarity(profileA, profileB),
                overtoneShare(profileA), overtoneShare(profileB));
    return 0;
}
