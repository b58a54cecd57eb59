// The organ's rotary page draws on one thread while the engine renders on
// another with the rotors speeding up and braking, resetting now and then
// (prepare on the audio thread, as the wrapper's reset does): the page reads
// only the rotor angles and speeds the engine publishes as relaxed atomics
// (ThreadSanitizer holds the test to it).

#include <gtest/gtest.h>

#include <vector>

#include "InstrumentKit.h"
#include "fx/Entries.h"
#include "fx/instruments/Organ.h"
#include "stock/Overlap.h"

namespace orvl::fx::test {
namespace {

using namespace organ;

TEST(OrganThreads, TheRotaryPageDrawsWhileTheAudioRuns) {
    EffectDef const& def = *orvl_effect_organ();
    std::unique_ptr<Dsp> dsp = def.make();
    dsp->prepare(48000.0f);
    std::vector<float> values;
    for (ParamDef const& p : def.params)
        values.push_back(p.def);
    Ctx ctx;
    ctx.sr = 48000.0f;
    dsp->set(values.data(), ctx);
    int draws = 0;
    drawWhileProcessing(
        [&](int block) {
            std::vector<float> l(64, 0.0f), r(64, 0.0f);
            if (block % 100 == 99)
                dsp->prepare(48000.0f);
            if (block % 40 == 0) {
                values[kSpeed] = static_cast<float>((block / 40) % 2);
                dsp->set(values.data(), ctx);
            }
            if (block % 20 == 0)
                dsp->noteOn(48 + block % 24, 1.0f);
            if (block % 20 == 10)
                dsp->allNotesOff();
            dsp->process(l.data(), r.data(), 64, ctx);
        },
        [&] {
            PageCanvas canvas(def);
            canvas.view.section = draws++ % 3 == 0 ? 0 : 2;  // mostly the rotary page
            dsp->draw(canvas.view);
            EXPECT_FALSE(canvas.draws.empty());
        });
}

}  // namespace
}  // namespace orvl::fx::test
