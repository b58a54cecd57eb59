// What every built-in instrument owes the framework, through its CLAP
// plug-in: at its defaults, with every value at its minimum or maximum and
// with each value alone at its minimum or maximum, a chord played and let go
// stays finite and bounded and allocates nothing (values set, notes on and
// off and blocks processed under the allocation guard); silence (once idle)
// leaves the buffers as the wrapper cleared them; every section of its page stays on
// the page.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AllocGuard.h"
#include "InstrumentKit.h"
#include "WrapperHarness.h"
#include "fx/Entries.h"
#include "stock/StockKit.h"

namespace orvl::fx::test {
namespace {

struct Setting {
    std::string label;
    std::vector<double> values;
};

std::vector<Setting> settings(EffectDef const& def) {
    std::vector<double> defaults, lows, highs;
    for (ParamDef const& p : def.params) {
        defaults.push_back(p.def);
        lows.push_back(p.lo);
        highs.push_back(p.hi);
    }
    std::vector<Setting> out{{"the defaults", defaults}, {"every value at its minimum", lows},
                             {"every value at its maximum", highs}};
    for (std::size_t i = 0; i < def.params.size(); ++i) {
        for (bool high : {false, true}) {
            Setting s{def.params[i].name + (high ? " at its maximum" : " at its minimum"), defaults};
            s.values[i] = high ? highs[i] : lows[i];
            out.push_back(std::move(s));
        }
    }
    return out;
}

class InstrumentConformance : public ::testing::TestWithParam<char const*> {
protected:
    EffectDef const& def() const {
        std::string const id = GetParam();
        if (id == "orvelin.drums")
            return *orvl_effect_drums();
        if (id == "orvelin.fm")
            return *orvl_effect_fm();
        if (id == "orvelin.orvelind")
            return *orvl_effect_orvelind();
        if (id == "orvelin.acid")
            return *orvl_effect_acid();
        if (id == "orvelin.organ")
            return *orvl_effect_organ();
        if (id == "orvelin.strings")
            return *orvl_effect_strings();
        if (id == "orvelin.tines")
            return *orvl_effect_tines();
        return *orvl_effect_orvelinpoly();
    }
};

TEST_P(InstrumentConformance, AChordStaysFiniteBoundedAndAllocatesNothing) {
    EffectDef const& d = def();
    std::vector<int> const chord = d.id == "orvelin.drums" ? std::vector<int>{36, 38, 40, 46} : std::vector<int>{48, 55, 64, 71};
    for (Setting const& s : settings(d)) {
        SCOPED_TRACE(s.label);
        Instance fx(d, 48000.0);
        ASSERT_TRUE(fx.activeOk());
        Stereo out(256);
        th_events on, values, off;
        th_events_init(&on);
        th_events_init(&values);
        th_events_init(&off);
        for (std::size_t i = 0; i < s.values.size(); ++i)
            th_events_param(&values, 0, static_cast<clap_id>(i), s.values[i]);
        for (int key : chord) {
            th_events_note(&on, CLAP_EVENT_NOTE_ON, 10, static_cast<std::int16_t>(key), 0.9);
            th_events_note(&off, CLAP_EVENT_NOTE_OFF, 20, static_cast<std::int16_t>(key), 0.0);
        }
        float peak = 0.0f;
        bool finite = true;
        orvl::test::AllocGuard guard;
        for (int block = 0; block < 8; ++block) {
            th_events const* ev = block == 0 ? &values : block == 1 ? &on : block == 4 ? &off : nullptr;
            fx.run(out, 256, ev);
            for (std::size_t i = 0; i < 256; ++i) {
                finite = finite && std::isfinite(out.l[i]) && std::isfinite(out.r[i]);
                peak = std::max(peak, std::fabs(out.l[i]));
            }
        }
        EXPECT_EQ(guard.count(), 0u);
        EXPECT_TRUE(finite);
        EXPECT_LT(peak, 64.0f);
    }
}

// Frames a fresh instance renders before it may leave the buffers alone: the
// organ plays out its speaker's tail (a denormal guard of 1e-20 runs
// through it) before it goes idle.
std::uint32_t settling(std::string const& id) { return id == "orvelin.organ" ? 513u : 0u; }

TEST_P(InstrumentConformance, SilenceComesBackAsTheWrapperClearedIt) {
    Instance fx(def(), 44100.0);
    if (std::uint32_t const frames = settling(GetParam())) {
        Stereo tail(frames);
        fx.run(tail, frames);
    }
    for (std::uint32_t block : {1u, 31u, 256u, 1024u}) {
        Stereo out(block, 0.3f, -0.3f);
        fx.run(out, block);
        for (std::uint32_t i = 0; i < block; ++i)
            ASSERT_TRUE(out.l[i] == 0.0f && out.r[i] == 0.0f) << block;
    }
}

TEST_P(InstrumentConformance, EverySectionStaysOnThePage) {
    EffectDef const& d = def();
    std::vector<Setting> const all = settings(d);
    for (std::size_t k = 0; k < 3; ++k) {
        PageCanvas canvas(d);
        canvas.values = all[k].values;
        std::unique_ptr<Dsp> dsp = d.make();
        ASSERT_TRUE(dsp->hasView());
        for (int section = -1; section <= 6; ++section) {
            canvas.draws.clear();
            canvas.view.section = section;
            dsp->draw(canvas.view);
            EXPECT_FALSE(canvas.draws.empty());
            for (Draw const& draw : canvas.draws)
                EXPECT_TRUE(onPage(draw)) << all[k].label << ", section " << section << ": " << draw.op << " at "
                                          << draw.x << ", " << draw.y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Each, InstrumentConformance,
                         ::testing::Values("orvelin.drums", "orvelin.orvelinpoly", "orvelin.orvelind", "orvelin.fm",
                                           "orvelin.acid", "orvelin.organ", "orvelin.strings", "orvelin.tines"),
                         [](::testing::TestParamInfo<char const*> const& info) {
                             std::string s = info.param;
                             return s.substr(s.find('.') + 1);
                         });

}  // namespace
}  // namespace orvl::fx::test
