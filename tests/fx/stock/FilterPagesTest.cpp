// The filter pages as the screen reaches them: the catalogue keeps one
// instance of each effect that never processes, so a page drawn from it
// shows the sweeps at rest (the auto wah at CENTER, a sweep at LOW FREQ)
// however another instance of the effect moves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicAutoWah.h"
#include "fx/stock/ClassicSweep.h"
#include "plugins/FxCatalog.h"
#include "plugins/ScreenPages.h"
#include "clap/ScreenCanvas.h"

namespace orvl::fx::test {
namespace {

// Keeps the texts and polylines a page draws, with the defaults as values.
class Recorder : public ScreenCanvas {
public:
    explicit Recorder(EffectDef const& def) : def_(def) {}
    std::vector<std::string> texts;
    std::vector<std::vector<float>> lines;

    std::uint32_t color(char const* role) override { return PageCanvas::color(role ? role : "text"); }
    double value(std::uint32_t id) override { return id < def_.params.size() ? def_.params[id].def : 0.0; }
    void fillRect(float, float, float, float, std::uint32_t) override {}
    void strokeRect(float, float, float, float, float, std::uint32_t) override {}
    void line(float, float, float, float, float, std::uint32_t) override {}
    void polyline(float const* xy, std::uint32_t count, float, std::uint32_t) override {
        lines.emplace_back(xy, xy + 2 * count);
    }
    void text(float, float, float, float, char const* s, std::uint32_t, std::uint32_t, std::uint32_t) override {
        texts.emplace_back(s);
    }
    void meter(float, float, float, float, float, float, bool) override {}
    void image(float, float, std::uint32_t, std::uint32_t, std::uint32_t const*, std::uint32_t) override {}

private:
    EffectDef const& def_;
};

Recorder catalogueDraw(EffectDef const& def) {
    Recorder page(def);
    FxPlugin const* record = FxCatalog::get().find(def.id);
    EXPECT_NE(record, nullptr) << def.id;
    if (!record || !record->inst())
        return page;
    EXPECT_TRUE(screen::open(record->inst()));
    ScreenFocus focus{};
    focus.cursor = -1;
    screen::draw(record->inst(), page, focus);
    screen::close(record->inst());
    return page;
}

TEST(FilterPages, TheCataloguesInstanceShowsTheSweepsAtRest) {
    // Another instance plays loud and moves its sweep.
    EffectDef const& wah = orvl_effect_stock_auto_wah();
    Fx playing(wah);
    playing.run(noise(8000, 3));
    ASSERT_GT(playing.as<acvfilt::AutoWah>().liveHz(), 600.0f);

    Recorder const resting = catalogueDraw(wah);
    EXPECT_NE(std::find(resting.texts.begin(), resting.texts.end(), "500 Hz"), resting.texts.end())
        << "the subtitle shows CENTER";
    ASSERT_GE(resting.lines.size(), 2u);
    EXPECT_EQ(resting.lines[resting.lines.size() - 2], resting.lines.back()) << "the live curve is the resting one";

    for (EffectDef const* def : {&orvl_effect_stock_hp_sweep(), orvl_effect_stock_lp_sync()}) {
        SCOPED_TRACE(def->id);
        Fx moving(*def);
        moving.run(noise(30000, 5));
        Recorder const page = catalogueDraw(*def);
        ASSERT_GE(page.lines.size(), 3u);
        EXPECT_EQ(page.lines[page.lines.size() - 3], page.lines.back()) << "the live curve sits at LOW FREQ";
        EXPECT_NE(page.lines[page.lines.size() - 2], page.lines.back());
    }
}

}  // namespace
}  // namespace orvl::fx::test
