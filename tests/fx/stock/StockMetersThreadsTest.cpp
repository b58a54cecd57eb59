// A page draws its meters while the audio side publishes them: every value a
// page reads of the processor is a relaxed atomic (ThreadSanitizer holds the
// test to it).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "OwnEffectKit.h"
#include "StockProbe.h"

namespace orvl::fx::test {
namespace {

TEST(StockMetersThreads, ThePageDrawsWhileTheAudioRuns) {
    EffectDef const& def = orvl::test::stockProbeDef();
    orvl::test::StockProbe dsp;
    dsp.prepare(48000);
    std::vector<float> values;
    for (ParamDef const& p : def.params)
        values.push_back(p.def);
    Ctx ctx;
    ctx.sr = 48000;
    dsp.set(values.data(), ctx);

    // The audio side keeps going until the page has drawn twenty times
    // after its first block, so the two overlap however the threads are
    // scheduled.
    std::atomic<bool> started{false}, done{false};
    std::atomic<int> drawsWhileRunning{0};
    std::thread audio([&] {
        std::vector<float> l(64), r(64);
        std::uint32_t seed = 1;
        for (int block = 0; block < 200 || drawsWhileRunning.load() < 20; ++block) {
            for (std::size_t i = 0; i < l.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                l[i] = r[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            }
            dsp.process(l.data(), r.data(), 64, ctx);
            started = true;
        }
        done = true;
    });
    float loudest = 0;
    while (!done.load()) {
        bool const running = started.load();
        PageCanvas canvas(def);
        canvas.view.section = 2;
        dsp.draw(canvas.view);
        for (Draw const& d : canvas.of("meter"))
            loudest = std::max(loudest, d.points[0]);
        if (running)
            drawsWhileRunning.fetch_add(1);
    }
    audio.join();
    EXPECT_GT(loudest, 0.0f) << "the page saw the audio's levels";
}

}  // namespace
}  // namespace orvl::fx::test
