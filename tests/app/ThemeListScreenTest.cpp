/*
 * Drives the theme list through choosing, copying, deleting, renaming and SD card actions, then
 * checks the theme files, the name in use and the global theme(). Most tests put the cursor on a
 * name with select() and then act by a key or through the actions menu. Screens opened from the
 * list report back through shared state, and a tick() lets the list catch up before its rows are
 * checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <memory>
#include <string>

#include "AppFixture.h"
#include "screens/ActionsScreen.h"
#include "screens/RenameScreen.h"
#include "screens/ThemeListScreen.h"
#include "ui/Theme.h"
#include "ui/ThemeFiles.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class ThemeListTest : public AppTest {
protected:
    // The refresh comes before moveTo() so that the rows and inUseName match the files on disk
    // when the name is looked up.
    void SetUp() override {
        AppTest::SetUp();
        saved = theme();
        auto s = std::make_unique<ThemeListScreenA>(app->host());
        list = s.get();
        list->refresh();
        list->moveTo(list->inUseName);
        app->stack.push(std::move(s));
    }
    // Both are static state that outlives the list, so a rename left in renamed() could otherwise
    // reach the next test.
    void TearDown() override {
        theme() = saved;
        ThemeListScreenA::renamed() = {};
    }
    void select(std::string const& name) {
        // Cleared first, so a name that is not found shows as -1 instead of passing on the row
        // chosen earlier.
        list->cursor = -1;
        list->moveTo(name);
        ASSERT_GE(list->cursor, 0) << name;
    }
    fs::path file(std::string const& name) const { return fs::path(themes::dir()) / (name + ".json"); }
    // Runs the theme actions menu with the chosen action.
    void runAction(std::string const& action) {
        list->openActions();
        auto* menu = dynamic_cast<ActionsScreenA*>(app->stack.top());
        ASSERT_NE(menu, nullptr);
        auto const& options = menu->model.fields.at(0).options;
        auto at = std::find(options.begin(), options.end(), action);
        ASSERT_NE(at, options.end()) << action;
        // The distance from the start is the option's index: with "Export to SD" and "Import from
        // SD", the second gives 1.
        menu->model.fields[0].index = static_cast<int>(at - options.begin());
        menu->softKey(2, false);
    }
    // Writes the file first and then refreshes, as the new row has to exist before select() can
    // find it.
    void userTheme(std::string const& name) {
        Theme t = themeByIndex(3);
        ASSERT_TRUE(themes::save(name, t));
        list->refresh();
    }
    // Empty without an overlay, so a missing message fails the comparison instead of reading
    // through null.
    std::string messageText() const { return app->stack.overlay ? app->stack.overlay->model.fields.at(0).text : std::string(); }

    Theme saved;
    ThemeListScreenA* list = nullptr;
};

TEST_F(ThemeListTest, ChoosingMakesItCurrentAndInUse) {
    select(themeDisplayName(5));
    list->push();
    Theme expected;
    ASSERT_TRUE(themes::load(themeDisplayName(5), expected));
    EXPECT_TRUE(theme() == expected);
    EXPECT_EQ(themes::inUse(), themeDisplayName(5));
    // The pad colours in the preferences have to follow the theme as well.
    EXPECT_EQ(app->prefs.padColors.color, expected.pads);
    list->tick();
    EXPECT_EQ(list->inUseName, themeDisplayName(5));
    EXPECT_EQ(list->items[static_cast<std::size_t>(list->cursor)].name, themeDisplayName(5));
}

TEST_F(ThemeListTest, CopyLandsAmongTheUserThemes) {
    select("Orvelin");
    list->softKey(1, false);
    // The plain name is taken, so the copy gets the number 2.
    EXPECT_TRUE(fs::exists(file("Orvelin 2")));
    EXPECT_EQ(list->items.at(static_cast<std::size_t>(list->cursor)).name, "Orvelin 2");
    // An index of -1 marks a user theme.
    EXPECT_EQ(list->items.at(static_cast<std::size_t>(list->cursor)).index, -1);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Theme copied");
    EXPECT_EQ(app->notice()->text, "Orvelin 2");
}

TEST_F(ThemeListTest, BuiltInsCannotBeDeleted) {
    select("Orvelin");
    // The same key with true asks to delete; for a built-in not even the question appears.
    list->softKey(2, true);
    EXPECT_FALSE(app->stack.overlay);
}

TEST_F(ThemeListTest, DeletingTheThemeInUseFallsBackToOrvelin) {
    userTheme("Stage");
    select("Stage");
    // Puts Stage in use first, so that deleting it has to replace both the name in use and the
    // colours in theme().
    list->push();
    list->softKey(2, true);
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "DELETE THEME");
    EXPECT_EQ(messageText(), "Delete Stage?");
    app->overlaySoftKey(2);
    EXPECT_FALSE(fs::exists(file("Stage")));
    EXPECT_EQ(themes::inUse(), "Orvelin");
    Theme orvelin;
    ASSERT_TRUE(themes::load("Orvelin", orvelin));
    EXPECT_TRUE(theme() == orvelin);
}

TEST_F(ThemeListTest, RenameChecksNamesAndMovesTheFile) {
    userTheme("Stage");
    select("Stage");
    list->push();
    runAction("Rename");
    auto* entry = dynamic_cast<RenameScreenA*>(app->stack.top());
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->check);
    // An empty answer means the name is accepted. Names are compared without regard to case, and
    // the theme's own name does not count as taken.
    EXPECT_EQ(entry->check("STAGE"), "");  // its own name in another case
    EXPECT_EQ(entry->check("orvelin"), "Name already in use.");
    // Blanked over its full length, so that no letter of "Stage" can remain behind the shorter
    // "Gig".
    entry->name.text.assign(entry->name.text.size(), ' ');
    setNameText(entry->name.text, "Gig", seqTrackCharset());
    entry->softKey(2, false);
    EXPECT_FALSE(fs::exists(file("Stage")));
    EXPECT_TRUE(fs::exists(file("Gig")));
    EXPECT_EQ(themes::inUse(), "Gig");
    // The list picks up the new name here and keeps its cursor on the renamed theme.
    list->tick();
    EXPECT_EQ(list->items.at(static_cast<std::size_t>(list->cursor)).name, "Gig");
}

TEST_F(ThemeListTest, CaseOnlyRenameOnTheSameFileKeepsIt) {
    userTheme("Gig");
    // A folder that ignores case: the new name's path is the old file.
    fs::create_symlink(file("Gig"), file("GIG"));
    // The link was made after the last refresh, so the list still shows one row for the file.
    select("Gig");
    runAction("Rename");
    auto* entry = dynamic_cast<RenameScreenA*>(app->stack.top());
    ASSERT_NE(entry, nullptr);
    setNameText(entry->name.text, "GIG", seqTrackCharset());
    entry->softKey(2, false);
    // exists() follows the link, so this fails if the rename removed the old path as a leftover:
    // GIG would then point at nothing.
    EXPECT_TRUE(fs::exists(file("GIG")));
    Theme t;
    EXPECT_TRUE(themes::load("GIG", t));
}

TEST_F(ThemeListTest, CardActions) {
    userTheme("Stage");
    select("Stage");
    // Has to run before the import: it creates the card folder that Broken.json is written into,
    // and puts Stage there to be counted as already on the unit.
    runAction("Export to SD");
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Theme exported");
    EXPECT_EQ(app->notice()->text, "SD card: Orvelin/Themes");
    fs::path const card = fs::path(storage::externalRoot()) / "Orvelin" / "Themes";
    EXPECT_TRUE(fs::exists(card / "Stage.json"));
    {
        // The temporary stream closes at the end of the statement, so the whole file is on disk
        // before the import reads it.
        std::ofstream(card / "Broken.json") << "not json";
    }
    select("Stage");
    runAction("Import from SD");
    EXPECT_EQ(app->stack.overlay->model.title, "IMPORT THEMES");
    EXPECT_EQ(messageText(), "Added 0. 1 already on the unit. Not readable: Broken (not a theme).");
}

TEST_F(ThemeListTest, NoCardMounted) {
    // Kept as a copy so the variable can be put back. That happens before the first ASSERT below,
    // which would leave the test early and pass the changed root on to later tests.
    std::string const old = storage::externalRoot();
    ::setenv("ORVL_EXTERNAL", "/media", 1);
    select("Orvelin");
    runAction("Export to SD");
    ::setenv("ORVL_EXTERNAL", old.c_str(), 1);
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "NO SD CARD");
    EXPECT_EQ(messageText(), "Themes are exported to and imported from the SD card.");
}

TEST_F(ThemeListTest, BuiltInsOfferNoRename) {
    select("Orvelin");
    list->openActions();
    auto* menu = dynamic_cast<ActionsScreenA*>(app->stack.top());
    ASSERT_NE(menu, nullptr);
    // Compares the whole list, so an extra action or another order fails too.
    EXPECT_EQ(menu->model.fields.at(0).options, (std::vector<std::string>{"Export to SD", "Import from SD"}));
}

}  // namespace
}  // namespace orvl::test
