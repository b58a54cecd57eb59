// The O2 drive pages draw while their processors run and reset (prepare on
// the audio thread, as the wrapper's reset does): the Soft Clipper's page
// reads the meters its process publishes, the Lo-Fi's both screens follow
// the song position; everything a page reads of the processor is a relaxed
// atomic (ThreadSanitizer holds the test to it).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Conformance.h"
#include "OwnEffectKit.h"
#include "Overlap.h"

namespace orvl::fx::test {
namespace {

std::vector<std::string> driveEntries() {
    return {"orvl_effect_stock_soft_clipper", "orvl_effect_stock_amp_sim",   "orvl_effect_stock_lofi",
            "orvl_effect_stock_distortion",   "orvl_effect_stock_diode_clip", "orvl_effect_stock_tube_drive"};
}

class DriveThreads : public ::testing::TestWithParam<std::string> {};

TEST_P(DriveThreads, ThePageDrawsWhileTheAudioRuns) {
    EffectDef const* def = entryDef(GetParam());
    ASSERT_NE(def, nullptr);
    std::unique_ptr<Dsp> dsp = def->make();
    dsp->prepare(48000.0f);
    std::vector<float> values;
    for (ParamDef const& p : def->params)
        values.push_back(p.def);
    values[0] = 0.9f;  // loud enough to clip and reduce
    Ctx ctx;
    ctx.sr = 48000.0f;
    dsp->set(values.data(), ctx);

    int const sections = def->pages.empty() ? 1 : static_cast<int>(def->pages.size());
    int draws = 0;
    drawWhileProcessing(
        [&](int block) {
            std::vector<float> l = noise(64, 1u + static_cast<std::uint32_t>(block)), r = l;
            if (block % 50 == 49)
                dsp->prepare(48000.0f);
            ctx.playing = (block / 100) % 2 == 0;
            ctx.beat = block * 64 * ctx.bpm / 60.0 / ctx.sr;
            dsp->set(values.data(), ctx);
            dsp->process(l.data(), r.data(), 64, ctx);
        },
        [&] {
            PageCanvas canvas(*def);
            canvas.view.section = draws++ % sections;
            dsp->draw(canvas.view);
            EXPECT_FALSE(canvas.draws.empty());
        });
}

INSTANTIATE_TEST_SUITE_P(Every, DriveThreads, ::testing::ValuesIn(driveEntries()),
                         [](::testing::TestParamInfo<std::string> const& info) { return info.param; });

}  // namespace
}  // namespace orvl::fx::test
