// The reverbs' decay measured: the RT60 of each Classic room and of the
// O2 Reverb's bands from the Schroeder-integrated impulse response, the
// Spring's from its loop gains, and the frozen O2 tail holding its energy.
// Seconds of sound each: too slow under emulation.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicReverb.h"
#include "fx/stock/O2Reverb.h"
#include "fx/stock/O2Spring.h"

namespace orvl::fx::test {
namespace {

// x through biquads in series, in double.
std::vector<double> filtered(std::vector<float> const& x, std::vector<Coeffs> const& chain) {
    std::vector<double> y(x.begin(), x.end());
    for (Coeffs const& c : chain) {
        double z1 = 0.0, z2 = 0.0;
        for (double& v : y) {
            double const out = c.b0 * v + z1;
            z1 = z2 + c.b1 * v - c.a1 * out;
            z2 = c.b2 * v - c.a2 * out;
            v = out;
        }
    }
    return y;
}

// The RT60 of an impulse response: the Schroeder integral's slope between
// -5 and -35 dB, by least squares, extended to 60 dB.
double rt60(std::vector<double> const& h, double rate) {
    std::vector<double> e(h.size() + 1, 0.0);
    for (std::size_t i = h.size(); i-- > 0;)
        e[i] = e[i + 1] + h[i] * h[i];
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        double const db = 10.0 * std::log10(std::max(e[i], 1e-300) / e[0]);
        if (db > -5.0)
            continue;
        if (db < -35.0)
            break;
        double const t = static_cast<double>(i) / rate;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++n;
    }
    double const slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return -60.0 / slope;
}

struct Room {
    EffectDef const* def;
    float minDecay, maxDecay;
};

TEST(ReverbTails, ClassicRoomsDecayInTheirTime) {
    Room const rooms[] = {
        {orvl_effect_stock_reverb_large(), 0.3f, 8.0f},   {orvl_effect_stock_reverb_large2(), 0.4f, 10.0f},
        {orvl_effect_stock_reverb_medium(), 0.2f, 4.0f},  {orvl_effect_stock_reverb_small(), 0.1f, 2.0f},
        {orvl_effect_stock_reverb_spacy(), 0.5f, 15.0f},
    };
    double const rate = 44100;
    for (Room const& room : rooms) {
        for (float decay : {0.0f, 0.5f, 1.0f}) {
            double const want = room.minDecay * std::pow(room.maxDecay / room.minDecay, decay);
            auto const frames = static_cast<std::size_t>((0.75 * want + 0.4) * rate);
            Rendered const y = impulseResponse(*room.def, {{0, 1.0f}, {2, 0.0f}, {5, decay}}, frames);
            double const measured = rt60(filtered(y.l, {rbj::bandPass(500, 1.4, rate)}), rate);
            EXPECT_NEAR(measured, want, 0.15 * want) << room.def->id << " DECAY " << decay;
        }
    }
}

// The O2 network's decay at hz: each line's pass through its three bands
// (gain low x low-pass at FREQ LOW, mid between, high above FREQ HIGH) and
// its fractional read, in dB a second, averaged over the lines, as an
// RT60.
double bandTime(double t, double low, double high, double lowHz, double highHz, double hz, double rate) {
    auto const gainOf = [&](double seconds, double bandT) { return std::pow(10.0, -3.0 * seconds / std::max(bandT, 0.05)); };
    std::complex<double> const z1 = std::polar(1.0, -2.0 * 3.141592653589793 * hz / rate);
    auto const pole = [&](double corner) {
        double const c = std::exp(-2.0 * 3.141592653589793 * std::min(corner, 0.45 * rate) / rate);
        return (1.0 - c) / (1.0 - c * z1);
    };
    std::complex<double> const l1 = pole(lowHz), l2 = pole(highHz);
    double rate60 = 0.0;
    for (float ms : StockReverb::kLineMs) {
        double const length = ms / 1000.0 * rate, seconds = length / rate;
        double const frac = length - std::floor(length);
        std::complex<double> const read = (1.0 - frac) + frac * z1;
        std::complex<double> const g = read * (gainOf(seconds, low) * l1 + gainOf(seconds, t) * (l2 - l1) +
                                               gainOf(seconds, high) * (1.0 - l2));
        rate60 += 20.0 * std::log10(std::abs(g)) / seconds / 8.0;
    }
    return -60.0 / rate60;
}

TEST(ReverbTails, TheO2BandsDecayInTheirTimes) {
    // TIME 1.90 s with TIME LOW and TIME HIGH at their ends (x4 and x0.25)
    // and the default corners (200 Hz, 6.32 kHz): measured in three narrow
    // bands against the network's pass through its band split. TIME LOW +100
    // holds the lows about four times as long as TIME LOW 0.
    double const rate = 44100;
    using R = StockReverb;
    struct Case {
        float low, high;
    } const cases[] = {{1.0f, 0.0f}, {0.0f, 1.0f}, {0.5f, 0.5f}};
    std::vector<double> lows;
    for (Case const& c : cases) {
        double const t = R::decaySeconds(0.5f);
        double const low = t * std::pow(2.0, (200.0 * c.low - 100.0) / 50.0);
        double const high = t * std::pow(2.0, (200.0 * c.high - 100.0) / 50.0);
        auto const frames = static_cast<std::size_t>((0.75 * std::max({t, low, high}) + 0.4) * rate);
        Rendered const y = impulseResponse(*orvl_effect_stock_reverb(),
                                           {{R::kMix, 1.0f}, {R::kTimeLow, c.low}, {R::kTimeHigh, c.high},
                                            {R::kHighCut, 1.0f}},
                                           frames);
        double const lowHz = 20.0 * std::pow(100.0, 0.5), highHz = 2000.0 * std::pow(10.0, 0.5);
        for (double hz : {40.0, 1000.0, 8000.0}) {
            double const want = bandTime(t, low, high, lowHz, highHz, hz, rate);
            Coeffs const band = rbj::bandPass(hz, 2.0, rate);
            double const measured = rt60(filtered(y.l, {band, band, band, band}), rate);
            EXPECT_NEAR(measured, want, 0.15 * want) << hz << " Hz";
            if (hz == 40.0)
                lows.push_back(measured);
        }
    }
    EXPECT_GT(lows[0], 3.0 * lows[2]);
    EXPECT_LT(lows[1], 0.4 * lows[2]);
}

TEST(ReverbTails, TheFrozenO2TailHoldsItsEnergy) {
    // Half a second of low noise into TIME 0.9, then TIME at the top: over
    // the next ten seconds the tail's energy a second stays within 0.5 dB.
    double const rate = 44100;
    using R = StockReverb;
    Fx fx(*orvl_effect_stock_reverb());
    fx.set(R::kMix, 1.0f).set(R::kTime, 0.9f);
    std::vector<float> l = noise(22050, 71, 0.5f);
    std::vector<double> const low = filtered(l, {rbj::lowPass(400, 0.7071, rate)});
    std::copy(low.begin(), low.end(), l.begin());
    std::vector<float> r = l;
    fx.process(l, r);
    fx.set(R::kTime, 0.995f);
    std::vector<double> seconds;
    for (int s = 0; s < 11; ++s) {
        std::vector<float> al(44100, 0.0f), ar(44100, 0.0f);
        fx.process(al, ar);
        seconds.push_back(rms(al));
    }
    ASSERT_GT(seconds[0], 1e-3);
    for (int s = 1; s < 11; ++s)
        EXPECT_NEAR(toDb(seconds[s] / seconds[0]), 0.0, 0.5) << "second " << s;
}

TEST(ReverbTails, TheSpringDecaysInItsTime) {
    // TIME sets the decay, 1 to 10 s; measured near 300 Hz, where the loop
    // is longer by the all-passes' group delay and shorter by nothing.
    double const rate = 44100;
    for (float time : {0.0f, 0.5f, 1.0f}) {
        double const want = std::pow(10.0, time);
        auto const frames = static_cast<std::size_t>((0.75 * want + 0.4) * rate);
        Rendered const y = impulseResponse(orvl_effect_stock_spring(), {{1, time}, {5, 1.0f}}, frames);
        Coeffs const band = rbj::bandPass(300, 2.0, rate);
        double const measured = rt60(filtered(y.l, {band, band, band, band}), rate);
        EXPECT_NEAR(measured, want, 0.15 * want) << "TIME " << time;
    }
}

}  // namespace
}  // namespace orvl::fx::test
