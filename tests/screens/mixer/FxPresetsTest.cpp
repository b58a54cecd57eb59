/*
 * Previews, loads, saves and deletes presets through the preset screen, with preset files on disk.
 * A preview goes straight into the slots while the opening state is kept: the next preview starts
 * from it, CANCEL returns to it, and a save replaces it. Files are known by their path and a
 * plug-in's own presets by their index, and only files can be deleted. Messages and questions end
 * up in the fake host, where the tests read the log and answer a question by running
 * overlayAction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PresetsFixture.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::PresetsFixture;
using test::warmth;

TEST(FxPresets, APreviewReplacesTheLastOneAndDoItLoadsOnce) {
    PresetsFixture f;
    f.file("A", "1 10\n2 20\n");
    f.file("B", "1 30\n");
    std::vector<FxSlot> const opening = f.slots;
    FxPresetsScreenA* s = f.open();
    ASSERT_NE(s, nullptr);
    f.focusOn("A");
    s->softKey(1, false);
    EXPECT_EQ(f.value(1), 10);
    EXPECT_EQ(f.value(2), 20);
    EXPECT_TRUE(s->animating());
    f.focusOn("B");
    s->softKey(1, false);
    EXPECT_EQ(f.value(1), 30);
    EXPECT_EQ(f.value(2), 5);  // B applied to the opening state, not on top of A
    EXPECT_EQ(f.slots[0].preset, "B");
    EXPECT_EQ(f.slots[1], opening[1]);  // another plug-in's slot is left alone

    // CANCEL puts the opening state back, preset name and all.
    s->softKey(0, false);
    EXPECT_EQ(f.host.topScreen(), nullptr);
    EXPECT_EQ(f.slots, opening);

    s = f.open();
    f.focusOn("A");
    s->softKey(1, false);
    std::string const path = f.dir() + "/A.xpl";
    // The confirmation must keep what the preview already loaded; reading the file again would
    // fail here.
    fs::remove(path);  // a second load would now fail
    s->push();
    EXPECT_EQ(f.host.topScreen(), nullptr);
    EXPECT_TRUE(f.logged("notice Preset loaded / A"));
    EXPECT_EQ(f.value(1), 10);
    EXPECT_EQ(f.slots[0].preset, "A");
}

TEST(FxPresets, AFailedLoadAfterAPreviewLeavesTheOpeningState) {
    PresetsFixture f;
    f.file("A", "1 10\n");
    std::string const bad = f.file("Bad", "");
    // Overwrites the fixture's file with a state that names another plug-in, which makes the load
    // fail.
    std::ofstream(bad) << "<pluginstate><version file=\"1\"/><PLUGIN file=\"test.other\" name=\"Other\"/></pluginstate>";
    std::vector<FxSlot> const opening = f.slots;
    FxPresetsScreenA* s = f.open();
    f.focusOn("A");
    s->softKey(1, false);
    f.focusOn("Bad");
    EXPECT_FALSE(s->loadFocused());
    EXPECT_TRUE(f.logged("message PRESET / This preset is for Other."));
    // The failed load also takes back the preview of A. With loadedKey empty, DO IT has nothing
    // loaded to confirm and tries the file again.
    EXPECT_EQ(f.slots, opening);
    EXPECT_TRUE(s->loadedKey.empty());
    s->softKey(2, false);  // DO IT fails the same way: the screen stays
    EXPECT_EQ(f.host.topScreen(), s);
}

TEST(FxPresets, SavingAsksBeforeReplacingAndBecomesTheNewStart) {
    PresetsFixture f;
    f.file("Warm", "1 99\n");
    FxPresetsScreenA* s = f.open();
    // The name entry starts from this name, so its DO IT meets the existing Warm file and has to
    // ask.
    s->nav.saveName = "Warm";
    f.slots[0].set(1, 42);
    s->softKey(1, true);  // SAVE
    ASSERT_NE(f.host.topScreen(), s);
    f.host.topScreen()->softKey(2, false);  // the name entry's DO IT with "Warm"
    ASSERT_TRUE(f.host.overlay);
    EXPECT_EQ(f.host.overlay->title, "SAVE PRESET");
    EXPECT_EQ(f.host.overlay->fields.at(0).text, "Replace Warm?");
    f.host.closeOverlay();  // CANCEL writes nothing
    FxSlot probe;
    std::string error, text;
    std::ifstream(f.dir() + "/Warm.xpl") >> text;
    EXPECT_NE(text.find("state"), std::string::npos);

    s->softKey(1, true);
    f.host.topScreen()->softKey(2, false);
    ASSERT_TRUE(f.host.overlay);
    // The action and the model are copied out first, so running the action does not depend on what
    // closing the overlay leaves in the host.
    auto const action = f.host.overlayAction;
    OverlayModel const model = *f.host.overlay;
    f.host.closeOverlay();
    action(model);
    EXPECT_TRUE(f.logged("notice Preset saved / Warm"));
    EXPECT_EQ(s->currentKey, f.dir() + "/Warm.xpl");
    ASSERT_NE(s->nav.focused(), nullptr);
    EXPECT_EQ(s->nav.focused()->name, "Warm");
    EXPECT_EQ(f.slots[0].preset, "Warm");
    EXPECT_EQ(f.slots[1].preset, "Warm");  // every edited slot with an effect
    std::ifstream in(f.dir() + "/Warm.xpl");
    std::string const saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file is read back into a separate slot, so the 42 can only come from what was saved and
    // not from the live slot.
    ASSERT_TRUE(presets::fromXml(saved, f.plugin(), probe, error)) << error;
    EXPECT_EQ(f.plugin().value(probe, 1), 42);

    // After the save CANCEL keeps the saved settings.
    s->softKey(0, false);
    EXPECT_EQ(f.value(1), 42);
    EXPECT_EQ(f.slots[0].preset, "Warm");
}

TEST(FxPresets, DeletingOwnPresetsIsRefusedAndFilesGoAfterTheQuestion) {
    PresetsFixture f;
    FxPlugin p = warmth();
    p.id = "test.factory";
    p.name = "Factory";
    // Bass One gets index 0 and Lead One index 1, hence the key "own:1" for the slot's preset
    // below.
    for (char const* folder : {"Bass", "Lead"}) {
        FxPlugin::OwnPreset own;
        own.name = std::string(folder) + " One";
        own.location = "/presets/" + std::string(folder) + "/" + own.name + ".fxp";
        p.presets.push_back(own);
    }
    test::ListedPlugin factory(std::move(p));
    f.slots[0].id = "test.factory";
    f.slots[0].preset = "Lead One";
    FxPresetsScreenA* s = f.open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->nav.folder, "Lead");  // opened on the slot's preset
    EXPECT_EQ(s->currentKey, "own:1");
    s->softKey(2, true);
    EXPECT_TRUE(f.logged("message DELETE / Delete failed: factory preset."));
    // A plug-in without an instance cannot load its own preset.
    factory.plugin().loaded = true;
    factory.plugin().made = true;
    std::vector<FxSlot> const before = f.slots;
    EXPECT_FALSE(s->loadFocused());
    EXPECT_TRUE(f.logged("message PRESET / Load failed."));
    EXPECT_EQ(f.slots, before);
    s->softKey(0, true);  // SHIFT with key 0: nothing
    EXPECT_EQ(s->nav.folder, "Lead");
    s->softKey(0, false);  // BACK onto the folder left
    EXPECT_EQ(s->nav.folder, "");
    EXPECT_EQ(s->nav.rows.at(static_cast<std::size_t>(s->nav.focus)).name, "Lead");
    s->softKey(2, true);  // a folder row: nothing
    EXPECT_FALSE(f.host.overlay);
    f.host.popScreen();

    // The folder follows the slot's plug-in, so the slot is switched back before the file is
    // written and the screen opened again.
    f.slots[0].id = "test.warmth";
    std::string const path = f.file("Gone", "1 1\n");
    s = f.open();
    f.focusOn("Gone");
    s->softKey(2, true);
    ASSERT_TRUE(f.host.overlay);
    EXPECT_EQ(f.host.overlay->fields.at(0).text, "Delete Gone?");
    // Running the action stands for answering yes. Gone was the only file, so the list must be
    // empty afterwards and not just the file removed.
    f.host.overlayAction(*f.host.overlay);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(s->nav.rows.empty());
}

}  // namespace
}  // namespace orvl
