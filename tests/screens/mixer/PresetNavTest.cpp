/*
 * Checks how plug-in presets are found on disk and how the preset list is moved through, using
 * real files in a temporary folder. The folder tests call the naming, directory and listing
 * functions directly. The navigation tests build a plug-in with its own presets and files beside
 * them, then take a PresetNav that has already been refreshed. The rows are a snapshot: changed
 * files show after refresh(), and a changed folder after build().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempRoots.h"
#include "screens/mixer/PresetNav.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

// The id is built before the name is moved away; the other order would leave it without the name.
FxPlugin effect(std::string name, bool instrument = false) {
    FxPlugin p;
    p.id = "card." + name;
    p.name = std::move(name);
    p.instrument = instrument;
    return p;
}

// One byte is enough, because the listing tests depend on names and file types, not on valid
// preset content.
void touch(fs::path const& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

std::vector<std::string> namesOf(std::vector<presets::Preset> const& list) {
    std::vector<std::string> out;
    for (presets::Preset const& p : list)
        out.push_back(p.name);
    return out;
}

TEST(PresetFolders, FolderNamesAndTheirPlaces) {
    FxPlugin stockDelay;
    stockDelay.id = "orvelin.stock.delay";
    FxPlugin peq;
    peq.id = "orvelin.stock.peq2-shelf";
    struct Case {
        presets::Identity id;
        // Characters that are not allowed in file names are dropped, not replaced, so "AC/DC:
        // Fuzz?" becomes "ACDC Fuzz". In the last case the maker is empty, and its part disappears
        // together with the dash after it.
        char const* folder;
    } const cases[] = {
        {presets::identityOf(stockDelay), "AIR Music Technology - MPC - AIR Delay"},
        {presets::identityOf(peq), "Akai Professional - MPC - PEQ 2-Band, 2-Shelf"},
        {presets::identityOf(effect("AC/DC: Fuzz?")), "Orvelin - MPC - ACDC Fuzz"},
        {{"a\"b*c/d:e<f>g?h\\i|j", "", "f", 0, false}, "MPC - abcdefghij"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(presets::folderName(c.id), c.folder);

    presets::Identity const synth = presets::identityOf(effect("Keys", true));
    // Each root gives two folders, in the order of the roots. A slash is added even after a root
    // that ends with one, hence "B//".
    EXPECT_EQ(presets::readDirs({"A", "B/"}, synth),
              (std::vector<std::string>{"A/Plugin Presets/Instruments/Orvelin - MPC - Keys",
                                        "A/Synths/Orvelin - MPC - Keys/Presets",
                                        "B//Plugin Presets/Instruments/Orvelin - MPC - Keys",
                                        "B//Synths/Orvelin - MPC - Keys/Presets"}));
    EXPECT_EQ(presets::readDirs({"A"}, presets::identityOf(effect("Fx")))[0],
              "A/Plugin Presets/Insert Effects/Orvelin - MPC - Fx");
    EXPECT_TRUE(presets::readDirs({}, synth).empty());
}

TEST(PresetFolders, OnlyPresetFilesAreListedOnceAndSortedByName) {
    test::TempDir root;
    presets::Identity const id = presets::identityOf(effect("Fx"));
    std::vector<std::string> const dirs = presets::readDirs({root.path().string()}, id);
    fs::path const effects = dirs[0], synths = dirs[1];
    // The extension matches in either case. A file called just ".xpl" has no name left to show,
    // and "c.xpl.bak" ends in another extension.
    for (char const* name : {"b.xpl", "A.XPL", "notes.txt", ".xpl", "c.xpl.bak"})
        touch(effects / name);
    touch(synths / "a2.xpl");
    // Folders are not searched deeper, and a folder is not listed even when its name ends in .xpl.
    touch(effects / "sub" / "deep.xpl");
    fs::create_directories(effects / "x.xpl");
    // A link to a file is listed under its own name, even though its target is listed too; a link
    // whose target does not exist is left out.
    fs::create_symlink(effects / "b.xpl", synths / "linked.xpl");
    fs::create_symlink(effects / "gone.xpl", synths / "dangling.xpl");

    std::string const r = root.path().string();
    // The same root is given twice, yet each file must appear once.
    std::vector<presets::Preset> const listed = presets::list({r, r}, id);
    EXPECT_EQ(namesOf(listed), (std::vector<std::string>{"A", "a2", "b", "linked"}));
    EXPECT_EQ(listed[0].path, (effects / "A.XPL").string());
    // -1 marks a preset that came from a file and not from the plug-in's own list.
    EXPECT_EQ(listed[0].ownIndex, -1);
    EXPECT_TRUE(presets::list({(root / "none").string()}, id).empty());
}

// A plug-in with own presets in the folders given (empty: inside the plug-in) and its roots.
struct NavFixture {
    test::TempDir root;
    std::unique_ptr<FxPlugin> plugin = std::make_unique<FxPlugin>(effect("Fx"));

    // The folder shown in the list is the one that directly holds the location's file. Only the
    // path is made up here, nothing is written to disk. The order of calls sets the index seen in
    // keys such as "own:1".
    void own(std::string name, std::string folder) {
        FxPlugin::OwnPreset p;
        p.name = std::move(name);
        if (!folder.empty())
            p.location = (root / "factory" / folder / (p.name + ".preset")).string();
        plugin->presets.push_back(p);
    }
    // Creates the file in the first folder read for the plug-in and returns its path. Calling it
    // for an existing file is harmless and serves to get the path.
    fs::path file(std::string const& name) {
        fs::path const f = fs::path(presets::readDirs({root.path().string()}, presets::identityOf(*plugin))[0]) / name;
        touch(f);
        return f;
    }
    // The nav keeps the plug-in's pointer, so it must not outlive the fixture. The second root is
    // never created, so every test also covers a missing one.
    PresetNav nav() {
        PresetNav n(plugin.get(), {root.path().string(), (root / "card").string()});
        n.refresh("");
        return n;
    }
};

// Folders appear in brackets. presetIndex is read only for rows that are not folders.
std::vector<std::string> shown(PresetNav const& nav) {
    std::vector<std::string> out;
    for (PresetNav::Row const& r : nav.rows)
        out.push_back(r.isFolder ? "[" + r.name + "]" : nav.presets[static_cast<std::size_t>(r.presetIndex)].name);
    return out;
}

TEST(PresetNav, OwnPresetFoldersShowOnlyWhenThereAreTwoOrMore) {
    NavFixture one;
    one.own("Deep", "Bass");
    one.own("Sub", "Bass");
    one.file("Mine.xpl");
    // Both own presets lie in "Bass", so a folder row would add nothing and the list stays flat.
    EXPECT_EQ(shown(one.nav()), (std::vector<std::string>{"Deep", "Sub", "Mine"}));

    NavFixture two;
    two.own("Saw", "lead");
    two.own("Deep", "Bass");
    two.own("Plain", "");
    two.own("Sub", "Bass");
    two.file("Mine.xpl");
    PresetNav nav = two.nav();
    EXPECT_EQ(shown(nav), (std::vector<std::string>{"[Bass]", "[lead]", "Plain", "Mine"}));
    EXPECT_EQ(nav.focused(), nullptr);  // a folder row
    nav.folder = "Bass";
    nav.build();
    EXPECT_EQ(shown(nav), (std::vector<std::string>{"Deep", "Sub"}));
    // "Deep" was the second preset added, so its index is 1 although it is the first row here.
    EXPECT_EQ(PresetNav::keyOf(*nav.focused()), "own:1");

    // Turning past a folder's end opens the next folder; past the last folder's end it stays.
    nav.moveAcross(5);
    EXPECT_EQ(nav.folder, "lead");
    EXPECT_EQ(shown(nav), (std::vector<std::string>{"Saw"}));
    nav.moveAcross(1);
    EXPECT_EQ(nav.folder, "lead");
    EXPECT_EQ(nav.focus, 0);
    nav.moveAcross(-3);
    EXPECT_EQ(nav.folder, "Bass");
    // Steps left over at a folder's edge are dropped: -3 from the only row of "lead" stops on the
    // last row of "Bass".
    EXPECT_EQ(nav.focus, 1);
    nav.moveAcross(-9);
    EXPECT_EQ(nav.folder, "Bass");  // the root's presets are not a folder to move back into
    EXPECT_EQ(nav.focus, 0);
}

TEST(PresetNav, RefreshFocusesASavedFileAndKeepsTheFocusOtherwise) {
    NavFixture f;
    f.own("Saw", "lead");
    f.own("Deep", "Bass");
    for (int i = 0; i < 9; ++i)
        f.file("P" + std::to_string(i) + ".xpl");
    PresetNav nav = f.nav();
    // Two folder rows and nine files.
    ASSERT_EQ(nav.rows.size(), 11u);
    nav.folder = "lead";
    nav.build();
    fs::path const saved = f.file("P7b.xpl");
    nav.refresh(saved.string());
    // The saved file is not in an own-preset folder, so refresh leaves "lead" for the root, where
    // its row is.
    EXPECT_EQ(nav.folder, "");
    ASSERT_NE(nav.focused(), nullptr);
    EXPECT_EQ(nav.focused()->name, "P7b");
    EXPECT_EQ(PresetNav::keyOf(*nav.focused()), saved.string());
    // Rows 0 and 1 are folders, P0 to P7 take 2 to 9, and P7b sorts in before P8. The top then
    // moves to 5 to bring row 10 into view.
    EXPECT_EQ(nav.focus, 10);
    EXPECT_EQ(nav.top, 5);

    fs::remove(saved);
    fs::remove(f.file("P8.xpl"));
    nav.refresh("");
    // Removing P7b and P8 leaves ten rows, so focus 10 becomes 9.
    EXPECT_EQ(nav.focus, 9);  // kept, clamped to the shorter list
    EXPECT_LE(nav.top, nav.focus);
    EXPECT_GE(nav.top + PresetNav::kRows - 1, nav.focus);
    EXPECT_EQ(nav.top, 4);
}

TEST(PresetNav, NewPresetsAreSavedOnTheInternalStorage) {
    NavFixture f;
    PresetNav const nav = f.nav();
    EXPECT_EQ(nav.savePath("Warm"),
              f.root.path().string() + "/Plugin Presets/Insert Effects/Orvelin - MPC - Fx/Warm.xpl");
    // Changed after the nav was made: savePath reads the plug-in at each call, so the folder
    // follows.
    f.plugin->instrument = true;
    EXPECT_EQ(nav.savePath("Warm"), f.root.path().string() + "/Plugin Presets/Instruments/Orvelin - MPC - Fx/Warm.xpl");
    EXPECT_TRUE(nav.rows.empty());
    EXPECT_EQ(nav.focused(), nullptr);
}

}  // namespace
}  // namespace orvl
