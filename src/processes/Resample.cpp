#include "processes/Resample.h"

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
};

// One pass over the output; C channels (1 to 8) summed together, so each tap's
// weight is computed once.
template <int C>
void convert(float const* in, std::size_t stride, std::int64_t frames, float* out, std::int64_t outFrames,
             Design const& d) {
    double const o = d.o;
    double const h = d.h;
    for (std::int64_t i = 0; i < outFrames; ++i) {
        double const x = static_cast<double>(i) / d.r;
        auto const whole = static_cast<std::int64_t>(x);
        std::int64_t const k0 = whole - d.half + 1;
        double const t0 = x - static_cast<double>(k0);
        double sn = std::sin(kPi * o * t0);
        double cs = std::cos(kPi * o * t0);
        double const phi = 2.0 * kPi * ((h + t0) / (2.0 * h));
        double wc = std::cos(phi);
        double ws = std::sin(phi);

        double sum = 0.0;
        double acc[C] = {};
        auto weight = [&](std::int64_t k) {
            double const t = x - static_cast<double>(k);
            double const s = o * t;
            double const sinc = std::fabs(s) < 1e-9 ? 1.0 : sn / (kPi * s);
            double const window = (t <= -h || t >= h) ? 0.0 : 0.42 - 0.5 * wc + 0.08 * (2.0 * wc * wc - 1.0);
            double const nsn = sn * d.sincCos - cs * d.sincSin;
            cs = cs * d.sincCos + sn * d.sincSin;
            sn = nsn;
            double const nwc = wc * d.winCos + ws * d.winSin;
            ws = ws * d.winCos - wc * d.winSin;
            wc = nwc;
            return o * sinc * window;
        };
        std::int64_t const kEnd = k0 + d.taps;
        std::int64_t const lo = std::min(std::max<std::int64_t>(0, k0), kEnd);
        std::int64_t const hi = std::max(std::min(frames, kEnd), lo);
        std::int64_t k = k0;
        for (; k < lo; ++k)
            sum += weight(k);
        for (; k < hi; ++k) {
            double const w = weight(k);
            sum += w;
            float const* frame = in + static_cast<std::size_t>(k) * stride;
            for (int c = 0; c < C; ++c)
                acc[c] += w * static_cast<double>(frame[c]);
        }
        for (; k < kEnd; ++k)
            sum += weight(k);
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
