// The resample wizard's Disk step through the App's input calls: reached from
// the placement step, sharing its screen kind with the home-folder pick, its
// keys, the question before replacing, and what SAVE hands the render screen
// (a stand-in here, recording what it was asked), down to the notice on Main.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PanelKeys.h"
#include "screens/browse/HomePickScreen.h"
#include "screens/sample/ResampleFolderScreen.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/sample/ResampleStartScreen.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class AppResampleFolder : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        app->ui.currentSequenceId = seqId();
        // The colon and question mark stay in the plan's name, but the file name gets an
        // underscore for each: AB:CD? is saved as AB_CD_.wav.
        seq().name = "AB:CD?";
    }
    // Replaces the render screen by one that records what it is asked.
    void standInRender() {
        app->host().screens().add(kOpenRender, [this](ScreenHost&, OpenArgs const&, ResampleRenderAsk const& ask) {
            asks.push_back(ask);
        });
    }
    // SHIFT + pad 11, MIXDOWN, Disk.
    void toDisk() {
        shift(true);
        hit(10);
        shift(false);
        // A failed ASSERT returns from this helper only, not from the test, so the callers check
        // folder() again afterwards.
        ASSERT_NE(dynamic_cast<ResampleStartScreenA*>(top()), nullptr);
        soft(1);
        ASSERT_NE(dynamic_cast<ResamplePlaceScreenA*>(top()), nullptr);
        soft(2);
    }
    // Told apart by type, because the home-folder pick has the same screen id. Gives null when
    // another screen is on top.
    ResampleFolderScreenA* folder() const { return dynamic_cast<ResampleFolderScreenA*>(top()); }
    fs::path in(std::string const& rel = {}) const { return rel.empty() ? roots.internal() : roots.internal() / rel; }

    std::vector<ResampleRenderAsk> asks;
};

TEST_F(AppResampleFolder, DiskOpensTheFolderStepWhereTheSamplesLive) {
    fs::create_directories(in("Kits"));
    fs::create_directories(roots.external() / "Mixes");
    struct Case {
        char const* what;
        bool set, onCard;
        char const* rel;
        fs::path at;
    } const cases[] = {
        {"no home", false, false, "", in()},
        {"an internal home", true, false, "Kits", in("Kits")},
        {"a home on the card", true, true, "Mixes", roots.external() / "Mixes"},
    };
    for (Case const& c : cases) {
        // Drops the screens of the case before, so the depth of 3 below counts just the start
        // page, the placement step and the folder step.
        while (app->stack.pushed())
            app->stack.pop();
        // With set false there is no home to use and the step falls back to the internal root, as
        // the first case expects.
        ASSERT_TRUE(storage::saveHome(storage::HomeKind::Samples, {c.set, c.onCard, c.rel})) << c.what;
        toDisk();
        ASSERT_NE(folder(), nullptr) << c.what;
        EXPECT_EQ(folder()->id(), ScreenId::folderPick) << c.what;
        EXPECT_EQ(app->stack.stacked().size(), 3u) << c.what;
        EXPECT_EQ(folder()->nav.current, c.at.string()) << c.what;
        EXPECT_EQ(folder()->nav.onCard, c.onCard) << c.what;
        EXPECT_EQ(folder()->plan().name, "AB:CD?") << c.what;
    }
}

TEST_F(AppResampleFolder, TheHomePickAndTheFolderStepOpenFromTheirOwnCallSites) {
    fs::create_directories(in("Kits"));
    // The screens are opened directly here and not by a key, so the test holds the App's locks
    // itself.
    App::Lock edit(app->locks());
    ASSERT_TRUE(app->host().open(ScreenId::folderPick, {.value = 1}));  // the settings page's home row
    auto* home = dynamic_cast<HomePickScreenA*>(top());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->kind, storage::HomeKind::Samples);
    ResamplePlan plan;
    plan.name = "Beat";
    ASSERT_TRUE(app->host().open(kOpenResampleFolder, ResampleFolderAsk{plan, in("Kits").string()}));
    ASSERT_NE(folder(), nullptr);
    EXPECT_EQ(folder()->nav.current, in("Kits").string());
    EXPECT_EQ(app->stack.stacked().size(), 2u);
    // Equal ids on two different screen types: the kind alone does not say which one opens, the
    // call site's arguments do.
    EXPECT_EQ(app->stack.stacked()[0]->id(), app->stack.stacked()[1]->id());
}

TEST_F(AppResampleFolder, KeysWalkTheFoldersAndBackAtTheRootReturnsToThePlacement) {
    fs::create_directories(in("Beats") / "Old");
    fs::create_directories(in("Drums"));
    standInRender();
    toDisk();
    ASSERT_NE(folder(), nullptr);
    // The cursor starts on the first folder, and Beats comes before Drums.
    push();  // into Beats
    EXPECT_EQ(folder()->nav.current, in("Beats").string());
    app->ui.editing = false;
    shiftSoft(1);  // NEW FOLDER: the name entry on top
    EXPECT_EQ(top()->id(), ScreenId::nameEntry);
    soft(0);  // its CANCEL
    ASSERT_NE(folder(), nullptr);
    soft(1);  // the card
    EXPECT_EQ(folder()->nav.current, roots.external().string());
    // The same key switches back, and lands on the internal root, not in Beats where the walk had
    // been.
    soft(1);
    EXPECT_EQ(folder()->nav.current, in().string());
    turn(1);
    // At the root there is no parent folder to go up to, so the key leaves the step; the placement
    // step and the start page remain, hence the depth of 2.
    soft(0);  // CANCEL at the root
    EXPECT_NE(dynamic_cast<ResamplePlaceScreenA*>(top()), nullptr);
    EXPECT_EQ(app->stack.stacked().size(), 2u);
    EXPECT_TRUE(asks.empty());
}

TEST_F(AppResampleFolder, SaveAsksBeforeReplacingThenTheCompletionEndsOnMain) {
    // Uses the cleaned file name, since that is the path SAVE looks for; a file with the raw name
    // would not bring up the question.
    std::ofstream(in("AB_CD_.wav")) << "old";
    standInRender();
    toDisk();
    ASSERT_NE(folder(), nullptr);
    soft(2);  // SAVE: the file is there
    ASSERT_TRUE(app->stack.overlay.has_value());
    EXPECT_EQ(app->stack.overlay->model.title, "FILE ALREADY EXISTS");
    soft(0);  // CANCEL
    EXPECT_FALSE(app->stack.overlay.has_value());
    EXPECT_NE(folder(), nullptr);
    // Refusing the question must not have reached the render screen at all.
    EXPECT_TRUE(asks.empty());
    soft(2);
    soft(2);  // DO IT
    EXPECT_FALSE(app->stack.overlay.has_value());
    ASSERT_EQ(asks.size(), 1u);
    // A mixdown without stems has one entry, so there is one full path, already settled before the
    // render is asked for.
    EXPECT_EQ(asks[0].plan.paths, (std::vector<std::string>{in("AB_CD_.wav").string()}));
    ASSERT_TRUE(asks[0].done);

    // One result for the one path. It holds no audio: the test follows the completion only, and
    // the notice takes its name from the plan.
    std::vector<SampleAudio> results(1);
    {
        // The block ends the lock before frame() runs.
        App::Lock edit(app->locks());
        asks[0].done(results);
    }
    frame();
    EXPECT_FALSE(app->stack.pushed());
    EXPECT_EQ(base(), ScreenId::main);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title + " / " + app->notice()->text, "Mixed down / Saved AB_CD_.wav");
}

}  // namespace
}  // namespace orvl::test
