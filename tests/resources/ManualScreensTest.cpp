// The soft keys the manual names, against the screens an App draws: for each
// case the App is driven with the key tokens of appendix B to the screen a
// page describes, and every soft key the screen labels there is named on that
// page's section as the reader would press it, "F3 (DO IT)" or
// "SHIFT+F3 (DELETE)".

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BackgroundThreads.h"
#include "ManualClock.h"
#include "ManualPages.h"
#include "RecordingContext.h"
#include "TempRoots.h"
#include "app/App.h"
#include "app/KeyScript.h"
#include "app/PanelRoutes.h"
#include "files/ProjectPaths.h"
#include "model/AudioPool.h"
#include "plugins/NewProject.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// A drum program on the one track of a one-bar sequence, and a sample of a
// second on a pad, as a musician's first project has them.
Project firstProject() {
    Project p = newProject();
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    Sequence& s = p.addSequence("Beat");
    Track& t = s.tracks.emplace_back();
    t.id = p.newId();
    t.name = "Drums";
    t.program = kit.id;
    return p;
}

struct Driven {
    Driven() : project(firstProject()) {
        keepBackgroundThreadsRunning();
        app = std::make_unique<App>(project, clock);
        SampleAudio audio;
        audio.data.assign(44100, 0.25f);
        App::Lock edit(app->locks());
        std::uint32_t const sample = registerSample(project, app->pool(), std::move(audio), "Loop");
        project.programs.front().pads[0].layers.emplace_back().sample = sample;
        app->ui.currentSequenceId = project.sequences.front().id;
        app->goTo(ScreenId::main);
    }

    void frame() {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
    }

    // Runs the tokens as the remote page's keys route does, a frame after each.
    void run(std::string const& tokens) {
        std::istringstream words(tokens);
        for (std::string t; words >> t;) {
            SCOPED_TRACE(t);
            bool known = false;
            AppPanel panel(*app);
            AppScriptCalls calls(*app);
            if (t.rfind("s_", 0) == 0) {
                panel.call(PanelCall::setShift, 1, 0);
                known = script.one(panel, calls, t.substr(2));
                panel.call(PanelCall::setShift, 0, 0);
            } else {
                known = script.one(panel, calls, t);
            }
            EXPECT_TRUE(known);
            frame();
        }
    }

    // The three soft-key labels the next frame shows, "" for an empty key: the
    // last text drawn over each key, as a window draws its keys over the
    // screen below it.
    std::vector<std::string> softKeys() {
        RecordingContext ctx;
        {
            juce::Graphics g(ctx);
            app->renderFrame(g, 320, 240);
        }
        std::vector<std::string> keys(3);
        for (DrawOp const& op : ctx.texts()) {
            if (op.bounds.getBottom() > 28.0f || op.text.empty())
                continue;
            int const key = std::clamp(static_cast<int>(op.bounds.getCentreX() / (320.0f / 3.0f)), 0, 2);
            keys[static_cast<std::size_t>(key)] = op.text;
        }
        return keys;
    }

    TempRoots roots;
    ManualClock clock;
    Project project;
    std::unique_ptr<App> app;
    KeyScript script;
};

// A project file with an auto-save that holds unsaved changes, where the
// project browser opens.
void projectWithAutoSave() {
    fs::path const dir = storage::projectsDir(false);
    fs::create_directories(dir);
    std::string const file = (dir / "Song.xpj").string();
    std::ofstream(file) << "{}";
    fs::create_directories(autoSaveFolder(file));
    std::ofstream(autoSaveFile(file)) << "{}";
}

TEST(ManualScreens, EverySoftKeyAScreenLabelsIsNamedOnItsPage) {
    ManualBundle const manual;
    struct Case {
        char const* page;
        char const* section;  // the id of the part of the page that tells of the screen
        char const* tokens;   // from the Main screen
        bool shift;           // the labels drawn with SHIFT held
        std::vector<int> keys;
        void (*files)() = nullptr;
    } const cases[] = {
        // The Main screen's places.
        {"ch02-panel.html", "main", "", false, {2, 3}},
        {"ch02-panel.html", "main", "up up", false, {3}},
        {"ch02-panel.html", "main", "up up up", false, {2, 3}},
        {"ch02-panel.html", "main", "up up up up", false, {2, 3}},
        {"ch06-sequences.html", "actions", "shifton", true, {1, 2, 3}},
        {"ch06-sequences.html", "actions", "up up shifton", true, {1, 3}},
        {"ch06-sequences.html", "save", "s_f2", false, {3}},
        // The project window, loading and the auto-save question.
        {"ch03-projects.html", "window", "s_pad16", false, {1}},
        {"ch03-projects.html", "browser", "s_pad16 push push f3", false, {1, 2, 3}, projectWithAutoSave},
        {"ch03-projects.html", "browser", "s_pad16 push push f3 shifton", true, {3}, projectWithAutoSave},
        // Programs.
        {"ch04-programs.html", "add", "up up up f3", false, {1, 3}},
        {"ch04-programs.html", "program-mode", "sample shifton", true, {1, 2}},
        // The 16 LEVELS window and note repeat's rates.
        {"ch05-pads.html", "modes", "s_levels", false, {1, 3}},
        {"ch05-pads.html", "repeat", "noterepeat", false, {1, 2, 3}},
        {"ch05-pads.html", "repeat", "noterepeat shifton", true, {1, 2, 3}},
        // The mixdown's pages.
        {"ch08-songs.html", "mixdown", "s_pad11", false, {1, 2, 3}},
        {"ch08-songs.html", "mixdown", "s_pad11 f3", false, {3}},
        {"ch08-songs.html", "mixdown", "s_pad11 f2", false, {1, 3}},
        {"ch08-songs.html", "mixdown", "s_pad11 f2 up f3", false, {1, 3}},
        {"ch08-songs.html", "mixdown", "s_pad11 f2 f3", false, {3}},
        // The sample edit screen, trimming and chopping.
        {"ch09-samples.html", "edit", "chop chop", false, {1, 3}},
        {"ch09-samples.html", "edit", "chop chop shifton", true, {3}},
        {"ch10-chop.html", "keys", "chop", false, {1, 3}},
        {"ch10-chop.html", "convert", "chop", false, {2}},
        {"ch10-chop.html", "edit", "chop shifton", true, {1, 2}},
        // Recording a sample, and the settings.
        {"ch12-recording.html", "sample", "srec", false, {3}},
        {"ch17-settings.html", "menu", "s_sample", false, {1}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " #" + c.section + " after \"" + c.tokens + "\"");
        std::string const section =
            readerText(pageSection(manual.page(c.page), std::string("id=\"") + c.section + "\"", "<h2"));
        if (section.empty()) {
            ADD_FAILURE() << "no such section";
            continue;
        }
        Driven d;
        if (c.files)
            c.files();
        d.run(c.tokens);
        std::vector<std::string> const keys = d.softKeys();
        for (int key : c.keys) {
            std::string const label = lower(keys[static_cast<std::size_t>(key - 1)]);
            EXPECT_FALSE(label.empty()) << "F" << key << " has no label";
            std::string const named = std::string(c.shift ? "shift+" : "") + "f" + std::to_string(key) + " (" + label + ")";
            EXPECT_NE(section.find(named), std::string::npos) << "the page does not name " << named;
        }
    }
}

}  // namespace
}  // namespace orvl::test
