// Every writer onto the card, started through its screen's keys as the
// musician starts it, after the card went away (taken out, a plain file where
// its folder was, or its mount point left behind as an empty folder): each
// says so in its own words and makes nothing where the card was. On the unit
// such a write would land under the card's mount point and hide there once
// the card is back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "CardAway.h"
#include "Emulation.h"
#include "PanelKeys.h"
#include "WaitUntil.h"
#include "files/ProgressionFile.h"
#include "files/ProjectPaths.h"
#include "screens/ActionsScreen.h"
#include "screens/RenameScreen.h"
#include "screens/ThemeListScreen.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/browse/SaveScreen.h"
#include "screens/sample/ResampleFolderScreen.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class CardAwayWriters : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        app->ui.currentSequenceId = seqId();
        App::Lock edit(app->locks());
        SampleAudio kick;
        kick.rate = 44100;
        kick.channels = 1;
        kick.data.assign(441, 0.5f);
        registerSample(app->project(), app->pool(), std::move(kick), "Kick");
    }
    void TearDown() override { app.reset(); }  // the screens before the project they copied

    fs::path card() const { return roots.external(); }
    SaveScreenA* saveScreen() const { return dynamic_cast<SaveScreenA*>(top()); }
    // The save screen on top, its list at the card's root.
    void saveOnCard() {
        ASSERT_NE(saveScreen(), nullptr);
        saveScreen()->nav.folder.openAt(card().string(), true);
    }
    void programSave() {
        App::Lock edit(app->locks());
        app->host().open(ScreenId::programSave);
    }
    // What answered the write: the message on top, else the notice.
    std::string shown() const {
        if (app->stack.overlay && !app->stack.overlay->model.fields.empty())
            return app->stack.overlay->model.title + " / " + app->stack.overlay->model.fields[0].text;
        auto const& n = app->notice();
        bool const up = n && static_cast<std::int32_t>(n->deadlineMs - app->millis()) > 0;
        return up ? "notice: " + n->title + " / " + n->text : "";
    }
    // Frames (the render and disk-job screens tick in them) until the write has answered.
    bool answered() {
        return waitUntil([&] { return !shown().empty(); }, [&] { frame(); });
    }
    // Back to the Main screen with nothing shown, for the next writer.
    void clear() {
        app->stack.closeOverlay();
        while (app->stack.pushed())
            app->stack.pop();
        clock.advanceMillis(10000);
        frame();
    }
};

