/*
 * Mixes a stretch of a sample to mono, takes out its mean, low-passes it in both directions and
 * notes each frame where the sign flips. span, pitch and startCount work on that list of
 * crossings, so analyse has to run before them. Crossings count from the start of the analysed
 * stretch, not from the start of the source sample.
 */
#include "screens/sample/BassTone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvl {

namespace {

// Section Qs of an 8th-order Butterworth low-pass.
constexpr double kQs[4] = {0.5098, 0.6013, 0.9, 2.5629};

constexpr char const* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// One low-pass biquad over x in place, direct form I from silence.
void lowpassSection(std::vector<double>& x, double w, double q) {
    double const alpha = std::sin(w) / (2.0 * q);
    double const a0 = 1.0 + alpha;
    double const cw = std::cos(w);
    double const b0 = (1.0 - cw) / 2.0 / a0;
    double const b1 = (1.0 - cw) / a0;
    double const b2 = b0;
    double const a1 = -2.0 * cw / a0;
    double const a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
        double const in = v;
        double const out = b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = out;
        v = out;
    }
}

// Two sign changes make one cycle: 4 oscillations need 8 crossings beyond the first, and counts
// below 1 are taken as 1.
int toneCrossings(int oscillations) { return 2 * std::max(oscillations, 1); }

}  // namespace

void BassTone::analyse(SampleAudio const& audio, std::uint64_t start, std::uint64_t end, float cutoff) {
    std::uint64_t const ch = audio.channels;
    std::uint64_t const frames = ch ? audio.data.size() / ch : 0;
    std::uint64_t n = 0, first = 0;
    if (ch) {
        if (end == 0)
            end = frames;
        // A start past the end gives an empty stretch, and with it an empty tone and no crossings.
        std::uint64_t const last = std::min(end, frames);
        first = std::min(start, last);
        n = last - first;
    }

    tone.rate = audio.rate;
    tone.channels = 1;

    std::vector<double> x(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        double sum = 0;
        std::uint64_t const base = (first + i) * ch;
        for (std::uint64_t c = 0; c < ch; ++c)
            if (base + c < audio.data.size())
                sum += audio.data[base + c];
        x[i] = sum / static_cast<double>(ch);
    }
    // A constant offset would pass the low-pass and hold the wave away from zero, hiding
    // crossings.
    if (n) {
        double mean = 0;
        for (double v : x)
            mean += v;
        mean /= static_cast<double>(n);
        for (double& v : x)
            v -= mean;
    }

    double const rate = audio.rate;
    double const fc = std::min(0.45 * rate, cutoff < 10.f ? 10.0 : static_cast<double>(cutoff));
    double const w = 2.0 * std::numbers::pi * fc / rate;
    // Forwards, then backwards over the reversed signal: no phase shift, the gain squared.
    for (int pass = 0; pass < 2; ++pass) {
        for (double q : kQs)
            lowpassSection(x, w, q);
        std::reverse(x.begin(), x.end());
    }

    tone.data.resize(n);
    for (std::uint64_t i = 0; i < n; ++i)
        tone.data[i] = static_cast<float>(x[i]);

    crossings.clear();
    // Zero counts as positive, so -0.2, 0, 0.3 gives one crossing, at the 0.
    for (std::uint64_t i = 1; i < n; ++i)
        if ((x[i - 1] < 0) != (x[i] < 0))
            crossings.push_back(i);
}

bool BassTone::span(int startCrossing, int oscillations, std::uint64_t& a, std::uint64_t& b) const {
    if (startCrossing < 0)
        return false;
    // From crossing 3, 4 oscillations end on crossing 11. On failure a and b stay as they were.
    std::size_t const endIndex = static_cast<std::size_t>(startCrossing) + toneCrossings(oscillations);
    if (endIndex >= crossings.size())
        return false;
    a = crossings[static_cast<std::size_t>(startCrossing)];
    b = crossings[endIndex];
    return a < b;
}

double BassTone::pitch(int startCrossing, int oscillations) const {
    std::uint64_t a = 0, b = 0;
    if (!span(startCrossing, oscillations, a, b))
        return 0;
    // At 44100 Hz, 4 oscillations over 1600 frames give 110.25 Hz.
    return static_cast<double>(tone.rate) * oscillations / static_cast<double>(b - a);
}

long long BassTone::startCount(int oscillations) const {
    // With 20 crossings and 4 oscillations this is 12: starts 0 to 11, the last one ending on
    // crossing 19.
    return static_cast<long long>(crossings.size()) - toneCrossings(oscillations);
}

std::string BassTone::noteName(double hz) {
    if (!(hz > 0))
        return "-";
    // 110 Hz gives 45: 45 % 12 is 9, an A, and 45 / 12 - 1 is octave 2.
    long const m = std::lround(69.0 + 12.0 * std::log2(hz / 440.0));
    return std::string(kNoteNames[((m % 12) + 12) % 12]) + std::to_string(m / 12 - 1);
}

}  // namespace orvl
