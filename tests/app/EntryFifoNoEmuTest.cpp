// The program itself and FIFOs named like its files: given one for its project
// file the start fails with a line naming it (not a regular file); loaded from the browsers, each
// fails with its message on the screen, and Ctrl-C still ends the program.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "ChildRun.h"
#include "FifoWatch.h"
#include "ManualClock.h"
#include "TempRoots.h"
#include "WaitUntil.h"
#include "app/App.h"
#include "plugins/NewProject.h"
#include "screens/DiskJob.h"

namespace orvl::test {
namespace {

TEST(EntryRun, AProjectFileThatIsAFifoEndsTheStartWithALineNamingIt) {
    TempDir dir;
    std::string const folder = dir.path().string();
    struct Case {
        char const* file;
        std::string line;
    } const cases[] = {
        {"song.orvl", "\n[orvelin] can't open " + folder + "/song.orvl: not a regular file\n"},
        {"song.xpj", "\n[orvelin] can't open " + folder + "/song.xpj: not a regular file\n"},
    };
    for (Case const& c : cases) {
        std::string const fifo = folder + "/" + c.file;
        ASSERT_TRUE(makeFifo(fifo));
        ChildRun run(folder, headlessEnv(folder), {fifo});
        EXPECT_EQ(run.wait(), 1) << c.file << "\n" << run.log();
        EXPECT_NE(run.log().find(c.line), std::string::npos) << c.file << "\n" << run.log();
    }
}

// scripts/panel WORDS against the run folder; true when it ended with 0.
bool panel(std::string const& folder, std::string const& words) {
    std::string const command = "ORVL_RUN_DIR='" + folder + "' python3 '" ORVL_PANEL_SCRIPT "' " + words;
    int const status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The frame of the message a failed load leaves up, as the program draws it.
juce::Image loadFailed(std::string const& why) {
    TempRoots roots;
    ManualClock clock;
    Project project = newProject();
    auto app = std::make_unique<App>(project, clock);
    app->showMessage("LOAD", failedText("Load", why));
    juce::Image image(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(image);
    app->renderFrame(g, 320, 240);
    return image;
}

bool samePixels(juce::Image const& x, std::string const& png) {
    juce::Image const y = juce::ImageFileFormat::loadFrom(png.data(), png.size());
    if (!y.isValid() || x.getBounds() != y.getBounds())
        return false;
    for (int j = 0; j < x.getHeight(); ++j)
        for (int i = 0; i < x.getWidth(); ++i)
            if (x.getPixelAt(i, j).getARGB() != y.getPixelAt(i, j).getARGB())
                return false;
    return true;
}

// Until the program's screen shows the picture; false when it ended first.
bool shows(ChildRun& run, std::string const& folder, juce::Image const& picture) {
    std::string last;
    bool matched = false;
    waitUntil([&] {
        // A PNG is decoded only when it changed.
        if (std::string const shot = readAll(folder + "/screen.png"); shot != last) {
            last = shot;
            matched = samePixels(picture, shot);
        }
        return matched || run.exited();
    });
    return matched;
}

TEST(EntryRun, FifosLoadedFromTheBrowsersFailWithTheirMessagesAndCtrlCEndsTheProgram) {
    TempDir dir;
    std::string const folder = dir.path().string();
    std::filesystem::create_directories(folder + "/card/Fifos");
    std::vector<std::string> const fifos = {folder + "/card/Fifos/tone.wav", folder + "/card/Fifos/song.xpj"};
    for (std::string const& f : fifos)
        ASSERT_TRUE(makeFifo(f)) << f;
    juce::Image const sampleFailed = loadFailed("the file could not be read");
    juce::Image const projectFailed = loadFailed("xml parse failed");
    ChildRun run(folder, headlessEnv(folder), {});
    int status = -2;
    int const readers = readersWhile(fifos, [&] {
        ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << run.log();
        // SAMPLE SELECT, the card's side, into the folder, the sample, LOAD.
        ASSERT_TRUE(panel(folder, "sample-select soft3 push push soft3"));
        EXPECT_TRUE(shows(run, folder, sampleFailed)) << "no sample load message\n" << run.log();
        // OK, CANCEL, up and out of the browser; the project window's Load Project, the card's side,
        // into the folder, the project, DO IT.
        ASSERT_TRUE(panel(folder, "soft3 soft1 soft1 soft1 hold shift pad 16"));
        ASSERT_TRUE(panel(folder, "push soft3 push push soft3"));
        EXPECT_TRUE(shows(run, folder, projectFailed)) << "no project load message\n" << run.log();
        ::kill(run.pid(), SIGINT);
        status = run.wait();
    });
    EXPECT_EQ(readers, 0) << "something waited on a FIFO";
    EXPECT_EQ(status, 0) << run.log();
}

}  // namespace
}  // namespace orvl::test
