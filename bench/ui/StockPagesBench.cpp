// A stock page drawn on the screen's own canvas through the screen
// extension: the test probe's dials page (eight dials and a 77-point
// response curve), its page of value boxes, fields and a curve, and its
// meter strip with a transfer graph. The unit allows a page 3 ms.

#include <benchmark/benchmark.h>

#include "StockPage.h"
#include "StockProbe.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace {

void BM_StockPage(benchmark::State& state) {
    using namespace orvl;
    fonts::installBundledFonts();
    fonts::applyPixelMode(false);
    theme() = themeByIndex(0);
    test::StockPage page(test::stockProbeDef());
    if (!page.ready()) {
        state.SkipWithError("the probe offers no page");
        return;
    }
    juce::Image image(juce::Image::RGB, 320, 160, true);
    ScreenFocus focus{};
    focus.page = static_cast<std::int32_t>(state.range(0));
    focus.cursor = 1;
    for (auto _ : state) {
        page.draw(image, focus);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StockPage)->ArgName("section")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
