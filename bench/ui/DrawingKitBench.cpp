// A whole list page (soft keys, title, rows, knob and slider bands) and a
// dialog over it, drawn into a 320 x 240 image as a frame would be.

#include <benchmark/benchmark.h>

#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/Theme.h"
#include "ui/Touch.h"

namespace {

// Times full redraws of one 320 x 240 frame: the benchmark sets the font mode and builds twelve
// rows once, then each pass paints list, slider band, knob band and dialog in that order over the
// previous pass's pixels.
void drawFrame(juce::Graphics& g, std::vector<orvl::SettingRow> const& rows) {
    using namespace orvl;
    // Resets this shared state so a frame does not start from what the previous iteration left
    // there.
    touch::drawn() = {};
    page::drawListPage(g, 320, 240, {SoftKey{"BACK"}, SoftKey{"MODE", 3, 1}, SoftKey{"DO IT"}}, "PROGRAM EDIT", rows,
                       2, false, nullptr, 188, -1);
    drawSliderBand(g, 240, "LEVEL", "-6.0 dB", 0.7, false);
    drawKnobBand(g, 320, 240,
                 {KnobCell{"CUTOFF", "1.2 kHz", "RES", "0.40"}, KnobCell{"ATTACK", "12 ms", "", ""},
                  KnobCell{"RELEASE", "250 ms", "", ""}},
                 false, 1);
    // The frame comes first because the message is placed from the y it returns.
    int const y = dlg::frame(g, "SAVE CHANGES", 320, 240);
    dlg::text(g, "The program has changes that are not saved. Save them now?", y, 60);
}

void BM_ListPageWithBandsAndDialog(benchmark::State& state) {
    orvl::fonts::installBundledFonts();
    orvl::fonts::applyPixelMode(state.range(0) != 0);
    std::vector<orvl::SettingRow> rows;
    for (int i = 0; i < 12; ++i) rows.push_back({"SETTING " + std::to_string(i), std::to_string(i * 7) + " ms"});
    rows[3].more = true;
    juce::Image img(juce::Image::RGB, 320, 240, true);
    for (auto _ : state) {
        // Built inside the loop, so the context's setup and teardown count in the measured time.
        juce::Graphics g(img);
        drawFrame(g, rows);
        benchmark::ClobberMemory();
    }
    // The mode outlives this function, so the run with argument 1 must switch it off again for
    // whatever runs next.
    orvl::fonts::applyPixelMode(false);
}
BENCHMARK(BM_ListPageWithBandsAndDialog)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
