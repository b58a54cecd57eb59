// The save screens through the App's input calls: Save As of a project that
// was never saved, and SAVE SEQ on the Main screen with the program's own
// sequence writer, each written for real on the disk job's thread.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Emulation.h"
#include "SaveFixture.h"
#include "files/legacy/SequenceDispatch.h"
#include "screens/browse/SaveScreen.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class AppSaveScreensTest : public SaveTest {
protected:
    SaveScreenA* saveScreen() const { return dynamic_cast<SaveScreenA*>(app->stack.top()); }
};

TEST_F(AppSaveScreensTest, SaveAsOfANeverSavedProjectStartsInTheProjectsFolder) {
    ORVL_SKIP_UNDER_EMULATION();  // waits on the disk job's thread, which qemu-user starves
    {
        App::Lock edit(app->locks());
        app->project().name.clear();
        app->document.projectFile.clear();
    }
    saveProject(app->host(), app->files);  // no file yet: Save As
    SaveScreenA* s = saveScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id(), ScreenId::projectSave);
    EXPECT_EQ(s->nav.folder.current, storage::projectsDir(false));
    EXPECT_EQ(s->nav.name, "project");
    EXPECT_FALSE(s->nav.folder.onCard);
    app->onEncoder(1);  // one format: NAME stays
    EXPECT_EQ(s->nav.row, 1);

    app->onSoftKey(2);  // SAVE
    app->onSoftKeyUp(2);
    ASSERT_TRUE(finishJobs());
    std::string const path = storage::projectsDir(false) + "/project.xpj";
    EXPECT_EQ(app->document.projectFile, path);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title + " / " + app->notice()->text, "Project saved / project");
    EXPECT_EQ(saveScreen(), nullptr);
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(AppSaveScreensTest, SavingFromTheProjectWindowClosesBothScreens) {
    ORVL_SKIP_UNDER_EMULATION();  // waits on the disk job's thread, which qemu-user starves
    {
        App::Lock edit(app->locks());
        app->document.projectFile.clear();
        app->project().name = "Groove";
        app->project().bpm = 97.0;
    }
    app->setShift(true);
    app->padKeys.shiftPad(15);  // SHIFT + pad 16
    app->setShift(false);
    ASSERT_EQ(app->stack.top()->id(), ScreenId::projectWindow);
    app->onEncoder(1);  // "Save Project As...", the second row of a never-saved project
    app->onPush();
    ASSERT_NE(saveScreen(), nullptr);
    EXPECT_EQ(saveScreen()->nav.name, "Groove");
    std::string const path = saveScreen()->nav.folder.current + "/Groove.xpj";
    app->onSoftKey(2);
    app->onSoftKeyUp(2);
    ASSERT_TRUE(finishJobs());
    EXPECT_FALSE(app->stack.pushed());  // the save screen and the window
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title + " / " + app->notice()->text, "Project saved / Groove");

    // The written file reads back as the project that was saved.
    std::string error;
    {
        App::Lock edit(app->locks());
        app->project().bpm = 120.0;
    }
    ASSERT_TRUE(app->files.loadProjectFile(path, &error)) << error;
    EXPECT_EQ(app->project().name, "Groove");
    EXPECT_DOUBLE_EQ(app->project().bpm, 97.0);
}

TEST_F(AppSaveScreensTest, SaveSeqOpensTheSaveScreenAndWritesARealFile) {
    ORVL_SKIP_UNDER_EMULATION();  // waits on the disk job's thread, which qemu-user starves
    {
        App::Lock edit(app->locks());
        app->goTo(ScreenId::main);
    }
    app->setShift(true);
    app->onSoftKey(1);  // SAVE SEQ with the focus on SEQUENCE
    app->onSoftKeyUp(1);
    app->setShift(false);
    SaveScreenA* s = saveScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id(), ScreenId::sequenceSave);
    EXPECT_EQ(s->nav.name, "Seq");
    app->onEncoder(1);  // NAME to FORMAT
    ASSERT_EQ(s->nav.row, 2);
    app->onPush();      // editing on: the encoder now changes the format
    app->onEncoder(1);  // MPC2000XL
    EXPECT_EQ(s->nav.format, 1u);
    std::string const path = s->nav.folder.current + "/Seq.MID";
    app->onSoftKey(2);
    app->onSoftKeyUp(2);
    ASSERT_TRUE(finishJobs());
    EXPECT_EQ(saveScreen(), nullptr);
    ASSERT_TRUE(fs::exists(path)) << path;
    SequenceFile const back = readSequenceFile(path);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.format, SeqFormat::Mpc2000xlMid);
}

}  // namespace
}  // namespace orvl::test
