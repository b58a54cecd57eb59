// The conformance run, proven on the test-only probe: it passes as built and
// each planted fault is named. (The run over every registered stock effect,
// at every rate and block size, is in StockConformanceNoEmuTest.cpp.)

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "Conformance.h"
#include "StockProbe.h"

namespace orvl::fx::test {
namespace {

using orvl::test::StockProbe;
using orvl::test::stockProbeDef;
using orvl::test::stockProbeEntry;
namespace probe = orvl::test::probe;

// A short run: one rate and block size, enough to reach every setting.
Conformance quick() {
    Conformance c;
    c.entry = stockProbeEntry();
    // The count is taken from the probe itself, so the stock table check passes unless a case
    // plants a different number.
    c.stockValues = static_cast<long>(stockProbeDef().params.size());
    c.rates = {48000.0};
    // Both sizes divide the 256 frames evenly, into 256 blocks and into one. The faults below are
    // looked for by their message at 48 kHz in blocks of 1, so this rate and this size have to
    // stay in the run.
    c.blocks = {1, 256};
    c.frames = 256;
    return c;
}

// Puts each problem on a line of its own for a failure message; an empty list gives an empty
// string.
std::string joined(std::vector<std::string> const& problems) {
    std::string s;
    for (std::string const& p : problems)
        s += "\n  " + p;
    return s;
}

TEST(StockConformance, TheProbeConforms) {
    std::vector<std::string> const problems = conformanceProblems(stockProbeDef(), quick());
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

// Processors with one fault each, at one setting only, so that only the
// sweep over every parameter's values finds them.
struct NanWhenHot : StockProbe {
    // set decides whether the fault is armed and process acts on it, so the fault follows the
    // values last set. The processors below that misbehave in process work the same way.
    bool hot = false;
    void set(float const* p, Ctx const& c) override {
        // Index 2 is the last of the three modes, which the sweep reaches with the value at 1.
        hot = stock::listIndex(p[probe::kMode], 3) == 2;
        StockProbe::set(p, c);
    }
    void process(float* L, float* R, int n, Ctx const& c) override {
        StockProbe::process(L, R, n, c);
        // The NaN is written after the probe has processed the block, so it cannot be overwritten
        // and does not enter the probe's own state through this call. The check on n keeps an
        // empty block from being written to.
        if (hot && n > 0)
            L[0] = std::numeric_limits<float>::quiet_NaN();
    }
};
struct LoudWithoutDrive : StockProbe {
    bool off = false;
    void set(float const* p, Ctx const& c) override {
        // An exact comparison is enough, because the sweep passes 0 itself.
        off = p[probe::kDrive] == 0.0f;
        StockProbe::set(p, c);
    }
    void process(float* L, float* R, int n, Ctx const& c) override {
        StockProbe::process(L, R, n, c);
        // The sample is twice the 1e5 limit and sits in the last frame of the right channel alone,
        // so a check that skipped a channel or the end of a block would miss it.
        if (off && n > 0)
            R[n - 1] = 2e5f;
    }
};
struct AllocatesInProcess : StockProbe {
    bool dark = false;
    std::vector<float> scratch;
    void set(float const* p, Ctx const& c) override {
        dark = p[probe::kTone] == 0.0f;
        StockProbe::set(p, c);
    }
    void process(float* L, float* R, int n, Ctx const& c) override {
        if (dark) {
            // A new vector is built for every block and moved into scratch, so the allocation
            // recurs instead of happening once. Adding its zero to the input uses the buffer
            // without changing the sound.
            scratch = std::vector<float>(static_cast<std::size_t>(n) + 1, 0.0f);
            L[0] += scratch[0];
        }
        StockProbe::process(L, R, n, c);
    }
};
struct AllocatesInSet : StockProbe {
    std::vector<float> scratch;
    void set(float const* p, Ctx const& c) override {
        // The allocation happens in set alone, so it is found only if the allocation check covers
        // set as well as process.
        if (p[probe::kFeedback] == 1.0f)
            scratch = std::vector<float>(64, p[probe::kFeedback]);
        StockProbe::set(p, c);
    }
};
struct DrawsOffThePage : StockProbe {
    void draw(View& v) override {
        StockProbe::draw(v);
        // The fill ends at 300 + 40 = 340 and 150 + 20 = 170, outside 320 x 160. It appears for
        // one section and one focused parameter only, so the page has to be drawn with each focus
        // in turn to find it.
        if (v.section == 1 && v.cursor == probe::kTime)
            v.fill(300, 150, 40, 20, v.color("accent"));
    }
};

TEST(StockConformance, EachFaultIsNamed) {
    using Edit = void (*)(EffectDef&, Conformance&);
    struct Case {
        char const* fault;
        // An edit may change the description, the run's settings or both. The lambdas capture
        // nothing, which lets them convert to this plain function pointer.
        Edit edit;
        // A piece of the expected problem text, matched anywhere within one problem. In the first
        // case DRIVE AMOUNT has 12 characters and TONE CONTROLS 13, and only the message for the
        // longer one is looked for.
        char const* named;
    } const cases[] = {
        {"a long name", [](EffectDef& d, Conformance&) { d.params[1].name = "DRIVE AMOUNT"; d.params[2].name = "TONE CONTROLS"; },
         "parameter 2 TONE CONTROLS: a name of 13 characters"},
        {"another kind", [](EffectDef& d, Conformance&) { d.params[2].kind = kInteger; }, "parameter 2 TONE: kind 7, not 9"},
        {"another range", [](EffectDef& d, Conformance&) { d.params[0].hi = 2.0f; }, "the range 0 .. 2, not 0 .. 1"},
        {"a default outside", [](EffectDef& d, Conformance&) { d.params[3].def = 1.5f; }, "the default 1.5 lies outside"},
        {"a page of nine", [](EffectDef& d, Conformance&) { d.pages[0].params.push_back(9); }, "has 9 parameters"},
        {"a page naming nothing", [](EffectDef& d, Conformance&) { d.pages[1].params.push_back(10); },
         "names parameter 10, which does not exist"},
        {"a cursor twice on one", [](EffectDef& d, Conformance&) { d.cursor[1] = 0; }, "not a permutation"},
        {"a short cursor", [](EffectDef& d, Conformance&) { d.cursor.pop_back(); }, "not a permutation"},
        {"a stock row of other size", [](EffectDef&, Conformance& c) { c.stockValues = 11; },
         "the stock table carries 11 values, the description 10"},
        {"no stock row", [](EffectDef&, Conformance& c) { c.stockValues = -1; }, "has no row for"},
        {"an id off its entry", [](EffectDef&, Conformance& c) { c.entry = "orvl_effect_stock_other"; },
         "not \"orvelin.stock.other\""},
        {"an empty text", [](EffectDef& d, Conformance&) { d.params[5].format = [](float v) { return v > 0.6f ? std::string("x") : std::string(); }; },
         "parameter 5 DEPTH: the text at 0 is empty"},
        {"a throwing summary", [](EffectDef& d, Conformance&) { d.summary = [](float const*) -> std::string { throw std::runtime_error("boom"); }; },
         "the summary at the defaults throws: boom"},
        {"NaN at one setting", [](EffectDef& d, Conformance&) { d.make = dsp<NanWhenHot>(); },
         "the output is not finite at 48 kHz in blocks of 1, every value at 1"},
        {"a wild sample at one setting", [](EffectDef& d, Conformance&) { d.make = dsp<LoudWithoutDrive>(); },
         "the output reaches 1e5 at 48 kHz in blocks of 1, parameter 1 DRIVE at 0"},
        {"an allocating process", [](EffectDef& d, Conformance&) { d.make = dsp<AllocatesInProcess>(); },
         "set or process allocates at 48 kHz in blocks of 1, parameter 2 TONE at 0"},
        {"an allocating set", [](EffectDef& d, Conformance&) { d.make = dsp<AllocatesInSet>(); },
         "set or process allocates at 48 kHz in blocks of 1, parameter 9 FEEDBACK at 1"},
        {"a page off the screen", [](EffectDef& d, Conformance&) { d.make = dsp<DrawsOffThePage>(); },
         "section 1 with parameter 6 TIME focused: a fill leaves the 320 x 160 page (300, 150, 40, 20)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case edits its own copy of the description and a new run, so one fault cannot carry
        // over into the next case.
        EffectDef def = stockProbeDef();
        Conformance run = quick();
        c.edit(def, run);
        std::vector<std::string> const problems = conformanceProblems(def, run);
        bool named = false;
        // One match is enough and other problems may stand beside it, since a single edit can
        // break more than one check.
        for (std::string const& p : problems)
            named = named || p.find(c.named) != std::string::npos;
        EXPECT_TRUE(named) << "wanted \"" << c.named << "\" among:" << joined(problems);
    }
}

}  // namespace
}  // namespace orvl::fx::test
