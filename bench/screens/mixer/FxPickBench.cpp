// The effect window's knob take-over range of a built-in's parameter whose
// stored value reads as no knob position (5 + 128 text calls), and one frame
// of the effect browser open on a category of 120 plug-ins.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "ListedPlugin.h"
#include "plugins/FxCatalog.h"
#include "plugins/FxSlots.h"
#include "screens/FakeScreenHost.h"
#include "screens/mixer/FxBrowse.h"
#include "sequencer/FxTravel.h"
#include "ui/Fonts.h"

namespace {

using namespace orvl;

// A built-in page parameter and a value between two knob positions that no position's text shows.
bool unmatched(FxPlugin const& p, FxSlot const& slot, int& index, std::uint32_t& id, double& value) {
    // Needs an effect with at least one page, as front() of an empty list is undefined; the caller
    // skips effects without pages before it calls this.
    FxPage const& page = p.pages.front();  // the page the knobs are on
    // At most the first three parameters are tried, and the position i found here becomes the knob
    // number passed to knobRange.
    for (std::size_t i = 0; i < page.params.size() && i < 3; ++i) {
        FxParam const* q = p.param(page.params[i]);
        if (!q || q->stepped)
            continue;
        // 63.5 / 127 is 0.5, halfway between knob position 63 (about 0.496) and position 64 (about
        // 0.504).
        double const v = fxFromTravel(*q, 63.5 / 127);
        std::string const text = p.text(q->id, v, slot);
        bool seen = false;
        // A coarse text, such as one rounded to whole units, reads the same here as at a
        // neighbouring position. Such a parameter is passed over, because a match would end the
        // search early and the worst case would go unmeasured.
        for (int k = 0; k <= 127 && !seen; ++k)
            seen = p.text(q->id, fxFromTravel(*q, k / 127.0), slot) == text;
        if (!seen) {
            // The three results are written on success alone, so after a false return the caller's
            // knob still holds -1.
            index = static_cast<int>(i);
            id = q->id;
            value = v;
            return true;
        }
    }
    return false;
}

void BM_KnobRangeWithoutAMatch(benchmark::State& state) {
    FxCatalog& catalog = FxCatalog::get();
    std::vector<FxSlot> slots(1);
    FxSlotNav nav;
    // The navigator gets a pointer into slots, so the vector has to outlive nav and must not be
    // resized while nav is in use.
    nav.slots = [&] { return std::vector<FxSlot*>{&slots[0]}; };
    int knob = -1;
    for (auto const& p : catalog.effects) {
        if (!p || !p->builtin || p->pages.empty())
            continue;
        // The slot is made for this effect before the search, since the parameter texts are asked
        // for with the slot as context.
        slots[0] = fxp::make(p->id, false);
        double v = 0;
        std::uint32_t id = 0;
        if (unmatched(*p, slots[0], knob, id, v)) {
            // Storing the in-between value is what sets up the case to be timed: no knob position
            // shows the same text as the stored value.
            slots[0].set(id, v);
            state.SetLabel(p->name);
            break;
        }
        knob = -1;
    }
    // Without a candidate the loop would time some other path, so the run is reported as an error
    // and left before it starts.
    if (knob < 0) {
        state.SkipWithError("no built-in parameter reads as no position");
        return;
    }
    int lo = 0, hi = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nav.knobRange(knob, false, lo, hi));
    }
}
BENCHMARK(BM_KnobRangeWithoutAMatch)->Unit(benchmark::kMicrosecond);

void BM_BrowserFrameOfALargeCategory(benchmark::State& state) {
    fonts::installBundledFonts();
    // Owns the 120 listed effects until the function returns, which is after the last frame is
    // drawn.
    std::vector<std::unique_ptr<test::ListedPlugin>> listed;
    for (int i = 0; i < 120; ++i) {
        FxPlugin p;
        p.id = "bench.glitch." + std::to_string(i);
        p.name = "Glitch " + std::to_string(i);
        p.category = "glitch";
        listed.push_back(std::make_unique<test::ListedPlugin>(std::move(p)));
    }
    std::vector<FxSlot> slots(1);
    // Entry 60 of 0 to 119 puts the slot's current effect in the middle of the long category.
    slots[0] = fxp::make("bench.glitch.60", false);
    FxSlotNav nav;
    nav.slots = [&] { return std::vector<FxSlot*>{&slots[0]}; };
    test::FakeScreenHost host;
    FxBrowseScreenA screen(nav, 0, false, host);
    screen.encoder(1);
    screen.softKey(1, false);  // the moving preview bars
    juce::Image image(juce::Image::RGB, 320, 240, true);
    for (auto _ : state) {
        // The fake clock moves on by 16 a frame, about 60 frames a second, so that the moving bars
        // are drawn at a new time in each round.
        host.nowMs += 16;
        juce::Graphics g(image);
        screen.draw(g, 320, 240, false, false);
    }
    state.counters["entries"] = static_cast<double>(screen.nav.entries().size());
    screen.committed = true;
}
BENCHMARK(BM_BrowserFrameOfALargeCategory)->Unit(benchmark::kMillisecond);

}  // namespace
