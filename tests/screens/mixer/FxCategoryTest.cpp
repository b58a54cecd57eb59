#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fx/stock/StockFx.h"
#include "screens/mixer/FxCategory.h"

namespace orvl {
namespace {

TEST(FxCategory, EveryStockCopyFallsIntoItsFolderAndTheRestIntoDelayAndReverb) {
    std::map<std::string, int> counts;
    for (stockfx::Copy const& c : stockfx::copies())
        ++counts[fxCategoryOf(c.id, "utility", false)];  // the stock name wins over any word
    // A misspelt name in the lists would move a row to Delay/Reverb. Three names of the dynamics list
    // (Color Compressor, Mother Ducker and its input) have no own copy in the table.
    EXPECT_EQ(counts, (std::map<std::string, int>{
                          {"Dynamics", 12}, {"EQ/Filter", 12}, {"Harmonic", 16}, {"Modulation", 21}, {"Delay/Reverb", 23}}));
    EXPECT_EQ(stockfx::copies().size(), 84u);
}

TEST(FxCategory, OtherPluginsByTheirWord) {
    struct Case {
        char const* id;
        char const* word;
        bool instrument;
        char const* category;
    } const cases[] = {
        {"orvelin.stock.delay", "", false, "Delay/Reverb"},
        {"orvelin.stock.lpf", "", false, "EQ/Filter"},
        {"orvelin.vintage", "distortion", false, "Vintage Effects"},
        {"card.a", "delay", false, "Delay/Reverb"},
        {"card.a", "reverb", false, "Delay/Reverb"},
        {"card.a", "mastering", false, "Dynamics"},
        {"card.a", "transient-shaper", false, "Dynamics"},
        {"card.a", "equalizer", false, "EQ/Filter"},
        {"card.a", "glitch", false, "Harmonic"},
        {"card.a", "pitch-shifter", false, "Modulation"},
        {"card.a", "mono", false, "Utility"},
        {"card.a", "utility", false, "Utility"},
        {"card.a", "Delay", false, "Other"},  // words compare exactly
        {"card.a", "analyzer", false, "Other"},
        {"card.a", "", false, "Other"},
        {"card.s", "synthesizer", true, "Synthesizer"},
        {"card.s", "sampler", true, "Sampler"},
        {"card.s", "drum", true, "Drum"},
        {"card.s", "drum-machine", true, "Drum"},
        {"card.s", "piano", true, "Keys"},
        {"card.s", "organ", true, "Keys"},
        {"card.s", "delay", true, "Other"},
        {"orvelin.stock.delay", "", true, "Other"},  // instruments go by their word alone
        {"card.s", "", true, "Other"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(fxCategoryOf(c.id, c.word, c.instrument), c.category) << c.id << " " << c.word;
}

}  // namespace
}  // namespace orvl
