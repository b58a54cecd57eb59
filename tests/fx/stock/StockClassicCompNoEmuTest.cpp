// The Classic compressors' times, measured on step responses: a steady
// signal is compressed at once by dropping the threshold and let go by
// raising it again, so the detector is settled and only the envelope moves.
// Seconds of audio a sample at a time: too slow under emulation.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OwnEffectKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicCompressors.h"

namespace orvl::fx::test {
namespace {

constexpr float kRate = 44100.0f;

acvdyn::Comp const& engineOf(Dsp& dsp) {
    return dynamic_cast<acvdyn::EngineFx&>(dsp).engine;
}

// One of the compressors at 20:1 with the smallest knee, driven one sample
// at a time by a square at half the rate (its peak and mean square are
// steady, and the detector's 80 Hz high-pass lets it through) at -6 dBFS.
class Stepper {
public:
    explicit Stepper(EffectDef const& def) : fx_(def, kRate), bus_(def.id == "orvelin.stock.bus-comp") {
        fx_.set(bus_ ? int{StockBusComp::kRatio} : int{acvdyn::CompFx::kRatio}, 1.0f);
        if (!bus_)
            fx_.set(acvdyn::CompFx::kKnee, 0.0f);
        compress(false);
    }
    // THRESH at -50 dB (44 dB over) or at 0 dB (none).
    void compress(bool on) {
        fx_.set(bus_ ? int{StockBusComp::kThresh} : int{acvdyn::CompFx::kThresh}, on ? 0.0f : 1.0f);
    }
    // The reduction after each of `n` samples; with Opto's slow stage when
    // `effective`.
    std::vector<float> run(std::size_t n, bool effective = false) {
        acvdyn::Comp const& e = engineOf(*fx_.dsp);
        std::vector<float> out;
        out.reserve(n);
        ScopedFlushToZero ftz;
        for (std::size_t i = 0; i < n; ++i) {
            float l = sign_ * 0.5f, r = l;
            sign_ = -sign_;
            fx_.dsp->process(&l, &r, 1, fx_.ctx);
            out.push_back(effective ? std::fmax(e.gr, e.slowGr) : e.gr);
        }
        return out;
    }

private:
    Fx fx_;
    bool bus_;
    float sign_ = 1.0f;
};

// Milliseconds until `curve` first reaches `level`.
double msUntil(std::vector<float> const& curve, float level, bool rising) {
    for (std::size_t i = 0; i < curve.size(); ++i)
        if (rising ? curve[i] >= level : curve[i] <= level)
            return 1000.0 * static_cast<double>(i + 1) / kRate;
    return -1.0;
}

TEST(StockClassicCompTimes, AttackAndReleaseAtFifty) {
    struct Case {
        EffectDef const& def;
        double attackMs, releaseMs;
    } const cases[] = {
        {orvl_effect_stock_comp_opto(), 10.0, 282.84},
        {orvl_effect_stock_comp_vca(), 2.236, 100.0},
        {orvl_effect_stock_comp_vintage(), 4.472, 244.95},
        {orvl_effect_stock_bus_comp(), 1.732, 273.86},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def.name);
        Stepper s(c.def);
        s.run(4410);  // the detector settles
        s.compress(true);
        std::vector<float> const attack = s.run(static_cast<std::size_t>(kRate * 0.2));
        float const full = attack.back();
        EXPECT_NEAR(full, 0.95f * 44.0f, 0.3f) << "20:1, 44 dB over";
        EXPECT_NEAR(msUntil(attack, full * (1.0f - std::exp(-1.0f)), true), c.attackMs, 0.03 * c.attackMs + 0.03);
        s.compress(false);
        // 50 ms are too short for Opto's slow stage to charge.
        std::vector<float> const release = s.run(static_cast<std::size_t>(kRate * 2.0), true);
        EXPECT_NEAR(msUntil(release, full * std::exp(-1.0f), false), c.releaseMs, 0.03 * c.releaseMs);
    }
}

TEST(StockClassicCompTimes, OptosSlowStageLetsGoWithSixTimesTheRelease) {
    struct Case {
        EffectDef const& def;
        double tauMs;  // of the reduction's fall, late in the release
    } const cases[] = {
        {orvl_effect_stock_comp_opto(), 6.0 * 282.84},
        {orvl_effect_stock_comp_vca(), 100.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def.name);
        Stepper s(c.def);
        s.run(4410);
        s.compress(true);
        s.run(static_cast<std::size_t>(kRate * 3.0));  // about three of the slow stage's seconds
        s.compress(false);
        std::vector<float> const fall = s.run(static_cast<std::size_t>(kRate * 2.0), true);
        // From 0.5 s after the release starts to 0.6 s.
        auto const at = [&](double seconds) { return fall[static_cast<std::size_t>(seconds * kRate)]; };
        double const tau = 100.0 / std::log(at(0.5) / at(0.6));
        EXPECT_NEAR(tau, c.tauMs, 0.02 * c.tauMs);
        if (c.tauMs > 1000.0) {
            EXPECT_GT(at(1.0), 0.5f * 41.8f) << "still held up after a second";
        }
    }
}

}  // namespace
}  // namespace orvl::fx::test
