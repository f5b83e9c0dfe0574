#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// Measuring rendered or recorded audio: loudness and the pitch of a tone.
namespace audio {

double rms(std::span<const float> samples);
double peak(std::span<const float> samples);

// Fundamental frequency of a pitched tone in Hz (YIN difference function),
// or 0 where no clear period between minHz and maxHz is found.
double fundamentalHz(std::span<const float> samples, double sampleRate, double minHz = 40.0, double maxHz = 2000.0);

// MIDI note number for a frequency, as a real number (69 = 440 Hz).
double hzToNote(double hz);
double noteToHz(double note);

// Magnitude spectrum (Hann window, zero-padded to a power of two), one bin
// per entry up to half the sample rate; binHz tells the width of a bin.
std::vector<double> magnitudeSpectrum(std::span<const float> samples, double sampleRate, double* binHz);

// Cosine similarity of two magnitude spectra (1 = same shape).
double spectralSimilarity(const std::vector<double>& a, const std::vector<double>& b);

// A WAV file read as mono float (channels averaged).
struct Wav {
    double sampleRate = 0.0;
    std::vector<float> samples;
};
// Reads 16-bit PCM or 32-bit float WAV; false with *error on anything else.
bool readWav(const std::string& path, Wav* out, std::string* error);

}  // namespace audio
