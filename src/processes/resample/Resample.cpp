#include "processes/resample/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace orvl::proc {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kMaxConverted = 8;  // channels from the ninth on stay silent

struct Design {
    double r = 1.0;   // output frames per source frame
    double o = 0.97;  // cut-off, a fraction of half the source rate
    double h = 32.0;  // half-width of the window in source frames
    std::int64_t taps = 64;  // 2L
    std::int64_t half = 32;  // L
    // The sinc's angle turns by -pi o and the window's by -pi / h per tap.
    double sincCos = 1.0, sincSin = 0.0;
    double winCos = 1.0, winSin = 0.0;
    double sincCos2 = 1.0, sincSin2 = 0.0;  // two taps at a time
    double winCos2 = 1.0, winSin2 = 0.0;
};

// A pair of angles turned together by one step: the sines and cosines of the
// weights of two neighbouring taps, advanced by two taps at a time.
struct Pair {
    double s[2], c[2];
    void turn(double cs2, double sn2) {
        for (int l = 0; l < 2; ++l) {
            double const ns = s[l] * cs2 - c[l] * sn2;
            c[l] = c[l] * cs2 + s[l] * sn2;
            s[l] = ns;
        }
    }
};

// One pass over the output; C channels (1 to 8) summed together, so each tap's
// weight is computed once.
template <int C>
void convert(float const* in, std::size_t stride, std::int64_t frames, float* out, std::int64_t outFrames,
             Design const& d) {
    double const o = d.o;
    double const h = d.h;
    double const po = kPi * o;
    double const tiny = 1e-9 / o;  // |o t| < 1e-9: the sinc's limit 1
    for (std::int64_t i = 0; i < outFrames; ++i) {
        double const x = static_cast<double>(i) / d.r;
        auto const whole = static_cast<std::int64_t>(x);
        std::int64_t const k0 = whole - d.half + 1;
        std::int64_t const kEnd = k0 + d.taps;
        double const t0 = x - static_cast<double>(k0);
        double sn = std::sin(po * t0);
        double cs = std::cos(po * t0);
        double const phi = 2.0 * kPi * ((h + t0) / (2.0 * h));
        double wc = std::cos(phi);
        double ws = std::sin(phi);

        // Only the first and the last tap can fall outside the window: the
        // others lie within L - 1 < h frames of x.
        auto weight = [&](std::int64_t k) {
            double const t = x - static_cast<double>(k);
            double const sinc = std::fabs(t) < tiny ? 1.0 : sn / (po * t);
            double const window = 0.34 + wc * (-0.5 + 0.16 * wc);
            double const nsn = sn * d.sincCos - cs * d.sincSin;
            cs = cs * d.sincCos + sn * d.sincSin;
            sn = nsn;
            double const nwc = wc * d.winCos + ws * d.winSin;
            ws = ws * d.winCos - wc * d.winSin;
            wc = nwc;
            bool const edge = (k == k0 || k == kEnd - 1) && (t <= -h || t >= h);
            return edge ? 0.0 : o * sinc * window;
        };
        double sum = 0.0;
        double acc[C] = {};
        auto tap = [&](std::int64_t k) {
            double const w = weight(k);
            sum += w;
            if (k >= 0 && k < frames) {
                float const* frame = in + static_cast<std::size_t>(k) * stride;
                for (int c = 0; c < C; ++c)
                    acc[c] += w * static_cast<double>(frame[c]);
            }
        };

        tap(k0);
        std::int64_t k = k0 + 1;
        if (k0 >= 0 && kEnd <= frames) {
            // Inside the sample: the taps between the first and the last in
            // pairs, two running sums each, the pair's angles turned together.
            Pair sinc{{sn, sn * d.sincCos - cs * d.sincSin}, {cs, cs * d.sincCos + sn * d.sincSin}};
            Pair win{{ws, ws * d.winCos - wc * d.winSin}, {wc, wc * d.winCos + ws * d.winSin}};
            double sums[2] = {0.0, 0.0};
            double accs[2][C] = {};
            float const* frame = in + static_cast<std::size_t>(k) * stride;
            for (; k + 1 < kEnd - 1; k += 2, frame += 2 * stride) {
                double w[2];
                for (int l = 0; l < 2; ++l) {
                    double const t = x - static_cast<double>(k + l);
                    double const sc = std::fabs(t) < tiny ? 1.0 : sinc.s[l] / (po * t);
                    double const wnd = 0.34 + win.c[l] * (-0.5 + 0.16 * win.c[l]);
                    w[l] = o * sc * wnd;
                    sums[l] += w[l];
                }
                sinc.turn(d.sincCos2, d.sincSin2);
                win.turn(d.winCos2, d.winSin2);
                for (int c = 0; c < C; ++c) {
                    accs[0][c] += w[0] * static_cast<double>(frame[c]);
                    accs[1][c] += w[1] * static_cast<double>(frame[stride + c]);
                }
            }
            sum += sums[0] + sums[1];
            for (int c = 0; c < C; ++c)
                acc[c] += accs[0][c] + accs[1][c];
            sn = sinc.s[0];
            cs = sinc.c[0];
            ws = win.s[0];
            wc = win.c[0];
        }
        for (; k < kEnd; ++k)
            tap(k);
        float* dst = out + static_cast<std::size_t>(i) * stride;
        for (int c = 0; c < C; ++c)
            dst[c] = static_cast<float>(sum > 1e-9 ? acc[c] * (o / sum) / o : acc[c] / o);
    }
}

