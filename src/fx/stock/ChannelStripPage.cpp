// The channel strip's page: six screens of two columns of cells beside the
// meter strip, around the equaliser's curve or the gate's or compressor's
// transfer graph. UI thread.

#include <cmath>
#include <limits>

#include "fx/stock/ChannelStrip.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

namespace strip {

namespace {

// The position of a screen is the section number draw tests, so GATE must stay at 4 and COMP at 5.
// All 42 parameters appear exactly once, which makes the cursor order built from this table
// complete.
std::array<Screen, 6> makeScreens() {
    return {{
        {"HPF/OUT", {{{kGain, "GAIN"}, {kEqOutput, "EQ OUT"}}, {{kHpfCutoff, "HPF"}, {kHpfReso, "RESO"}}}},
        {"LOW",
         {{{kLoCut, "LO CUT"}, {kLoCutFreq, "FREQ"}, {kLoCutType, "TYPE"}, {kLowType, "LOW TYPE"}},
          {{kLow, "LOW"}, {kLowFreq, "FREQ"}, {kLowGain, "GAIN"}, {kLowQ, "Q"}}}},
        {"MIDS",
         {{{kLoMid, "LO MID"}, {kLoMidFreq, "FREQ"}, {kLoMidGain, "GAIN"}, {kLoMidQ, "Q"}},
          {{kHiMid, "HI MID"}, {kHiMidFreq, "FREQ"}, {kHiMidGain, "GAIN"}, {kHiMidQ, "Q"}}}},
        {"HIGH",
         {{{kHigh, "HIGH"}, {kHighFreq, "FREQ"}, {kHighGain, "GAIN"}, {kHighQ, "Q"}},
          {{kHiCut, "HI CUT"}, {kHiCutFreq, "FREQ"}, {kHiCutType, "TYPE"}, {kHighType, "HIGH TYPE"}}}},
        {"GATE",
         {{{kGateThresh, "THRESH"}, {kGateDepth, "DEPTH"}, {kDenoise, "DENOISE"}, {kDenoiseThr, "DN THRESH"}},
          {{kGateAttack, "ATTACK"}, {kGateHold, "HOLD"}, {kGateRelease, "RELEASE"}}}},
        {"COMP",
         {{{kCompThresh, "THRESH"}, {kCompRatio, "RATIO"}, {kCompOutput, "OUTPUT"}, {kCompMix, "MIX"}},
          {{kCompKnee, "KNEE"}, {kCompAttack, "ATTACK"}, {kCompRelease, "RELEASE"}}}},
    }};
}

// A cell drawn as a switch box: two positions, Off and On. The shapes have
// two entries too but read "Shelf" or "Bell", so they stay value cells.
bool isSwitch(ParamDef const& p, int index) {
    // Must precede the two-choice test, which would otherwise accept the shapes.
    if (index == kLowType || index == kHighType)
        return false;
    if (p.choices.size() == 2)
        return true;
    // Without a choice list, a parameter is a switch when its range is about one step: 0 to 1 in
    // steps of 1 passes, in steps of 0.01 fails. The earlier tests make the step positive before
    // the division.
    double const range = static_cast<double>(p.hi) - p.lo;
    return p.choices.empty() && p.lo < p.hi && p.step > 0.0101 * range && std::lround(range / p.step) == 1;
}

}  // namespace

// The table is built on the first call and kept, so the references handed out stay valid.
Screen const& screen(int index) {
    static std::array<Screen, 6> const screens = makeScreens();
    return screens[static_cast<std::size_t>(index >= 0 && index <= 5 ? index : 5)];
}

// Starts with kGain, kEqOutput, kHpfCutoff, kHpfReso, then kLoCut; a changed screen table changes
// the walk with it.
std::vector<std::uint32_t> cursorOrder() {
    std::vector<std::uint32_t> out;
    for (int s = 0; s < 6; ++s)
        for (auto const& column : screen(s).columns)
            for (Cell const& c : column)
                out.push_back(static_cast<std::uint32_t>(c.param));
    return out;
}

}  // namespace strip

void StockChannelStrip::draw(View& v) {
    using namespace strip;
    // Page names and parameter definitions are read through v.effect further down.
    if (!v.effect)
        return;
    // A full copy indexed by Param, so the helpers that take the audio side's value list work on
    // it unchanged.
    float p[kCount];
    for (int i = 0; i < kCount; ++i)
        p[i] = v.value(i);
    // Held to 0 to 5 for the lookups; the page list is checked separately because its length is
    // not fixed here.
    int const shown = v.section < 0 ? 0 : v.section > 5 ? 5 : v.section;
    std::vector<PageDef> const& pages = v.effect->pages;
    std::string const pageName = static_cast<std::size_t>(shown) < pages.size() ? pages[shown].name : std::string();
    v.title("O2 Channel Strip", pageName);

    float const gateDb = o2::gateLevelDb(p[kGateThresh]);
    float const compDb = o2::compThresholdDb(p[kCompThresh]);
    // NaN stands in on the equaliser screens, which have no threshold to mark.
    float const mark = v.section == 4   ? gateDb
                       : v.section >= 5 ? compDb
                                        : std::numeric_limits<float>::quiet_NaN();
    dyn::strip(v, meters, mark, std::numeric_limits<float>::quiet_NaN());

    Screen const& s = screen(shown);
    for (int c = 0; c < 2; ++c) {
        // Columns start at 140 and 228, rows at 28, 61, 94 and 127, so four rows of 33 end at 160.
        float const x = 140.0f + 88.0f * static_cast<float>(c);
        for (std::size_t r = 0; r < s.columns[c].size(); ++r) {
            Cell const& cell = s.columns[c][r];
            float const y = 28.0f + 33.0f * static_cast<float>(r);
            if (isSwitch(v.effect->params[static_cast<std::size_t>(cell.param)], cell.param))
                page::box(v, x, y, 88, 33, cell.param, cell.label, false);
            else
                page::field(v, x, y, 88, 33, cell.param, cell.label, false);
        }
    }

    // The louder channel supplies the level for either transfer graph.
    float const level = std::fmax(meters.inLeft.read(), meters.inRight.read());
    // Tests the raw section, yet agrees with the clamped screen: below 0 falls to the equaliser
    // curve, above 5 to the compressor.
    if (v.section == 4) {
        float const depth = o2::gateDepthDb(p[kGateDepth]);
        dyn::transfer(v, 58, 30, 78, -120, 24, gateDb, level,
                      [&](float in) { return o2::gateOut(gateDb, depth, in); });
    } else if (v.section >= 5) {
        o2::CompCurve const c = o2::compCurve(p + kCompThresh);
        dyn::transfer(v, 58, 30, 78, -60, 12, compDb, level, [&](float in) { return o2::compOut(c, in); });
    } else {
        // Designs its own filters from the View's values on every draw, so the curve needs nothing
        // from the filters the audio thread is running. The rate is the one value taken from that
        // side, through an atomic.
        Response const response(p, curveRate.load(std::memory_order_relaxed));
        page::curve(v, 58, 30, 78, 128, [&](float hz) { return response.db(hz); }, -24, 24);
    }
}

}  // namespace orvl::fx
