/*
 * Tests the screen pages that plug-ins draw: the rule that turns off a slow page, and the open,
 * draw and close calls made through the extension. The fake plug-in reaches its Page through
 * plugin_data and notes what the host tells it during a draw. The second test runs as one
 * sequence, since the open count and the redraw request carry over from step to step.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plugins/ScreenPages.h"

using namespace orvl;

TEST(ScreenPages, ThreeSlowDrawsInARowTurnThePageOff) {
    struct Case {
        std::vector<double> ms;
        std::size_t offAt;  // 1-based draw that turns it off; 0 = stays on
    };
    // In the first case the 2.0 clears the two slow draws before it, so counting starts again at
    // 3.1 and the sixth draw is the third in a row.
    Case const cases[] = {
        {{3.5, 3.2, 2.0, 3.1, 3.3, 4.0}, 6},
        {{3.5, 3.2, 3.0, 3.1, 3.3}, 0},  // exactly 3 ms resets the count
        {{3.01, 3.01, 3.01}, 3},
        {{10, 1, 10, 1, 10}, 0},
    };
    for (Case const& c : cases) {
        FxPlugin p;
        p.name = "Slow";
        std::size_t offAt = 0;
        // account takes microseconds, hence the factor. The loop ends at the first false, which is
        // the draw that turned the page off.
        for (std::size_t i = 0; i < c.ms.size() && !offAt; ++i)
            if (!screen::account(p, c.ms[i] * 1000.0))
                offAt = i + 1;
        EXPECT_EQ(offAt, c.offAt);
        EXPECT_EQ(p.pageOff, c.offAt != 0);
    }
}

namespace {

struct Page {
    clap_plugin_t plugin{};
    bool openOk = true;
    bool withCursor = true;
    int draws = 0;
    // A value that no draw reports here, so an untouched field can be told from a reported 0.
    double seenValue = -1;
    std::uint32_t seenColor = 0;
};
Page& page(clap_plugin_t const* p) { return *static_cast<Page*>(p->plugin_data); }

// Opens only at 320 by 160, so a host that passes another size fails the test.
orvl_plugin_screen_t const kScreen{
    [](clap_plugin_t const* p, uint32_t w, uint32_t h) { return page(p).openOk && w == 320 && h == 160; },
    [](clap_plugin_t const*) {},
    [](clap_plugin_t const* p, void* canvas, orvl_host_screen_t const* host, orvl_screen_focus_t const* focus) {
        ++page(p).draws;
        page(p).seenValue = host->value(canvas, static_cast<std::uint32_t>(focus->cursor));
        page(p).seenColor = host->color(canvas, "accent");
        host->fill_rect(canvas, 0, 0, 10, 10, 0xFF000000u);
        host->request_redraw(nullptr);
        host->request_redraw(canvas);
    },
    [](clap_plugin_t const*, clap_id* ids, uint32_t capacity) {
        for (uint32_t i = 0; i < capacity; ++i)
            ids[i] = i;
        // The host must limit this answer to the room it offered; otherwise it would read ids that
        // were never written.
        return capacity + 100;  // more than there is room for
    }};
// The same page without the function for the cursor order, which is optional.
orvl_plugin_screen_t const kNoCursor{kScreen.open, kScreen.close, kScreen.draw, nullptr};

// Has no function to read a current value, so a draw can only be given the default, 0.75 for
// parameter 7.
clap_plugin_params_t const kParams{
    [](clap_plugin_t const*) { return 1u; },
    [](clap_plugin_t const*, uint32_t, clap_param_info_t* info) {
        info->id = 7;
        info->max_value = 1;
        info->default_value = 0.75;
        return true;
    },
    nullptr, nullptr, nullptr, nullptr};

void const* extension(clap_plugin_t const* p, char const* id) {
    if (!std::strcmp(id, ORVL_EXT_SCREEN))
        return page(p).withCursor ? &kScreen : &kNoCursor;
    if (!std::strcmp(id, CLAP_EXT_PARAMS))
        return &kParams;
    return nullptr;
}

}  // namespace

TEST(ScreenPages, OpenDrawOnTheNullCanvasAndClose) {
    Page pg;
    pg.plugin.plugin_data = &pg;
    pg.plugin.get_extension = extension;
    clap_plugin_t const* p = &pg.plugin;
    // The redraw request is shared by all pages; this clears one that an earlier test may have
    // left.
    screen::takeRedraw();

    EXPECT_TRUE(screen::offers(p));
    EXPECT_FALSE(screen::isOpen(p));
    ASSERT_TRUE(screen::open(p));
    // Two opens need two closes: the page still counts as open after the first.
    ASSERT_TRUE(screen::open(p));  // counted per call
    EXPECT_TRUE(screen::isOpen(p));
    screen::close(p);
    EXPECT_TRUE(screen::isOpen(p));
    screen::close(p);
    EXPECT_FALSE(screen::isOpen(p));

    EXPECT_EQ(screen::cursorOrder(p).size(), 256u);
    ScreenFocus focus{0, 7, false};
    EXPECT_GE(screen::testDraw(p, focus), 0.0);
    EXPECT_EQ(pg.draws, 1);
    EXPECT_EQ(pg.seenValue, 0.75);
    EXPECT_EQ(pg.seenColor, 0xFFFFFFFFu);
    // An unknown id reads as 0 and replaces the 0.75 seen in the draw before.
    focus.cursor = 8;  // not a parameter of the plug-in
    screen::testDraw(p, focus);
    EXPECT_EQ(pg.seenValue, 0.0);
    EXPECT_TRUE(screen::takeRedraw());  // two requests, one repaint
    EXPECT_FALSE(screen::takeRedraw());

    pg.withCursor = false;
    EXPECT_TRUE(screen::cursorOrder(p).empty());
    pg.openOk = false;
    // A refused open must not be counted, or the page would seem open with nothing to close it.
    EXPECT_FALSE(screen::open(p));
    EXPECT_FALSE(screen::isOpen(p));
    EXPECT_EQ(screen::api(nullptr), nullptr);
}
