// The Classic effects' value texts and summaries: the integer steps their
// controls show, the held rates of the decimator and the resampler, the
// summaries against what the controls themselves show, and the stock
// table's names for their parameters.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/ClassicResampler.h"
#include "fx/stock/StockFx.h"

namespace orvl::fx {
namespace {

// Checks the strings that effect definitions give out, without processing audio. The case tables
// store entry functions, and def() calls one and dereferences its result. Parameter texts are
// asked for with a single value, while a summary reads a whole array, so the summary tests start
// from defaults() and overwrite what they need. The synced entries tie the two together: summary
// and RATE text must agree. The last test compares the definitions' parameter names with the rows
// of the stock table.
EffectDef const& def(EffectDef const* (*entry)()) { return *entry(); }

// Keeps index order, so v[i] belongs to params[i]. A summary gets only the bare pointer to this
// array and cannot check its length, so every parameter needs an entry here.
std::vector<float> defaults(EffectDef const& d) {
    std::vector<float> v;
    for (ParamDef const& p : d.params)
        v.push_back(p.def);
    return v;
}

TEST(ClassicTexts, ControlsShowTheirSteps) {
    struct Case {
        EffectDef const* (*entry)();
        // Index into the definition's params; it must be in range, since the lookup below is
        // unchecked.
        int param;
        float value;
        char const* text;
    } const cases[] = {
        // FEEDBK's 0 is twice as wide as its other steps; 0.1 is -79.
        {orvl_effect_stock_flanger_classic, 2, 0.1f, "-79"},
        {orvl_effect_stock_flanger_classic, 2, 0.5f, "0"},
        {orvl_effect_stock_flanger_classic, 2, 99.0f / 201.0f, "0"},
        {orvl_effect_stock_flanger_classic, 2, 0.0f, "-100"},
        {orvl_effect_stock_flanger_classic, 2, 1.0f, "100"},
        // GRIME runs 1 .. 99, 50 in the middle.
        {orvl_effect_stock_dist_grimey, 2, 0.0f, "1"},
        {orvl_effect_stock_dist_grimey, 2, 0.5f, "50"},
        {orvl_effect_stock_dist_grimey, 2, 1.0f, "99"},
        {orvl_effect_stock_dist_amp, 0, 1.0f, "100%"},
        {orvl_effect_stock_dist_amp, 1, 0.999f, "100"},
        {orvl_effect_stock_chorus4, 1, 0.0099f, "0"},
        {orvl_effect_stock_dist_custom, 2, 0.1f, "12"},
        {orvl_effect_stock_dist_custom, 3, 0.444444f, "25"},
        {orvl_effect_stock_dist_custom, 6, 0.1f, "-14.3 dB"},
        {orvl_effect_stock_dist_custom, 6, 0.5f, "0.0 dB"},
        {orvl_effect_stock_dist_custom, 8, 1.0f, "18.0 dB"},
        {orvl_effect_stock_decimator_classic, 2, 0.0f, "4"},
        {orvl_effect_stock_decimator_classic, 2, 0.69f, "24"},
        {orvl_effect_stock_decimator_classic, 1, 0.5f, "5715 Hz"},
        {orvl_effect_stock_decimator_classic, 1, 0.99f, "83 Hz"},
        {orvl_effect_stock_decimator_classic, 1, 0.995f, "71 Hz"},
        {orvl_effect_stock_resampler, 2, 1.0f, "5715 Hz"},
        {orvl_effect_stock_autopan_sync, 1, 0.0f, "8"},
        {orvl_effect_stock_autopan_sync, 1, 1.0f, "1/32"},
        {orvl_effect_stock_tremolo_sync, 1, 0.0f, "1"},
        {orvl_effect_stock_phaser_sync, 1, 1.0f, "1/16."},
    };
    for (Case const& c : cases) {
        EffectDef const& d = def(c.entry);
        EXPECT_EQ(text(d.params[static_cast<std::size_t>(c.param)], c.value), c.text)
            << d.id << " parameter " << c.param << " at " << c.value;
    }
}

// The table goes past both ends on purpose: step -3 must read like step 0 and step 140 like step
// 100, so fmtDecimHz has to clamp its argument.
TEST(ClassicTexts, HeldRates) {
    struct Case {
        int step;
        char const* text;
    } const resampler[] = {
        {0, "44100 Hz"}, {1, "43399 Hz"}, {25, "28934 Hz"}, {50, "18063 Hz"}, {75, "10588 Hz"},
        {99, "5869 Hz"}, {100, "5715 Hz"}, {-3, "44100 Hz"}, {140, "5715 Hz"},
    };
    for (Case const& c : resampler)
        EXPECT_EQ(fmtDecimHz(c.step), c.text) << c.step;
}

TEST(ClassicTexts, Summaries) {
    struct Case {
        EffectDef const* (*entry)();
        std::vector<std::pair<int, float>> values;  // over the defaults
        char const* summary;
    } const cases[] = {
        {orvl_effect_stock_decimator_classic, {}, "44100 Hz / 32 bit"},
        {orvl_effect_stock_decimator_classic, {{1, 0.5f}, {2, 0.5f}}, "5715 Hz / 18 bit"},
        {orvl_effect_stock_decimator_classic, {{1, 1.0f}, {2, 0.0f}}, "71 Hz / 4 bit"},
        {orvl_effect_stock_resampler, {}, "44100 Hz / 0"},
        {orvl_effect_stock_resampler, {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}}, "5715 Hz / 100"},
        {orvl_effect_stock_dist_amp, {{1, 0.999f}}, "100"},
        {orvl_effect_stock_dist_fuzz, {{1, 1.0f}}, "100"},
        {orvl_effect_stock_dist_grimey, {{1, 0.0f}}, "0"},
        {orvl_effect_stock_dist_custom, {{1, 0.5f}}, "50"},
        {orvl_effect_stock_dist_overdrive, {{1, 0.0099f}}, "0"},
    };
    for (Case const& c : cases) {
        EffectDef const& d = def(c.entry);
        std::vector<float> v = defaults(d);
        // Each pair replaces one default, so a case names only the values its summary depends on;
        // an empty list checks the defaults themselves.
        for (auto const& [i, x] : c.values)
            v[static_cast<std::size_t>(i)] = x;
        // An effect may have no summary, and an empty one must not be called, so this stops the
        // test first.
        ASSERT_TRUE(static_cast<bool>(d.summary)) << d.id;
        EXPECT_EQ(d.summary(v.data()), c.summary) << d.id;
    }
    // The array has just two values, so driveSummary must not read past index 1. The temporary
    // vector lives until the whole expression ends, which keeps its pointer valid during the call.
    EXPECT_EQ(acvdrive::driveSummary(std::vector<float>{1.0f, 0.999f}.data()), "100");
}

// A synced entry's summary is what its RATE shows, everywhere on RATE.
TEST(ClassicTexts, SyncedSummariesShowRate) {
    for (auto entry : {orvl_effect_stock_autopan_sync, orvl_effect_stock_tremolo_sync,
                       orvl_effect_stock_flanger_sync, orvl_effect_stock_phaser_sync}) {
        EffectDef const& d = def(entry);
        std::vector<float> v = defaults(d);
        // Counts the runs of equal text along RATE. Since last starts empty, the text at 0 counts
        // as the first change, and a text that came back later would be counted again.
        int changes = 0;
        std::string last;
        for (int i = 0; i <= 1000; ++i) {
            // RATE sits at index 1 in all four synced entries; the thousandths are fine enough to
            // land inside each division.
            v[1] = static_cast<float>(i) / 1000.0f;
            std::string const shown = text(d.params[1], v[1]);
            ASSERT_EQ(d.summary(v.data()), shown) << d.id << " at " << v[1];
            changes += shown != last;
            last = shown;
        }
        // A range cut into 1/step steps has one more position than steps. With a step of 0.125, 8
        // + 1.5 = 9.5 truncates to 9; the extra 0.5 absorbs rounding in the division.
        EXPECT_EQ(changes, static_cast<int>(1.0 / d.params[1].step + 1.5)) << d.id << ": every division is reached";
    }
    // The free entries have no summary.
    for (auto entry : {orvl_effect_stock_autopan, orvl_effect_stock_tremolo, orvl_effect_stock_flanger2,
                       orvl_effect_stock_flanger_classic, orvl_effect_stock_phaser1, orvl_effect_stock_phaser2,
                       orvl_effect_stock_chorus2, orvl_effect_stock_chorus4})
        EXPECT_FALSE(static_cast<bool>(def(entry).summary)) << def(entry).id;
}

// Works on its own copy of the string. The cast to unsigned char matters because std::toupper is
// undefined for negative values other than EOF, which a plain char can hold.
std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The maker's saved states name the values; each name must land on the
// parameter that means it.
TEST(ClassicTexts, TheStockTableNamesEachParameterInOrder) {
    EffectDef const* (*const entries[])() = {
        orvl_effect_stock_autopan,       orvl_effect_stock_autopan_sync,    orvl_effect_stock_chorus2,
        orvl_effect_stock_chorus4,       orvl_effect_stock_decimator_classic, orvl_effect_stock_dist_amp,
        orvl_effect_stock_dist_custom,   orvl_effect_stock_dist_fuzz,       orvl_effect_stock_dist_grimey,
        orvl_effect_stock_dist_overdrive, orvl_effect_stock_flanger2,       orvl_effect_stock_flanger_classic,
        orvl_effect_stock_flanger_sync,  orvl_effect_stock_phaser1,         orvl_effect_stock_phaser2,
        orvl_effect_stock_phaser_sync,   orvl_effect_stock_resampler,       orvl_effect_stock_tremolo,
        orvl_effect_stock_tremolo_sync,  orvl_effect_stock_freq_shifter_classic,
    };
    for (auto entry : entries) {
        EffectDef const& d = def(entry);
        stockfx::Copy const* row = stockfx::byId(d.id);
        // byId's result is a pointer, so it is checked before the row is read.
        ASSERT_NE(row, nullptr) << d.id;
        ASSERT_EQ(row->kind, 1) << d.id << " is saved as a map of names";
        // The sizes must agree before the loop, which indexes the row's names with the parameter's
        // index.
        ASSERT_EQ(row->names.size(), d.params.size()) << d.id;
        // Only the table's name is converted, so a definition's own name must already be in
        // capitals to match.
        for (std::size_t i = 0; i < d.params.size(); ++i)
            EXPECT_EQ(upper(row->names[i]), d.params[i].name) << d.id << " parameter " << i;
    }
}

}  // namespace
}  // namespace orvl::fx
