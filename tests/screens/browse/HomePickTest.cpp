// The home-folder pick on scratch roots and a fake host: where it opens,
// walking the folders and the storage sides, deleting a folder and picking
// the home (what the host then stores is the App's, tested with its writers).

#include "screens/browse/HomePickScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "TempRoots.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// Drives the folder picker through the fake host, with real folders on scratch roots behind its
// listings. A test prepares the disk and any saved home before it calls open(), because the picker
// settles its starting folder as it opens. Keys, pushes and turns then go in, and the outcome is
// read from the picker's navigation state, the disk and the host's log.
class HomePick : public ::testing::Test {
protected:
    void SetUp() override { addHomePick(host.registry); }
    // Looks at the top of the stack afresh on each call, so it gives null once the picker has
    // closed or another screen covers it.
    HomePickScreenA* pick() const {
        return host.stack.empty() ? nullptr : dynamic_cast<HomePickScreenA*>(host.stack.back().get());
    }
    // Opens by the typed request or by the screen id with the kind as an int; both must lead to
    // the same picker. The editing flag is raised first to show that opening clears it.
    void open(storage::HomeKind kind, bool asRequest = false) {
        host.editingFlag = true;
        if (asRequest)
            ASSERT_TRUE(host.open(kOpenHomePick, kind));
        else
            ASSERT_TRUE(host.open(ScreenId::folderPick, {.value = static_cast<int>(kind)}));
        ASSERT_NE(pick(), nullptr);
        EXPECT_FALSE(host.editingFlag);
    }
    // The empty case is apart because joining an empty path would add a trailing separator, and
    // the string would no longer equal the picker's folder.
    std::string internal(std::string const& rel = {}) const {
        return rel.empty() ? roots.internal().string() : (roots.internal() / rel).string();
    }
    void key(int k, bool shift = false) {
        IScreen* top = host.topScreen();
        ASSERT_NE(top, nullptr);
        host.shift = shift;
        top->softKey(k, shift);
        // The press may have closed and destroyed its screen, so the top is fetched again and the
        // release goes to whatever is there now.
        if (IScreen* still = host.topScreen())
            still->softKeyUp(k);
        host.shift = false;
    }

    // Declared before the host so that it is destroyed after it: the screens go while their
    // folders still exist.
    TempRoots roots;
    FakeScreenHost host;
};

TEST_F(HomePick, AnEmptyListIgnoresTurnsAndPicksTheRoot) {
    for (auto const& e : fs::directory_iterator(roots.internal()))
        fs::remove_all(e.path());
    open(storage::HomeKind::Projects);
    EXPECT_EQ(pick()->id(), ScreenId::folderPick);
    EXPECT_EQ(pick()->nav.current, internal());
    ASSERT_TRUE(pick()->nav.entries.empty());
    // With no entries, the focus must stay 0 instead of moving to 3, and the push has no folder to
    // enter.
    host.onEncoder(3);
    pick()->push();
    host.onEncoder(-1);
    EXPECT_EQ(pick()->nav.current, internal());
    EXPECT_EQ(pick()->nav.focus, 0);
    key(2);  // SELECT
    EXPECT_TRUE(host.stack.empty());
    EXPECT_EQ(host.log, std::vector<std::string>{"project home " + internal()});
}

TEST_F(HomePick, ItOpensAtTheHomeOfItsKindWhenThatFolderIsThere) {
    fs::create_directories(roots.internal() / "Kits" / "Drums");
    fs::create_directories(roots.external() / "Loops");
    struct Case {
        char const* what;
        bool set, onCard;
        char const* rel;
        storage::HomeKind kind;
        std::string at;
    };
    // "Gone" is saved as a home but never created, so that row falls back to the internal root,
    // just as the unset one does.
    Case const cases[] = {
        {"internal", true, false, "Kits/Drums", storage::HomeKind::Samples, internal("Kits/Drums")},
        {"card", true, true, "Loops", storage::HomeKind::Projects, (roots.external() / "Loops").string()},
        {"a folder that went", true, false, "Gone", storage::HomeKind::Samples, internal()},
        {"unset", false, false, "", storage::HomeKind::Projects, internal()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        storage::Home home;
        home.isSet = c.set;
        home.onCard = c.onCard;
        home.relPath = c.rel;
        ASSERT_TRUE(storage::saveHome(c.kind, home));
        // Samples rows open by the typed request and Projects rows by the screen id, so the table
        // covers both ways in.
        open(c.kind, c.kind == storage::HomeKind::Samples);
        EXPECT_EQ(pick()->nav.current, c.at);
        EXPECT_EQ(pick()->nav.onCard, c.onCard && c.at != internal());
        EXPECT_EQ(pick()->kind, c.kind);
        host.popScreen();
    }
}

TEST_F(HomePick, TheFirstKeyClimbsThenLeavesAtTheRoot) {
    fs::create_directories(roots.internal() / "A" / "B");
    ASSERT_TRUE(storage::saveHome(storage::HomeKind::Samples, {true, false, "A/B"}));
    open(storage::HomeKind::Samples);
    key(0);
    EXPECT_EQ(pick()->nav.current, internal("A"));
    key(0);
    EXPECT_EQ(pick()->nav.current, internal());
    // The third press: A/B went to A, A to the root, and with nothing above the root the key
    // closes the picker.
    key(0);
    EXPECT_TRUE(host.stack.empty());
    EXPECT_TRUE(host.log.empty()) << "leaving without a pick sets no home";
    storage::Home const kept{true, false, "A/B"};
    EXPECT_EQ(storage::loadHome(storage::HomeKind::Samples), kept) << "leaving without a pick changes nothing";
}

TEST_F(HomePick, PushesWalkIntoFoldersAndTwoSideSwitchesEndAtTheInternalRoot) {
    fs::create_directories(roots.internal() / "A" / "Inner");
    fs::create_directories(roots.internal() / "B");
    open(storage::HomeKind::Projects);
    ASSERT_GE(pick()->nav.entries.size(), 2u);
    EXPECT_EQ(pick()->nav.entries[0].name, "A");
    pick()->push();
    EXPECT_EQ(pick()->nav.current, internal("A"));
    // Changing sides lands on the other side's root. The way back does not return to A, where the
    // walk had been.
    key(1);
    EXPECT_TRUE(pick()->nav.onCard);
    EXPECT_EQ(pick()->nav.current, roots.external().string());
    key(1);
    EXPECT_FALSE(pick()->nav.onCard);
    EXPECT_EQ(pick()->nav.current, internal());
}

TEST_F(HomePick, ShiftAndTheThirdKeyDeletesTheFocusedFolder) {
    fs::create_directories(roots.internal() / "Old" / "Inside");
    open(storage::HomeKind::Projects);
    std::vector<SampleEntry> const& entries = pick()->nav.entries;
    auto const it = std::find_if(entries.begin(), entries.end(), [](SampleEntry const& e) { return e.name == "Old"; });
    ASSERT_NE(it, entries.end());
    // The focus is set by index, as the scratch root may list other folders before this one.
    pick()->nav.focus = static_cast<int>(it - entries.begin());
    key(2, true);
    ASSERT_TRUE(host.overlay);
    // Nothing is deleted until the question is confirmed. The folder has a child, so the removal
    // has to be recursive.
    host.overlayDoIt();
    EXPECT_FALSE(fs::exists(roots.internal() / "Old"));
    ASSERT_NE(pick(), nullptr);
    for (SampleEntry const& e : pick()->nav.entries)
        EXPECT_NE(e.name, "Old");
}

}  // namespace
}  // namespace orvl::test
