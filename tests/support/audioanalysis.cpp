#include "tests/support/audioanalysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>

namespace audio {

double rms(std::span<const float> samples)
{
    if (samples.empty())
        return 0.0;
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double peak(std::span<const float> samples)
{
    double p = 0.0;
    for (float s : samples)
        p = std::max(p, static_cast<double>(std::fabs(s)));
    return p;
}

double fundamentalHz(std::span<const float> x, double sampleRate, double minHz, double maxHz)
{
    const auto maxLag = static_cast<std::size_t>(sampleRate / minHz);
    const auto minLag = std::max<std::size_t>(2, static_cast<std::size_t>(sampleRate / maxHz));
    if (x.size() < 2 * maxLag + 2)
        return 0.0;
    const std::size_t window = x.size() - maxLag - 1;
    std::vector<double> d(maxLag + 2, 0.0);
    for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
        double sum = 0.0;
        for (std::size_t i = 0; i < window; ++i) {
            const double diff = static_cast<double>(x[i]) - x[i + lag];
            sum += diff * diff;
        }
        d[lag] = sum;
    }
    // Cumulative mean normalised difference; the first dip under the
    // threshold is the period, which avoids octave errors on rich tones.
    std::vector<double> cmnd(d.size(), 1.0);
    double running = 0.0;
    for (std::size_t lag = 1; lag < d.size(); ++lag) {
        running += d[lag];
        cmnd[lag] = running > 0.0 ? d[lag] * static_cast<double>(lag) / running : 1.0;
    }
    std::size_t best = 0;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
        if (cmnd[lag] < 0.15) {
            // Two slightly detuned strings (a stereo piano mixed to mono)
            // make the dip ragged: take its lowest point, not its first.
            const std::size_t end = std::min(maxLag, lag + lag / 5);
            best = lag;
            for (std::size_t k = lag; k <= end; ++k)
                if (cmnd[k] < cmnd[best])
                    best = k;
            break;
        }
    }
    if (best == 0) {
        double lowest = 1.0;
        for (std::size_t lag = minLag; lag <= maxLag; ++lag)
            if (cmnd[lag] < lowest) {
                lowest = cmnd[lag];
                best = lag;
            }
        if (lowest > 0.4)
            return 0.0;
    }
    double refined = static_cast<double>(best);
    if (best > 1 && best + 1 < cmnd.size()) {
        const double a = cmnd[best - 1], b = cmnd[best], c = cmnd[best + 1];
        const double denom = a - 2 * b + c;
        if (std::fabs(denom) > 1e-12)
            refined += 0.5 * (a - c) / denom;
    }
    return sampleRate / refined;
}

double hzToNote(double hz)
{
    return 69.0 + 12.0 * std::log2(hz / 440.0);
}

double noteToHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

namespace {

void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> wlen(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wlen;
            }
        }
    }
}

}  // namespace

std::vector<double> magnitudeSpectrum(std::span<const float> x, double sampleRate, double* binHz)
{
    std::size_t n = 1;
    while (n < x.size())
        n <<= 1;
    std::vector<std::complex<double>> buf(n);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i)
                                              / static_cast<double>(std::max<std::size_t>(1, x.size() - 1)));
        buf[i] = x[i] * w;
    }
    fft(buf);
    std::vector<double> mag(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i)
        mag[i] = std::abs(buf[i]);
    if (binHz)
        *binHz = sampleRate / static_cast<double>(n);
    return mag;
}

double spectralSimilarity(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    double dot = 0.0, na = 0.0, nb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    return (na > 0.0 && nb > 0.0) ? dot / std::sqrt(na * nb) : 0.0;
}

namespace {

template <typename T>
bool readValue(std::istream& in, T* v)
{
    return static_cast<bool>(in.read(reinterpret_cast<char*>(v), sizeof(T)));
}

}  // namespace

bool readWav(const std::string& path, Wav* out, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return fail("cannot open " + path);
    char riff[12];
    if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return fail("not a WAV file: " + path);
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    bool haveFormat = false;
    for (;;) {
        char id[4];
        std::uint32_t size = 0;
        if (!in.read(id, 4) || !readValue(in, &size))
            return fail("no data chunk in " + path);
        if (std::memcmp(id, "fmt ", 4) == 0) {
            std::uint32_t byteRate = 0;
            std::uint16_t align = 0;
            readValue(in, &format);
            readValue(in, &channels);
            readValue(in, &rate);
            readValue(in, &byteRate);
            readValue(in, &align);
            readValue(in, &bits);
            in.seekg(static_cast<std::streamoff>(size) - 16, std::ios::cur);
            if (format == 0xFFFE)  // extensible: the sub-format follows; assume it matches the bit depth
                format = bits == 32 ? 3 : 1;
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFormat || channels == 0)
                return fail("data before format in " + path);
            // Recorders that stream to a file leave the size as a placeholder.
            std::vector<char> bytes;
            if (size == 0 || size == 0xFFFFFFFFu || size == 0x7FFFFFFFu) {
                bytes.assign(std::istreambuf_iterator<char>(in), {});
            } else {
                bytes.resize(size);
                in.read(bytes.data(), size);
                bytes.resize(static_cast<std::size_t>(in.gcount()));
            }
            out->sampleRate = rate;
            out->samples.clear();
            if (format == 1 && bits == 16) {
                const std::size_t frames = bytes.size() / (2u * channels);
                out->samples.resize(frames);
                for (std::size_t f = 0; f < frames; ++f) {
                    double sum = 0.0;
                    for (std::size_t c = 0; c < channels; ++c) {
                        std::int16_t s;
                        std::memcpy(&s, bytes.data() + (f * channels + c) * 2, 2);
                        sum += s / 32768.0;
                    }
                    out->samples[f] = static_cast<float>(sum / channels);
                }
            } else if (format == 3 && bits == 32) {
                const std::size_t frames = bytes.size() / (4u * channels);
                out->samples.resize(frames);
                for (std::size_t f = 0; f < frames; ++f) {
                    double sum = 0.0;
                    for (std::size_t c = 0; c < channels; ++c) {
                        float s;
                        std::memcpy(&s, bytes.data() + (f * channels + c) * 4, 4);
                        sum += s;
                    }
                    out->samples[f] = static_cast<float>(sum / channels);
                }
            } else {
                return fail("unsupported WAV sample format in " + path);
            }
            return true;
        } else {
            in.seekg(size + (size & 1u), std::ios::cur);
        }
    }
}

}  // namespace audio
