// The O2 Amp Sim: a neutral amp passes a small sine at unity behind its
// delay; the cabinet switch (steady, fading, pending, a return that cancels
// the wait, fades to and from "D.I.") at 44.1 and 48 kHz and what the fade
// sounds like at its ends; silence through any bias and soft clip; the mono
// mode; the drive's automatic make-up.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/AmpSim.h"

namespace orvl::fx::test {
namespace {

// CAB MODEL's value for a model.
float cab(int model) { return static_cast<float>(model) / 10.0f; }

TEST(StockAmpSim, ANeutralAmpPassesASmallSineAtUnityBehindItsDelay) {
    double const rate = 44100, amp = 0.01;
    std::vector<float> const in = sine(1000, rate, 8820, amp);
    Rendered const y = runPlugin(*orvl_effect_stock_amp_sim(), {{StockAmpSim::kCabModel, cab(0)}}, in, in, rate);
    EXPECT_NEAR(toDb(goertzel(y.l, 1000, rate, 4410) / amp), 0.0, 0.01);
    for (std::size_t n = 4410; n < in.size(); ++n)
        ASSERT_NEAR(y.l[n], in[n - 15], 0.015 * amp) << n;  // the blocker's 0.6 degrees at 1 kHz
}

TEST(StockAmpSim, TheCabinetSwitch) {
    struct Step {
        int model;   // CAB MODEL set before the frames run (-1: no set)
        int frames;  // then processed
        int current, pending, fadeLeft;
    };
    struct Case {
        float rate;
        int length;
        std::vector<Step> steps;
    };
    auto const script = [](int n) {
        return std::vector<Step>{
            {1, 0, 1, -1, 0},               // after prepare: in at once
            {1, 500, 1, -1, 0},             // steady
            {10, 0, 10, -1, n},             // a change fades
            {-1, 100, 10, -1, n - 100},
            {5, 0, 10, 5, n - 100},         // a second change waits
            {2, 0, 10, 2, n - 100},         // the latest request waits
            {10, 0, 10, -1, n - 100},       // back to the current: no wait
            {5, 0, 10, 5, n - 100},
            {-1, n - 100, 10, 5, 0},        // the fade ends ...
            {-1, 1, 5, -1, n - 1},          // ... and the waiting model fades in on the next frame
            {-1, n - 1, 5, -1, 0},
            {0, 0, 0, -1, n},               // to "D.I." fades
            {-1, n, 0, -1, 0},
            {3, 0, 3, -1, n},               // and from it
            {-1, n + 10, 3, -1, 0},
        };
    };
    Case const cases[] = {{44100.0f, 441, script(441)}, {48000.0f, 480, script(480)}, {96000.0f, 960, script(960)}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.rate);
        Fx fx(*orvl_effect_stock_amp_sim(), c.rate);
        auto& amp = fx.as<StockAmpSim>();
        EXPECT_EQ(amp.fadeLength(), c.length);
        std::vector<float> noise = test::noise(4096, 5, 0.3f);
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            Step const& step = c.steps[s];
            if (step.model >= 0)
                fx.set(StockAmpSim::kCabModel, cab(step.model));
            std::vector<float> l(noise.begin(), noise.begin() + step.frames), r = l;
            fx.process(l, r);
            EXPECT_EQ(amp.model(), step.current) << "step " << s;
            EXPECT_EQ(amp.pendingModel(), step.pending) << "step " << s;
            EXPECT_EQ(amp.fadeLeft(), step.fadeLeft) << "step " << s;
        }
        // A reset in the middle of a fade with a model waiting: the next set
        // takes its model at once.
        fx.set(StockAmpSim::kCabModel, cab(6));
        fx.set(StockAmpSim::kCabModel, cab(8));
        ASSERT_GT(amp.fadeLeft(), 0);
        ASSERT_EQ(amp.pendingModel(), 8);
        fx.dsp->prepare(c.rate);
        fx.apply();
        EXPECT_EQ(amp.model(), 8);
        EXPECT_EQ(amp.pendingModel(), -1);
        EXPECT_EQ(amp.fadeLeft(), 0);
    }
}