using Converter = void (*)(float const*, std::size_t, std::int64_t, float*, std::int64_t, Design const&);
constexpr Converter kConverters[kMaxConverted] = {convert<1>, convert<2>, convert<3>, convert<4>,
                                                  convert<5>, convert<6>, convert<7>, convert<8>};

}  // namespace

SampleAudio resample(SampleAudio const& src, unsigned rate) {
    std::size_t const channels = src.channels;
    std::uint64_t const frames = channels ? src.data.size() / channels : 0;
    if (rate == 0 || rate == src.rate || src.rate == 0 || frames == 0)
        return src;

    Design d;
    d.r = static_cast<double>(rate) / static_cast<double>(src.rate);
    double const m = d.r < 1.0 ? d.r : 1.0;
    d.o = 0.97 * m;
    d.h = 32.0 / m;
    d.half = static_cast<std::int64_t>(std::ceil(d.h));
    d.taps = 2 * d.half;
    d.sincCos = std::cos(kPi * d.o);
    d.sincSin = std::sin(kPi * d.o);
    d.winCos = std::cos(kPi / d.h);
    d.winSin = std::sin(kPi / d.h);
    d.sincCos2 = std::cos(2.0 * kPi * d.o);
    d.sincSin2 = std::sin(2.0 * kPi * d.o);
    d.winCos2 = std::cos(2.0 * kPi / d.h);
    d.winSin2 = std::sin(2.0 * kPi / d.h);

    double const wanted = d.r * static_cast<double>(frames);
    // Beyond any memory: refused like an allocation that cannot succeed.
    if (!(wanted < static_cast<double>(std::numeric_limits<std::int64_t>::max() / 16)) ||
        static_cast<std::uint64_t>(wanted) > std::numeric_limits<std::size_t>::max() / sizeof(float) / channels)
        throw std::length_error("resample: result too large");
    std::int64_t outFrames = std::llround(wanted);
    if (outFrames < 1)
        outFrames = 1;

    SampleAudio out;
    out.rate = rate;
    out.channels = src.channels;
    out.data.assign(static_cast<std::size_t>(outFrames) * channels, 0.0f);
    int const converted = static_cast<int>(std::min<std::size_t>(channels, kMaxConverted));
    kConverters[converted - 1](src.data.data(), channels, static_cast<std::int64_t>(frames), out.data.data(),
                               outFrames, d);
    return out;
}

}  // namespace orvl::proc
