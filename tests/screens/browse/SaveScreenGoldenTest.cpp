// Pictures of the save screen (the list focused, NAME, FORMAT being edited,
// the SHIFT keys, an empty folder) and of the full-screen folder picker,
// drawn from views built in code.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/browse/orvl_test_screens_browse --gtest_filter='SaveGolden*'

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Golden.h"
#include "screens/browse/SaveScreen.h"

namespace orvl {
namespace {

// Draws save views built by hand into a 320 by 240 image and compares each image with the golden
// of the given name. No storage root, host or navigation object takes part, so a changed picture
// comes from the drawing code or from the two view builders below. The image is cleared when it is
// made, so pixels the drawing leaves alone are the same on each run.
juce::Image paint(std::function<void(juce::Graphics&)> const& draw) {
    juce::Image img(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(img);
    draw(g);
    return img;
}

SaveFolderPickView folderView(int files, bool atRoot) {
    SaveFolderPickView v;
    v.entries.push_back({"Drums", "/r/Drums", true});
    v.entries.push_back({"Live Set", "/r/Live Set", true});
    // Files are numbered from 1 and follow the two folders; with files at 0 the list holds the
    // folders alone.
    for (int i = 1; i <= files; ++i)
        v.entries.push_back({"Song " + std::to_string(i) + ".xpj", "/r/s" + std::to_string(i), false});
    v.path = "/r";
    v.rootLabel = "Internal";
    v.atRoot = atRoot;
    v.empty = v.entries.empty();
    v.listsFiles = true;
    return v;
}

SaveView saveView(int row, bool empty) {
    SaveView v;
    v.folder = empty ? SaveFolderPickView{} : folderView(6, false);
    if (empty) {
        v.folder.rootLabel = "External";
        v.folder.atRoot = true;
        v.folder.listsFiles = true;
    }
    // With six files, index 6 is "Song 5.xpj" (two folders, then Song 1 at index 2), and top 2
    // puts Song 1 in the first visible line, so the list is drawn scrolled.
    v.folder.focus = 6;
    v.folder.top = 2;
    v.row = row;
    v.name = "Night Drive";
    v.formatLabel = "MPC2000XL";
    v.severalFormats = true;
    v.hasName = true;
    return v;
}

TEST(SaveGolden, SaveScreenInItsStates) {
    struct Case {
        char const* golden;
        int row;
        bool empty, shift, editing;
    } const cases[] = {
        {"save-list", 0, false, false, false},
        {"save-name", 1, false, false, false},
        {"save-format-editing", 2, false, false, true},
        {"save-shift", 0, false, true, false},
        {"save-empty", 1, true, false, false},
    };
    for (Case const& c : cases) {
        // Row 0 is the list, 1 is NAME and 2 is FORMAT, as in the save screen's own navigation.
        SaveView const v = saveView(c.row, c.empty);
        EXPECT_TRUE(test::matchesGolden(
            paint([&](juce::Graphics& g) { drawSaveScreen(g, v, 320, 240, c.shift, c.editing); }), c.golden));
    }
}

TEST(SaveGolden, FolderPicker) {
    SaveFolderPickView v = folderView(0, false);
    // folderView turns file listing on; the picker shows folders alone, so it is turned off again
    // here.
    v.listsFiles = false;
    v.entries.push_back({"Loops", "/r/Loops", true});
    v.focus = 1;
    EXPECT_TRUE(test::matchesGolden(
        paint([&](juce::Graphics& g) { drawSaveFolderPickScreen(g, v, 320, 240, false, "SELECT"); }), "folder-pick"));
}

}  // namespace
}  // namespace orvl
