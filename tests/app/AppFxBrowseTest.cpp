// The effect browser driven through the App's input calls.

#include <gtest/gtest.h>

#include "AppFixture.h"
#include "ListedPlugin.h"
#include "plugins/FxSlots.h"
#include "screens/mixer/FxBrowse.h"
#include "screens/mixer/FxPresets.h"

#include <filesystem>
#include <fstream>

#include "files/EffectPreset.h"
#include "screens/mixer/PresetFolders.h"

namespace orvl {
namespace {

// Builds a minimal plugin description with one parameter, id 1, going up to 100 with a default of
// 30. The tests give that parameter 70, 42 or 12, so a slot that fell back to its defaults can be
// told from one that kept its values.
FxPlugin effect(std::string id, std::string name) {
    FxPlugin p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.category = "utility";
    FxParam level;
    level.id = 1;
    level.max = 100;
    level.def = 30;
    p.params.push_back(level);
    return p;
}

// Fixture whose first main slot starts with test.a at 70 instead of the default 30. The two
// plugins are members, so they are constructed before SetUp runs and calls fxp::make.
class AppFxBrowse : public test::AppTest {
protected:
    void SetUp() override {
        Project p = test::smallProject();
        p.mainFx[0] = fxp::make("test.a", false);
        p.mainFx[0].set(1, 70);
        make(std::move(p));
        // The slot is looked up on each call and no pointer is kept, so after a load the same
        // model leads to the new project's slot.
        slotNav.slots = [this] { return std::vector<FxSlot*>{&app->project().mainFx[0]}; };
    }
    // Gives null whenever another screen is on top, which is how the tests see that the browser
    // has closed.
    FxBrowseScreenA* browser() { return dynamic_cast<FxBrowseScreenA*>(app->stack.top()); }
    // Turns onto an entry of the open category.
    void turnTo(std::string const& id) {
        std::vector<SampleEntry> const& list = browser()->nav.entries();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].path == id) {
                // The encoder takes a relative turn, so the distance is target minus focus: from
                // entry 1 to entry 3 it turns by 2. An id that is not listed fails the test.
                app->onEncoder(static_cast<int>(i) - browser()->nav.focus);
                return;
            }
        FAIL() << id;
    }

    test::ListedPlugin a{effect("test.a", "Aaa A")};
    test::ListedPlugin b{effect("test.b", "Aaa B")};
    FxSlotNav slotNav;  // the opener's model, outliving the browser
};

TEST_F(AppFxBrowse, APreviewIsHeardInTheProjectAndDoItKeepsIt) {
    app->openFxBrowse(slotNav, 0);
    ASSERT_NE(browser(), nullptr);
    EXPECT_FALSE(app->ui.editing);
    turnTo("test.b");
    app->onSoftKey(1);
    EXPECT_EQ(app->project().mainFx[0], fxp::make("test.b", false));
    app->onSoftKey(2);
    EXPECT_EQ(browser(), nullptr);
    EXPECT_EQ(app->project().mainFx[0], fxp::make("test.b", false));
}

TEST_F(AppFxBrowse, ABrowserLeftOpenByALoadRestoresNothingIntoTheNewProject) {
    app->openFxBrowse(slotNav, 0);
    turnTo("test.b");
    app->onSoftKey(1);
    ASSERT_EQ(app->project().mainFx[0].id, "test.b");

    // Both projects hold test.b in this slot, so the id alone would prove little. The value 42
    // differs from the previewed default of 30 and from the 70 of test.a, and so exposes any late
    // restore.
    Project next = test::smallProject();
    next.mainFx[0] = fxp::make("test.b", false);
    next.mainFx[0].set(1, 42);
    FxSlot const loaded = next.mainFx[0];
    {
        App::Lock hold(app->locks());
        app->files.replaceProject(std::move(next), AudioPool{});
    }
    EXPECT_EQ(browser(), nullptr);
    EXPECT_EQ(app->project().mainFx[0], loaded);
}

TEST_F(AppFxBrowse, APresetPreviewedAndConfirmedThroughThePanel) {
    FxSlot warm = app->project().mainFx[0];
    warm.set(1, 12);
    // The preset has to lie in a folder derived from the plugin's identity below the internal
    // root, so the path is asked for and not spelled out.
    std::string const dir =
        presets::readDirs({roots.internal().string()}, presets::identityOf(a.plugin()))[0];
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/Warm.xpl") << presets::toXml(a.plugin(), warm, "Warm");

    FxSlotNav none;
    none.slots = [] { return std::vector<FxSlot*>{}; };
    app->openFxPresets(none, 0);  // no slot: nothing opens
    EXPECT_EQ(dynamic_cast<FxPresetsScreenA*>(app->stack.top()), nullptr);

    app->openFxPresets(slotNav, 0);
    auto* screen = dynamic_cast<FxPresetsScreenA*>(app->stack.top());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->nav.focused(), nullptr);
    app->onSoftKey(1);  // PREVIEW
    EXPECT_EQ(app->project().mainFx[0].values, warm.values);
    EXPECT_EQ(app->project().mainFx[0].preset, "Warm");
    app->onSoftKey(2);  // DO IT
    EXPECT_EQ(dynamic_cast<FxPresetsScreenA*>(app->stack.top()), nullptr);
    EXPECT_EQ(app->project().mainFx[0].preset, "Warm");
}

}  // namespace
}  // namespace orvl
