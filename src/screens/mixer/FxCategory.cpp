/*
 * Sorts a listed plug-in into a browser folder by exact, case-sensitive lookup in constant tables.
 * Instruments go by their category word alone. Effects are tried first as stock effects by stock
 * name, then against one fixed id, then by category word. Whatever the input, some non-empty
 * folder name comes back.
 */
#include "screens/mixer/FxCategory.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "fx/stock/StockFx.h"

namespace orvl {

namespace {

// Both members only refer to their text and elements. That holds because the tables are constants
// at namespace scope and so live as long as the program.
struct Group {
    char const* category;
    std::initializer_list<std::string_view> names;
};

Group const kStockGroups[] = {
    {"Dynamics",
     {"AIR Channel Strip", "AIR Compressor", "AIR Limiter", "AIR Maximizer", "AIR Noise Gate", "AIR Pumper",
      "AIR Transient", "Bus Compressor", "Color Compressor", "Compressor Opto", "Compressor VCA",
      "Compressor Vintage", "Mother Ducker", "Mother Ducker Input", "Transient Shaper"}},
    {"EQ/Filter",
     {"AIR Filter", "AIR Filter Gate", "HP Filter", "HP Filter Sweep", "HP Filter Sync", "HP Shelving Filter",
      "LP Filter", "LP Filter Sweep", "LP Filter Sync", "LP Shelving Filter", "PEQ 2-Band, 2-Shelf", "PEQ 4-Band"}},
    {"Harmonic",
     {"AIR Amp Sim", "AIR Diode Clip", "AIR Distortion", "AIR Freq Shift", "AIR Lo-Fi", "AIR Soft Clipper",
      "AIR Talk Box", "AIR Tube Drive", "Decimator", "Distortion Amp", "Distortion Custom", "Distortion Fuzz",
      "Distortion Grimey", "Distortion Overdrive", "Frequency Shifter", "Resampler"}},
    {"Modulation",
     {"AIR Ensemble", "AIR Flanger", "AIR Fuzz-Wah", "AIR Half Speed", "AIR Multi-Chorus", "AIR Phaser",
      "AIR Pitch Shifter", "AIR Stereo Width", "Auto Wah", "Autopan", "Autopan Sync", "Chorus 2-voice",
      "Chorus 4-voice", "Flanger", "Flanger 2", "Flanger Sync", "Phaser 1", "Phaser 2", "Phaser Sync", "Tremolo",
      "Tremolo Sync"}},
};

// Category words of effects, the first equal word winning.
Group const kWordGroups[] = {
    {"Delay/Reverb", {"delay", "reverb"}},
    {"Dynamics", {"compressor", "limiter", "gate", "expander", "transient-shaper", "mixing", "mastering"}},
    {"EQ/Filter", {"equalizer", "filter"}},
    {"Harmonic", {"distortion", "frequency-shifter", "glitch"}},
    {"Modulation", {"chorus", "flanger", "phaser", "tremolo", "pitch-shifter"}},
    {"Utility", {"utility", "mono"}},
};

Group const kInstrumentGroups[] = {
    {"Synthesizer", {"synthesizer"}},
    {"Sampler", {"sampler"}},
    {"Drum", {"drum", "drum-machine"}},
    {"Keys", {"piano", "organ"}},
};

// Groups are searched in table order, so a name listed twice takes the earlier group. The result
// points at a table's literal or at the caller's fallback.
template <std::size_t N>
char const* lookUp(Group const (&groups)[N], std::string_view name, char const* otherwise) {
    for (Group const& g : groups)
        if (std::find(g.names.begin(), g.names.end(), name) != g.names.end())
            return g.category;
    return otherwise;
}

}  // namespace

std::string fxCategoryOf(std::string const& id, std::string const& word, bool instrument) {
    if (instrument)
        return lookUp(kInstrumentGroups, word, "Other");
    // The id decides before the word, so the category word of a stock effect is not consulted. A
    // stock name in none of the four groups lands in Delay/Reverb, so a stock effect of another
    // kind needs an entry above.
    if (stockfx::Copy const* copy = stockfx::byId(id))
        return lookUp(kStockGroups, copy->stockName, "Delay/Reverb");
    if (id == "orvelin.vintage")
        return "Vintage Effects";
    return lookUp(kWordGroups, word, "Other");
}

}  // namespace orvl