TEST(StockAmpSim, AFadeMovesLinearlyFromTheOldCabinetToTheNew) {
    // Hiss through "D.I." gives the signal the cabinets see (times the
    // output gain; the cabinets are linear). From it the test builds what
    // "Brit" all along sounds like, and a switch to "Radio" at frame 1000:
    // the Radio's filters start cleared there and take over in 441 steps
    // (within rounding: the test scales before the filters, the effect after,
    // and a 90 Hz high-pass at 44.1 kHz magnifies the difference).
    std::size_t const frames = 3000, at = 1000, length = 441;
    std::vector<float> const in = noise(frames, 11, 0.4f);
    auto const render = [&](int first, int then) {
        Fx fx(*orvl_effect_stock_amp_sim());
        fx.values[StockAmpSim::kDrive] = 0.6f;
        fx.values[StockAmpSim::kCabModel] = cab(first);
        fx.dsp->prepare(fx.ctx.sr);  // the first set after prepare takes its model at once
        fx.apply();
        std::vector<float> l(in.begin(), in.begin() + at), r = l;
        fx.process(l, r);
        fx.set(StockAmpSim::kCabModel, cab(then));
        std::vector<float> l2(in.begin() + at, in.end()), r2 = l2;
        fx.process(l2, r2);
        l.insert(l.end(), l2.begin(), l2.end());
        return l;
    };
    std::vector<float> const di = render(0, 0);
    StockAmpSim::Cabinet brit, radio;
    brit.design(1, 44100.0f);
    radio.design(10, 44100.0f);
    std::vector<float> old(frames), fresh(frames, 0.0f);
    for (std::size_t n = 0; n < frames; ++n) {
        old[n] = brit.run(di[n], 0);
        if (n >= at)
            fresh[n] = radio.run(di[n], 0);
    }
    auto const weight = [&](std::size_t n) {
        return n >= at && n - at < length ? static_cast<float>(length - (n - at)) / static_cast<float>(length) : 0.0f;
    };
    std::vector<float> const britAllAlong = render(1, 1), switched = render(1, 10), fromDi = render(0, 10);
    for (std::size_t n = 0; n < frames; ++n) {
        ASSERT_NEAR(britAllAlong[n], old[n], 2e-4f) << n;
        if (n < at)
            continue;
        float const c = weight(n);
        ASSERT_NEAR(switched[n], fresh[n] + c * (old[n] - fresh[n]), 2e-4f) << n;
        ASSERT_NEAR(fromDi[n], fresh[n] + c * (di[n] - fresh[n]), 2e-4f) << n;
    }
    EXPECT_EQ(weight(at), 1.0f) << "the first frame of a fade is the old cabinet's";
    EXPECT_GT(peakOf(fresh, at + length), 0.05f);
}

TEST(StockAmpSim, SilenceStaysSilentAtAnyBiasAndSoftClip) {
    std::vector<float> const silence(2048, 0.0f);
    for (float bias : {0.0f, 0.3f, 1.0f})
        for (float soft : {0.0f, 0.5f, 1.0f})
            for (float drive : {0.0f, 1.0f}) {
                Rendered const y = runPlugin(*orvl_effect_stock_amp_sim(),
                                             {{StockAmpSim::kBias, bias},
                                              {StockAmpSim::kSoftClip, soft},
                                              {StockAmpSim::kDrive, drive},
                                              {StockAmpSim::kCabModel, cab(7)}},
                                             silence, silence);
                ASSERT_EQ(peakOf(y.l), 0.0f) << bias << " " << soft << " " << drive;
                ASSERT_EQ(peakOf(y.r), 0.0f) << bias << " " << soft << " " << drive;
            }
}

TEST(StockAmpSim, MonoRunsTheAverageAndWritesItToBoth) {
    std::vector<float> const l = noise(4000, 3, 0.5f), r = noise(4000, 4, 0.5f);
    std::vector<float> mid(l.size());
    for (std::size_t i = 0; i < l.size(); ++i)
        mid[i] = (l[i] + r[i]) / 2.0f;
    Values const mono{{StockAmpSim::kMode, 0.0f}, {StockAmpSim::kDrive, 0.7f}, {StockAmpSim::kBias, 0.4f}};
    Rendered const y = runPlugin(*orvl_effect_stock_amp_sim(), mono, l, r);
    Rendered const stereo = runPlugin(*orvl_effect_stock_amp_sim(),
                                      {{StockAmpSim::kDrive, 0.7f}, {StockAmpSim::kBias, 0.4f}}, mid, mid);
    for (std::size_t i = 0; i < l.size(); ++i) {
        ASSERT_EQ(y.l[i], y.r[i]) << i;
        ASSERT_EQ(y.l[i], stereo.l[i]) << i;
    }
    EXPECT_GT(peakOf(y.l), 0.05f);
}

TEST(StockAmpSim, TheDriveTakesBackFifteenPercentOfItsGain) {
    struct Case {
        float drive, output, db;
    } const cases[] = {{1.0f, 0.5f, -6.75f}, {0.0f, 0.5f, 0.0f}, {0.5f, 1.0f, 12.0f - 0.15f * 22.5f},
                       {1.0f, 0.0f, -12.0f - 6.75f}};
    for (Case const& c : cases) {
        Fx fx(*orvl_effect_stock_amp_sim());
        fx.set(StockAmpSim::kDrive, c.drive).set(StockAmpSim::kOutput, c.output);
        EXPECT_NEAR(20.0f * std::log10(fx.as<StockAmpSim>().outputGain()), c.db, 1e-4f) << c.drive;
    }
    EXPECT_FLOAT_EQ(StockAmpSim::driveDb(1.0f), 45.0f);
    // The clipper: hard at SOFT CLIP 0, the rational curve at 1.
    EXPECT_EQ(StockAmpSim::shape(2.0f, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(StockAmpSim::shape(2.0f, 1.0f), 2.0f * 31.0f / 63.0f);
    EXPECT_EQ(StockAmpSim::shape(-5.0f, 1.0f), -1.0f);
    EXPECT_FLOAT_EQ(StockAmpSim::shape(3.0f, 1.0f), 1.0f) << "the rational curve reaches 1 at 3";
    EXPECT_FLOAT_EQ(StockAmpSim::shape(-3.0f, 1.0f), -1.0f);
    EXPECT_FLOAT_EQ(StockAmpSim::shape(0.5f, 0.5f), 0.5f + 0.5f * (0.5f * 27.25f / 29.25f - 0.5f));
}

}  // namespace
}  // namespace orvl::fx::test
