/*
 * Checks the notice about plug-ins the catalogue refused: an empty list opens nothing and leaves
 * an open overlay as it is, while a filled one gives one line per plug-in until OK closes it. The
 * list is shared state in FxCatalog, so each test swaps in its own before calling
 * showRejectedEffects.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "AppFixture.h"
#include "plugins/FxCatalog.h"

namespace orvl::test {
namespace {

// Puts a refused list in the catalogue for the test and the old one back after.
struct RefusedList {
    std::vector<FxCatalog::ScanResult> saved;
    explicit RefusedList(std::vector<FxCatalog::ScanResult> list) {
        saved = std::exchange(FxCatalog::get().refused, std::move(list));
    }
    ~RefusedList() { FxCatalog::get().refused = std::move(saved); }
};

class AppRejectedEffectsTest : public AppTest {};

TEST_F(AppRejectedEffectsTest, NothingLeftOutLeavesTheOverlayAlone) {
    RefusedList none({});
    // An overlay is already up, so a notice opened for the empty list would show as a changed
    // title.
    OverlayModel open = makeConfirm("KEEP", "Already up.", "DO IT");
    app->stack.openOverlay(open);
    app->showRejectedEffects();
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "KEEP");
    app->stack.closeOverlay();
    app->showRejectedEffects();
    EXPECT_FALSE(app->stack.overlay);
}

TEST_F(AppRejectedEffectsTest, LeftOutPlugInsAreNamedUntilOk) {
    RefusedList some({{"/p/a.clap", "com.a.verb", "failed its test"}, {"/p/b.clap", "", "not a plug-in file"}});
    app->showRejectedEffects();
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "PLUGINS NOT LOADED");
    ASSERT_EQ(app->stack.overlay->model.fields.size(), 2u);
    // The id names the plug-in; the second entry's is empty, so its path is shown.
    EXPECT_EQ(app->stack.overlay->model.fields[0].text, "com.a.verb: failed its test");
    EXPECT_EQ(app->stack.overlay->model.fields[1].text, "/p/b.clap: not a plug-in file");
    app->overlaySoftKey(2);
    EXPECT_FALSE(app->stack.overlay);
}

}  // namespace
}  // namespace orvl::test
