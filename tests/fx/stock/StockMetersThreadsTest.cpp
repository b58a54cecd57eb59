// A page draws its meters while the audio side publishes them: every value a
// page reads of the processor is a relaxed atomic (ThreadSanitizer holds the
// test to it).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "OwnEffectKit.h"
#include "Overlap.h"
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

    float loudest = 0;
    drawWhileProcessing(
        [&](int block) {
            std::vector<float> l = noise(64, 1u + static_cast<std::uint32_t>(block)), r = l;
            dsp.process(l.data(), r.data(), 64, ctx);
        },
        [&] {
            PageCanvas canvas(def);
            canvas.view.section = 2;
            dsp.draw(canvas.view);
            for (Draw const& d : canvas.of("meter"))
                loudest = std::max(loudest, d.points[0]);
        });
    EXPECT_GT(loudest, 0.0f) << "the page saw the audio's levels";
}

}  // namespace
}  // namespace orvl::fx::test
