// The O2 delays' pages show the tempo their set last saw while the audio
// side keeps setting new ones: the one value a page reads of its processor
// is an atomic, released by set and acquired by draw (ThreadSanitizer holds
// the test to it).

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "OwnEffectKit.h"
#include "fx/Entries.h"

namespace orvl::fx::test {
namespace {

TEST(DelayTempoThreads, ThePageDrawsWhileTheTempoMoves) {
    // The header's time at 60 and 120 bpm: O2 Delay's "1/8D", Diff Delay's
    // "1/16D".
    struct Case {
        EffectDef const* def;
        std::set<std::string> headers;
    } const cases[] = {{orvl_effect_stock_delay(), {"750 ms", "375 ms"}},
                       {orvl_effect_stock_diff_delay(), {"375 ms", "188 ms"}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id);
        std::unique_ptr<Dsp> dsp = c.def->make();
        dsp->prepare(48000);
        std::vector<float> values;
        for (ParamDef const& p : c.def->params)
            values.push_back(p.def);

        // The audio side keeps going until the page has drawn twenty times
        // after its first block, so the two overlap however the threads are
        // scheduled.
        std::atomic<bool> started{false}, done{false};
        std::atomic<int> drawsWhileRunning{0};
        std::thread audio([&] {
            Ctx ctx;
            ctx.sr = 48000;
            std::vector<float> l(64, 0.1f), r(64, -0.1f);
            for (int block = 0; block < 200 || drawsWhileRunning.load() < 20; ++block) {
                ctx.bpm = block % 2 == 0 ? 60.0 : 120.0;
                dsp->set(values.data(), ctx);
                dsp->process(l.data(), r.data(), 64, ctx);
                started = true;
            }
            done = true;
        });
        std::set<std::string> seen;
        while (!done.load()) {
            bool const running = started.load();
            PageCanvas canvas(*c.def);
            dsp->draw(canvas.view);
            for (Draw const& d : canvas.of("text"))
                if (d.x == 160 && d.align == 2)
                    seen.insert(d.text);
            if (running)
                drawsWhileRunning.fetch_add(1);
        }
        audio.join();
        for (std::string const& s : seen)
            EXPECT_TRUE(c.headers.count(s)) << s;
        EXPECT_FALSE(seen.empty());
    }
}

}  // namespace
}  // namespace orvl::fx::test
