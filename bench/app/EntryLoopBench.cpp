// The main loop's frame: a list page under an overlay painted into the RGB
// frame image and presented on the headless display (its XRGB conversion and
// the flip), as a pass does when a frame is due. Budget: 5 ms.

#include <benchmark/benchmark.h>

#include <juce_graphics/juce_graphics.h>

#include <memory>

#include "Fixtures.h"
#include "TempRoots.h"
#include "app/App.h"
#include "engine/Audio.h"
#include "app/EntryLoop.h"
#include "app/PanelRoutes.h"
#include "platform/PanelInput.h"
#include "app/Entry.h"
#include "engine/PcmSystem.h"
#include "plugins/NewProject.h"
#include "platform/display/MemoryDisplay.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/Theme.h"

using namespace orvl;

namespace {

// Builds its twelve rows anew on each draw, strings included, so that allocation is part of the
// measured frame. Row 4 shows the value 28.
struct ListPage final : IScreen {
    ScreenId id() const override { return ScreenId(3); }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void draw(juce::Graphics& g, int w, int h, bool, bool editing) override {
        g.fillAll(theme().base);
        std::vector<SettingRow> rows;
        for (int i = 0; i < 12; ++i)
            rows.push_back({"Row " + std::to_string(i), std::to_string(i * 7)});
        page::drawTitle(g, w, "PROGRAM EDIT", "", false);
        page::drawRows(g, w, h, rows, 2, editing, RowCell(), -1);
    }
};

// Sets up the loop's collaborators without running the loop itself: renderFrame() is called
// directly, so the waiting and input handling of a full pass stay out of the figure.
void BM_LoopFrameListUnderOverlay(benchmark::State& state) {
    fonts::installBundledFonts();
    test::TempRoots roots;
    Project project = test::largeProject({}, newProject());
    App app(project);
    app.stack.push(std::make_unique<ListPage>());
    OverlayModel m;
    m.title = "TRACK ACTIONS";
    for (int i = 0; i < 10; ++i) {
        OverlayField f;
        f.kind = OverlayField::Kind::number;
        f.label = "Setting " + std::to_string(i);
        f.value = i;
        m.fields.push_back(f);
    }
    // Opened after the page is pushed, so the overlay lies over the list and both are painted in
    // each frame.
    app.stack.openOverlay(m);
    MemoryDisplay display(320, 240, steadyClock(), roots.base().string());
    display.open();
    // The same 320 x 240 as the display above; the two sizes have to be changed together.
    juce::Image image(juce::Image::RGB, 320, 240, true);
    auto sound = makePacedSound("");
    Audio audio(*sound);
    McuReader reader;
    AppPanel panelApp(app, &audio, nullptr);
    PanelInput panel(panelApp);
    // Declared last, so it is destroyed before the app, display, image and panel it was given.
    MainLoop loop(app, audio, display, image, reader, panel);
    for (auto _ : state) {
        loop.renderFrame();
        // Runs once per frame inside the timing, so the display's event handling counts towards
        // the budget too.
        display.handleEvent();
    }
    display.close();
    benchmark::DoNotOptimize(loop.frameCount);
}

}  // namespace

BENCHMARK(BM_LoopFrameListUnderOverlay)->Unit(benchmark::kMillisecond);
