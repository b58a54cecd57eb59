// The channel strip's page curve against what the strip does: steady sines
// through every band shape, every cut slope of both cuts and the resonant
// high-pass, measured after they settle, at 44.1 and 48 kHz, match the
// curve within 0.1 dB. Seconds of audio per setting: too slow under
// emulation.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OwnEffectKit.h"
#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ChannelStrip.h"

namespace orvl::fx::test {
namespace {

using namespace strip;

TEST(StockChannelStripSweep, ThePageCurveIsWhatTheStripDoes) {
    struct Case {
        char const* what;
        Values values;
    } const cases[] = {
        {"low shelf +9 dB", {{kLowGain, 0.875f}}},
        {"low bell -6 dB", {{kLowGain, 0.25f}, {kLowType, 1.0f}, {kLowQ, 1.0f}}},
        {"lo mid bell +12 dB", {{kLoMidGain, 5.0f / 6.0f}, {kLoMidQ, 0.6f}}},
        {"hi mid bell -12 dB", {{kHiMidGain, 1.0f / 6.0f}, {kHiMidQ, 0.1f}}},
        {"high shelf +6 dB", {{kHighGain, 0.75f}, {kHighFreq, 0.3f}}},
        {"high bell -9 dB", {{kHighGain, 0.125f}, {kHighType, 1.0f}}},
        {"low cut 6 dB", {{kLoCut, 1.0f}, {kLoCutType, 0.0f}, {kLoCutFreq, 0.4f}}},
        {"low cut 12 dB", {{kLoCut, 1.0f}, {kLoCutType, 0.4f}, {kLoCutFreq, 0.4f}}},
        {"low cut 18 dB", {{kLoCut, 1.0f}, {kLoCutType, 0.6f}, {kLoCutFreq, 0.4f}}},
        {"low cut 24 dB", {{kLoCut, 1.0f}, {kLoCutType, 1.0f}, {kLoCutFreq, 0.4f}}},
        {"high cut 6 dB", {{kHiCut, 1.0f}, {kHiCutType, 0.0f}, {kHiCutFreq, 0.6f}}},
        {"high cut 12 dB", {{kHiCut, 1.0f}, {kHiCutType, 0.4f}, {kHiCutFreq, 0.6f}}},
        {"high cut 18 dB", {{kHiCut, 1.0f}, {kHiCutType, 0.6f}, {kHiCutFreq, 0.6f}}},
        {"high cut 24 dB", {{kHiCut, 1.0f}, {kHiCutType, 1.0f}, {kHiCutFreq, 0.6f}}},
        {"resonant high-pass", {{kHpfCutoff, 0.6f}, {kHpfReso, 1.0f}}},
        {"everything", {{kHpfCutoff, 0.4f}, {kHpfReso, 0.5f}, {kLoCut, 1.0f}, {kLowGain, 0.7f}, {kLoMidGain, 0.3f},
                        {kHiMidGain, 0.8f}, {kHighGain, 0.2f}, {kHiCut, 1.0f}, {kHiCutFreq, 0.8f}, {kEqOutput, 0.4f}}},
    };
    constexpr double kAmplitude = 0.1;
    for (double rate : {44100.0, 48000.0}) {
        for (Case const& c : cases) {
            // A neutral compressor (1:1) and the gate open from -120 dB.
            Fx fx(orvl_effect_stock_channel_strip(), static_cast<float>(rate));
            fx.set(kCompRatio, 0.0f);
            for (auto const& [index, v] : c.values)
                fx.set(index, v);
            Response const curve(fx.values.data(), static_cast<float>(rate));
            for (int k = 0; k <= 24; ++k) {
                double const hz = 30.0 * std::pow(500.0, k / 24.0);  // 30 Hz .. 15 kHz
                fx.dsp->prepare(static_cast<float>(rate));
                fx.apply();
                std::vector<float> const out = fx.run(sine(hz, rate, static_cast<std::size_t>(rate * 0.6), kAmplitude));
                double const db = toDb(goertzel(out, hz, rate, static_cast<std::size_t>(rate * 0.3)) / kAmplitude);
                ASSERT_NEAR(db, curve.db(static_cast<float>(hz)), 0.1)
                    << c.what << " at " << hz << " Hz, " << rate << " Hz";
            }
        }
    }
}

}  // namespace
}  // namespace orvl::fx::test
