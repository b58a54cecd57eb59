// One busy frame of the App painted into a 320 x 240 image, then hashed as
// lookNow does around a touch: a list screen with a notice, under a page
// overlay (argument 1) or with the knob and slider bands (argument 0; an
// overlay hides the bands). The budget for paint and hash together is 3 ms.

#include <benchmark/benchmark.h>

#include <juce_graphics/juce_graphics.h>

#include <memory>

#include "Fixtures.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/Theme.h"

using namespace orvl;

namespace {

struct ListScreen final : IScreen {
    ScreenId id() const override { return ScreenId(3); }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    bool usesSlider() const override { return true; }
    void draw(juce::Graphics& g, int w, int h, bool, bool editing) override {
        g.fillAll(theme().base);
        std::vector<SettingRow> rows;
        for (int i = 0; i < 12; ++i) rows.push_back({"Row " + std::to_string(i), std::to_string(i * 7)});
        page::drawTitle(g, w, "SAMPLE EDIT", "", false);
        page::drawRows(g, w, h, rows, 2, editing, RowCell(), -1);
    }
};

void BM_PaintBusyFrameAndLook(benchmark::State& state) {
    fonts::installBundledFonts();
    test::TempRoots roots;
    Project project = test::largeProject({}, newProject());
    App app(project);
    app.stack.push(std::make_unique<ListScreen>());
    app.ui.qlinkMode = true;
    for (int s = 0; s < 8; ++s) {
        project.qlinks[static_cast<std::size_t>(s)].t = 1 + static_cast<std::uint8_t>(s);
        app.ui.qlinkValues[static_cast<std::size_t>(s)] = 10 * s;
    }
    OverlayModel m;
    m.title = "TRACK ACTIONS";
    for (int i = 0; i < 10; ++i) {
        OverlayField f;
        f.kind = OverlayField::Kind::number;
        f.label = "Setting " + std::to_string(i);
        f.value = i;
        m.fields.push_back(f);
    }
    juce::Image image(juce::Image::ARGB, 320, 240, true);
    std::uint64_t sink = 0;
    for (auto _ : state) {
        if (state.range(0) == 1) app.stack.openOverlay(m);
        app.notify("Saved", "Project saved to the card", 1u << 30);
        sink ^= app.lookNow(image);
    }
    benchmark::DoNotOptimize(sink);
}

}  // namespace

BENCHMARK(BM_PaintBusyFrameAndLook)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
