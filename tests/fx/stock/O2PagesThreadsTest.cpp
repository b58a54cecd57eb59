// The O2 pages that show audio-side values (LFO phases, voice delays, grain
// phase, sample rate, the half speed's tempo, bar, position and playing
// flag) drawn over and over while another thread processes: every value a
// page reads of the processor is a relaxed atomic (ThreadSanitizer holds
// the test to it).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "OwnEffectKit.h"
#include "fx/Entries.h"

namespace orvl::fx::test {
namespace {

class O2PagesThreads : public ::testing::TestWithParam<EffectDef const* (*)()> {};

TEST_P(O2PagesThreads, ThePageDrawsWhileTheAudioRuns) {
    EffectDef const& def = *GetParam()();
    std::unique_ptr<Dsp> dsp = def.make();
    dsp->prepare(48000);
    std::vector<float> values;
    for (ParamDef const& p : def.params)
        values.push_back(p.def);
    Ctx ctx;
    ctx.sr = 48000;
    ctx.playing = true;
    dsp->set(values.data(), ctx);

    // The audio side keeps going until the page has drawn twenty times
    // after its first block, so the two overlap however the threads run.
    std::atomic<bool> started{false}, done{false};
    std::atomic<int> drawsWhileRunning{0};
    std::thread audio([&] {
        std::vector<float> l(64), r(64);
        std::uint32_t seed = 1;
        Ctx c = ctx;
        for (int block = 0; block < 200 || drawsWhileRunning.load() < 20; ++block) {
            for (std::size_t i = 0; i < l.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                l[i] = r[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            }
            c.beat = block * 64 * 2.0 / 48000.0;
            dsp->set(values.data(), c);
            dsp->process(l.data(), r.data(), 64, c);
            started = true;
        }
        done = true;
    });
    std::size_t calls = 0;
    while (!done.load()) {
        bool const running = started.load();
        PageCanvas canvas(def);
        dsp->draw(canvas.view);
        calls += canvas.draws.size();
        if (running)
            drawsWhileRunning.fetch_add(1);
    }
    audio.join();
    EXPECT_GT(calls, 0u);
}

INSTANTIATE_TEST_SUITE_P(Every, O2PagesThreads,
                         ::testing::Values(&orvl_effect_stock_ensemble, &orvl_effect_stock_multi_chorus,
                                           &orvl_effect_stock_flanger, &orvl_effect_stock_phaser,
                                           &orvl_effect_stock_pitch_shifter, &orvl_effect_stock_half_speed));

}  // namespace
}  // namespace orvl::fx::test
