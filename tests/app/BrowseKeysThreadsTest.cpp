// The file browsers through the front panel's calls, a frame after each
// input: SAMPLE SELECT, turns, folders, BACK and the side key, the preview of
// a real WAV on the App's stream, the preview knobs, and the loads the
// browsers start.

#include <filesystem>
#include <fstream>
#include <vector>

#include "PanelKeys.h"
#include "ScopedEnv.h"
#include "WaitUntil.h"
#include "engine/FileStream.h"
#include "files/Wav.h"
#include "files/legacy/ProgramDispatch.h"
#include "screens/DiskJob.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/browse/LoadScreens.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class BrowseKeys : public PanelKeys {
protected:
    void SetUp() override {
        env.set("ORVL_XPJ_SKELETON", ORVL_SKELETON_FILE);  // the program's own, as the unit ships it
        PanelKeys::SetUp();
        app->prefs.takeoverModes = {2, 2, 2};  // Instant: each knob move applies as it comes
        app->goTo(ScreenId::main);
        std::vector<float> tone(48000, 0.25f);  // one second
        for (fs::path const& p : {in("Drums/Kick.wav"), in("Loop.wav")}) {
            fs::create_directories(p.parent_path());
            ASSERT_TRUE(writeWav16(p.string(), tone.data(), tone.size(), 1, 48000));
        }
    }
    void TearDown() override { app.reset(); }  // before the environment is put back

    fs::path in(std::string const& rel) const { return roots.internal() / rel; }
    void sampleSelect() {
        panel().call(PanelCall::openSampleSelect, 0, 0);
        frame();
    }
    SampleSelectNav& nav() {
        auto* browser = dynamic_cast<PreviewBrowser*>(top());
        if (browser)
            return browser->nav;
        return dynamic_cast<FolderBrowser&>(*top()).nav;
    }
    std::string selected() { return nav().entries.at(static_cast<std::size_t>(nav().selected)).path; }
    FileStream& stream() { return app->files.previewStream(); }
    // Frames until the screen on top is no longer a job or a load.
    bool settle() {
        return waitUntil(
            [&] {
                int const id = top() ? static_cast<int>(top()->id()) : -1;
                return id != DiskJobScreenA::kId && id != ScreenId::projectLoad && id != ScreenId::programLoad;
            },
            [&] { frame(); });
    }
    std::string overlayTitle() const { return app->stack.overlay ? app->stack.overlay->model.title : ""; }

    ScopedEnv env;
};

TEST_F(BrowseKeys, SampleSelectOpensTheBrowserAndTheKeysFindTheirWay) {
    sampleSelect();
    ASSERT_EQ(top()->id(), ScreenId::sampleSelect);
    EXPECT_EQ(app->sampler().fileStream.load(), &stream());
    turn(1);
    EXPECT_EQ(selected(), in("Loop.wav").string());
    turn(-1);
    push();  // into Drums
    EXPECT_EQ(nav().current, in("Drums").string());
    soft(0);  // BACK: up
    EXPECT_EQ(nav().current, roots.internal().string());
    push();
    soft(2);  // the side key: the card's root
    EXPECT_EQ(nav().current, roots.external().string());
    soft(2);
    soft(0);  // BACK at the root: closed
    EXPECT_EQ(top()->id(), ScreenId::main);
}

TEST_F(BrowseKeys, ATapPreviewsASecondStopsAndAHoldPlaysUntilRelease) {
    sampleSelect();
    turn(1);
    auto began = [&] {
        return waitUntil([&] { return stream().ready.load() == stream().request.load() || !stream().active(); });
    };
    soft(1);  // a tap plays
    std::int32_t const first = stream().request.load();
    EXPECT_EQ(stream().play.load(), first);
    ASSERT_TRUE(began());
    EXPECT_TRUE(stream().active());
    soft(1);  // a second tap stops it
    EXPECT_EQ(stream().request.load(), first + 1);
    EXPECT_FALSE(stream().active());

    soft(1, 499);  // a short hold lets it play on
    ASSERT_TRUE(began());
    EXPECT_TRUE(stream().active());
    soft(1);
    soft(1, 500);  // held for 500 ms: it ends on release
    EXPECT_EQ(stream().request.load(), first + 5);
    EXPECT_FALSE(stream().active());
    EXPECT_EQ(stream().play.load(), first + 4);
}

