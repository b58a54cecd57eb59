// The O2 Limiter and Maximizer never leave a sample above their ceiling:
// random, impulsive and square input, pushed by up to 40 dB, at three rates
// and every look-ahead in tenths, through the plug-in as a project plays it.
// Too slow under emulation.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OwnEffectKit.h"
#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/Limiter.h"

namespace orvl::fx::test {
namespace {

using L = StockLimiter;

std::vector<float> signal(int kind, std::size_t n, std::uint32_t seed) {
    std::vector<float> x = noise(n, seed, 1.0f);
    for (std::size_t i = 0; i < n; ++i) {
        if (kind == 1)
            x[i] = i % 997 == 0 ? (i % 2 ? 3.0f : -3.0f) : 0.01f * x[i];  // lone clicks over a hiss
        else if (kind == 2)
            x[i] = (i / 64) % 2 ? 0.9f : -0.9f;  // a square
    }
    return x;
}

TEST(StockLimiterCeiling, NothingLeavesAboveIt) {
    struct Ceiling {
        float value, linear;
    } const ceilings[] = {{1.0f, 1.0f}, {0.75f, std::pow(10.0f, -5.0f / 20.0f)}, {0.0f, 0.1f}};
    int checked = 0;
    for (EffectDef const* def : {&orvl_effect_stock_limiter(), &orvl_effect_stock_maximizer()}) {
        for (double rate : {44100.0, 48000.0, 96000.0}) {
            for (int step = 0; step <= 10; ++step) {
                for (int kind = 0; kind < 3; ++kind) {
                    Ceiling const& c = ceilings[static_cast<std::size_t>((step + kind) % 3)];
                    Values values{{L::kGain, 0.25f * static_cast<float>(kind)},
                                  {L::kCeiling, c.value},
                                  {L::kLookahead, 0.1f * static_cast<float>(step)},
                                  {L::kRelease, 0.1f}};
                    if (def == &orvl_effect_stock_maximizer())
                        values.push_back({L::kMaximizerKnee, static_cast<float>(step % 2)});
                    std::vector<float> l = signal(kind, static_cast<std::size_t>(rate / 4), 11u + step),
                                       r = signal(kind, static_cast<std::size_t>(rate / 4), 29u + step);
                    Rendered const out = runPlugin(*def, values, l, r, rate, 256);
                    float most = 0.0f;
                    for (std::size_t i = 0; i < out.l.size(); ++i)
                        most = std::fmax(most, std::fmax(std::fabs(out.l[i]), std::fabs(out.r[i])));
                    ASSERT_LE(most, c.linear) << def->name << " at " << rate << ", look-ahead " << step
                                              << " tenths, signal " << kind;
                    ++checked;
                }
            }
        }
    }
    EXPECT_EQ(checked, 2 * 3 * 11 * 3);
}

}  // namespace
}  // namespace orvl::fx::test
