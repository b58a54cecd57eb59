// The built-in instruments' own pages as the screen draws them (theme 0,
// bundled fonts): the drum machine's Kick, Snare / Clap, Hats and Toms /
// Perc pages with their previews and curves; the polyphonic synthesizer's
// filter and amplifier pages; the mono synthesizer's filter and oscillator
// pages; the FM synthesizer's main section and an operator section; the
// acid bass line's filter page; the organ's drawbars (one of them being
// edited) and its rotary speaker before any audio; the string ensemble's
// registers (one bar edited) and the electric piano's tone page.

#include <gtest/gtest.h>

#include "StockPage.h"
#include "fx/Entries.h"
#include "Golden.h"

namespace orvl::test {
namespace {

class InstrumentPageGolden : public ::testing::Test {
protected:
    void SetUp() override { useScreenLook(); }
};

TEST_F(InstrumentPageGolden, OnePerLayout) {
    struct Case {
        char const* name;
        fx::EffectDef const* def;
        std::vector<std::pair<std::uint32_t, double>> values;
        int page, cursor;
        bool editing;
    } const cases[] = {
        {"drums-kick", orvl_effect_drums(), {{2, 70}}, 0, 1, false},
        {"drums-snare-clap", orvl_effect_drums(), {{4, 80}}, 1, 6, true},
        {"drums-hats", orvl_effect_drums(), {{7, 30}, {8, 120}}, 2, 7, false},
        {"drums-toms-perc", orvl_effect_drums(), {{11, 3}, {14, 1}}, 3, 11, false},
        {"poly-osc-filter", orvl_effect_orvelinpoly(), {{4, 60}}, 0, 3, false},
        {"poly-amp", orvl_effect_orvelinpoly(), {{7, 300}, {10, 2000}}, 1, 9, true},
        {"orvelind-filter", orvl_effect_orvelind(), {{20, 60}, {29, 1}}, 3, 23, false},
        {"orvelind-oscillators", orvl_effect_orvelind(), {{8, -3}, {12, 1}}, 1, 8, false},
        {"fm-main", orvl_effect_fm(), {{0, 3}, {1, 40}}, 0, 0, false},
        {"fm-operator", orvl_effect_fm(), {{14, 3}, {15, 17}, {19, 0}}, 2, 15, false},
        {"acid-filter", orvl_effect_acid(), {{1, 80}, {4, 70}, {7, -2}}, 0, 0, false},
        {"organ-drawbars", orvl_effect_organ(), {{1, 7}, {3, 6}, {4, 6}, {5, 6}, {6, 4}, {7, 5}, {8, 6}}, 0, 4, true},
        {"organ-rotary", orvl_effect_organ(), {{13, 1}, {14, 85}}, 2, 14, false},
        {"strings-registers", orvl_effect_strings(), {{3, 35}, {5, 450}}, 0, 2, true},
        {"tines-tone", orvl_effect_tines(), {{3, 35}, {2, 70}}, 0, 1, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        StockPage page(*c.def);
        ASSERT_TRUE(page.ready());
        for (auto const& [index, value] : c.values)
            page.set(index, value);
        EXPECT_TRUE(matchesGolden(page.picture(c.page, c.cursor, c.editing), c.name));
    }
}

}  // namespace
}  // namespace orvl::test