TEST_F(BrowseKeys, TheVolumeKnobSetsTheGainAndIsWrittenOnce600msLater) {
    sampleSelect();
    knob(2, 64);
    EXPECT_EQ(app->prefs.browser.previewVolume, 50);
    EXPECT_EQ(stream().gain.load(), 0.25f);
    EXPECT_FALSE(fs::exists(storage::browserPath()));
    clock.advanceMillis(599);
    frame();
    EXPECT_FALSE(fs::exists(storage::browserPath()));
    clock.advanceMillis(1);
    frame();
    ASSERT_TRUE(fs::exists(storage::browserPath()));
    EXPECT_EQ(storage::readBrowserSettings(storage::browserPath()).previewVolume, 50);
    fs::remove(storage::browserPath());
    clock.advanceMillis(2000);
    frame();
    EXPECT_FALSE(fs::exists(storage::browserPath())) << "written once";
}

TEST_F(BrowseKeys, ReopeningFindsThePushedFileOrTheSamplesHome) {
    sampleSelect();
    push();
    push();  // Kick: the load-sample screen opens over the browser, and the spot is kept
    ASSERT_EQ(top()->id(), ScreenId::loadSample);
    soft(0);
    soft(0);
    soft(0);
    ASSERT_EQ(top()->id(), ScreenId::main);
    sampleSelect();
    EXPECT_EQ(nav().current, in("Drums").string());
    EXPECT_EQ(selected(), in("Drums/Kick.wav").string());
    soft(0);
    soft(0);

    fs::remove_all(in("Drums"));
    fs::create_directories(in("Home"));
    ASSERT_TRUE(storage::saveHome(storage::HomeKind::Samples, storage::homeFromPath(in("Home").string())));
    sampleSelect();
    EXPECT_EQ(nav().current, in("Home").string());
}

TEST_F(BrowseKeys, AProjectLoadsFromItsBrowserOrOffersItsAutoSave) {
    fs::path const file = in("Projects/Live.xpj");
    fs::create_directories(file.parent_path());
    app->project().bpm = 97.0;
    saveProjectTo(app->host(), app->host(), app->files, file.string(), nullptr);
    ASSERT_TRUE(settle());
    app->project().bpm = 120.0;

    app->stack.push(makeProjectBrowser(app->host(), false));
    nav().openPath(file.parent_path().string());
    push();
    EXPECT_EQ(overlayTitle(), "LOAD PROJECT");
    soft(0);  // CANCEL
    EXPECT_EQ(top()->id(), ScreenId::projectBrowse);
    EXPECT_EQ(app->host().kept<BrowseMemory>().projects.selection, "") << "even the spot stays";

    fs::create_directories(autoSaveFolder(file.string()));
    fs::copy_file(file, autoSaveFile(file.string()));
    push();
    soft(2);  // DO IT
    EXPECT_EQ(top()->id(), ScreenId::autoSaveFound);
    soft(0);
    fs::remove_all(autoSaveFolder(file.string()));

    push();
    soft(2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(top()->id(), ScreenId::main);
    EXPECT_EQ(app->files.projectPath(), file.string());
    EXPECT_EQ(app->project().bpm, 97.0);
    EXPECT_EQ(app->host().kept<BrowseMemory>().projects.selection, file.string());
}

TEST_F(BrowseKeys, AProgramLoadsUnderItsBrowserAndAnAllFileAsksFirst) {
    fs::path const kit = in("Kits/Kit.xpm");
    fs::create_directories(kit.parent_path());
    ASSERT_TRUE(writeProgramFile(app->project(), app->project().programs.front(), app->pool(), kit.string(),
                                 ProgramFormat::Xpm)
                    .ok);
    std::size_t const programs = app->project().programs.size();
    ASSERT_TRUE(app->host().open(ScreenId::programBrowse));
    nav().openPath(kit.parent_path().string());
    push();
    ASSERT_TRUE(settle());
    EXPECT_EQ(top()->id(), ScreenId::programBrowse);
    EXPECT_EQ(app->project().programs.size(), programs + 1);
    soft(0);
    soft(0);

    fs::path const all = in("Songs/SONGS.ALL");
    fs::create_directories(all.parent_path());
    std::vector<char> bytes(16, 0);  // the head an ALL file of sequences starts with
    bytes[0] = 4;
    bytes[1] = 3;
    bytes[6] = static_cast<char>(0xFF);
    std::ofstream(all, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(app->host().open(ScreenId::sequenceBrowse));
    nav().openPath(all.parent_path().string());
    ASSERT_EQ(nav().entries.size(), 1u);
    push();
    EXPECT_EQ(overlayTitle(), "LOAD ALL");
}

}  // namespace
}  // namespace orvl::test