TEST_F(CardAwayWriters, EachSaysSoAndMakesNothingWhereTheCardWas) {
    ORVL_SKIP_UNDER_EMULATION();  // waits on the disk jobs' and renders' threads, which qemu-user starves
    struct Writer {
        char const* name;
        std::function<void()> open;   // with the card there
        std::function<void()> write;  // with the card away
        char const* shown;
    };
    Writer const writers[] = {
        {"project save",
         [&] {
             {
                 App::Lock edit(app->locks());
                 app->host().open(ScreenId::projectSave);
             }
             saveOnCard();
         },
         [&] { soft(2); }, "SAVE / Save failed: no SD card."},
        {"program save",
         [&] {
             programSave();
             saveOnCard();
         },
         [&] { soft(2); }, "SAVE / Save failed: no SD card."},
        {"sequence save",
         [&] {
             app->goTo(ScreenId::main);
             shiftSoft(1);  // SAVE SEQ
             saveOnCard();
         },
         [&] { soft(2); }, "SAVE / Save failed: no SD card."},
        {"sample save",
         [&] {
             {
                 App::Lock edit(app->locks());
                 app->host().open(ScreenId::saveSamplePick);
             }
             soft(2);  // CONTINUE
             saveOnCard();
         },
         [&] { soft(2); }, "SAVE / Save failed: no SD card."},
        {"new folder",
         [&] {
             programSave();
             saveOnCard();
         },
         [&] {
             shiftSoft(1);  // NEW FOLDER
             soft(2);       // DO IT on "New Folder"
         },
         "NEW FOLDER / New folder failed: no SD card."},
        {"rename in a browser",
         [&] {
             std::ofstream(card() / "Kit.xpm") << "<MPCVObject/>";
             App::Lock edit(app->locks());
             app->stack.push(std::make_unique<ProgramBrowseScreenA>(app->host(), card().string()));
             top()->pushLong();  // on Kit.xpm
         },
         [&] {
             auto* entry = dynamic_cast<RenameScreenA*>(top());
             ASSERT_NE(entry, nullptr);
             entry->name.put('2');  // "Kit2"
             soft(2);               // DO IT
         },
         "RENAME / Rename failed: no SD card."},
        {"save preview",
         [&] {
             app->document.projectFile = (card() / "Beat.xpj").string();
             app->files.openProjectWindow();
         },
         [&] {
             app->files.openSavePreview();
             app->overlaySoftKey(2);  // DO IT
         },
         "SAVE PREVIEW / Save preview failed: no SD card."},
        {"mixdown to disk",
         [&] {
             shift(true);
             hit(10);  // SHIFT + pad 11
             shift(false);
             soft(1);  // MIXDOWN
             soft(2);  // Disk
             auto* folders = dynamic_cast<ResampleFolderScreenA*>(top());
             ASSERT_NE(folders, nullptr);
             folders->nav.openAt(card().string(), true);
         },
         [&] { soft(2); }, "MIXDOWN / Mixdown failed: no SD card."},
        {"theme export",
         [&] {
             auto list = std::make_unique<ThemeListScreenA>(app->host());
             ThemeListScreenA& themes = *list;
             app->stack.push(std::move(list));
             themes.refresh();
             themes.moveTo("Orvelin");
             themes.openActions();
             auto* menu = dynamic_cast<ActionsScreenA*>(top());
             ASSERT_NE(menu, nullptr);
             auto const& options = menu->model.fields.at(0).options;
             auto const at = std::find(options.begin(), options.end(), "Export to SD");
             ASSERT_NE(at, options.end());
             menu->model.fields[0].index = static_cast<int>(at - options.begin());
         },
         [&] { top()->softKey(2, false); },
         "NO SD CARD / Themes are exported to and imported from the SD card."},
        {"merge of an auto-save",
         [&] {
             std::string const beat = (card() / "Beat.xpj").string();
             std::ofstream(beat) << "saved";
             fs::create_directories(autoSaveFolder(beat));
             std::ofstream(autoSaveFile(beat)) << "auto-saved";
             app->goTo(ScreenId::main);
             ASSERT_TRUE(app->files.offerRecovery(beat));
         },
         [&] { soft(2); },  // MERGE
         "MERGE / Merge failed: no SD card."},
        {"progression",
         [] {},
         [&] {
             PPProgression p;
             p.name = "Mine";
             p.chords = {{"C", 0, {48, 52, 55}}};
             app->files.writeProgression(p);
         },
         "CONVERT TO PROGRESSION / Convert failed: no SD card."},
    };
    struct Away {
        char const* name;
        CardAway::Away how;
    } const aways[] = {
        {"taken away", CardAway::Away::takenOut},
        {"a file in its place", CardAway::Away::fileInItsPlace},
        {"its mount point left", CardAway::Away::mountPointLeft},
    };

    for (Away const& away : aways)
        for (Writer const& w : writers) {
            SCOPED_TRACE(std::string(w.name) + ", " + away.name);
            clear();
            w.open();
            ASSERT_EQ(shown(), "") << "opened with the card there";
            CardAway gone(roots, away.how);

            w.write();
            ASSERT_TRUE(answered());
            EXPECT_EQ(shown(), w.shown);
            EXPECT_TRUE(gone.asLeft()) << "nothing made where the card was";

            clear();
            ASSERT_TRUE(gone.back());
        }
}

}  // namespace
}  // namespace orvl::test
