// The screens the manual describes, as an App draws them: for each case the
// App is driven with the key tokens of appendix B to the screen a page
// describes. Every soft key the screen labels there is named on that page's
// section as the reader would press it, "F3 (DO IT)" or "SHIFT+F3 (DELETE)";
// every row a page lists is named there in bold; the name entry's keypad is
// the table chapter 2 draws of it; and a reference that follows the keys of a
// screen leads to the page of the screen those keys open.

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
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

    // The texts the next frame draws.
    std::vector<DrawOp> texts() {
        RecordingContext ctx;
        {
            juce::Graphics g(ctx);
            app->renderFrame(g, 320, 240);
        }
        return ctx.texts();
    }

    // The three soft-key labels the next frame shows, "" for an empty key: the
    // last text drawn over each key, as a window draws its keys over the
    // screen below it.
    std::vector<std::string> softKeys() {
        std::vector<std::string> keys(3);
        for (DrawOp const& op : texts()) {
            if (op.bounds.getBottom() > 28.0f || op.text.empty())
                continue;
            int const key = std::clamp(static_cast<int>(op.bounds.getCentreX() / (320.0f / 3.0f)), 0, 2);
            keys[static_cast<std::size_t>(key)] = op.text;
        }
        return keys;
    }

    // The labels of the rows a list page draws: the texts that start at the
    // left edge of a row, below the title.
    std::vector<std::string> rowLabels() {
        std::vector<std::string> labels;
        for (DrawOp const& op : texts())
            if (op.bounds.getY() >= 54.0f && op.bounds.getX() < 40.0f && !op.text.empty())
                labels.push_back(op.text);
        return labels;
    }

    // What the name entry's keypad shows on each pad (0 the bottom left): its
    // keys are four rows of cells from y 97 down to the bottom, pads 13 to 16
    // at the top.
    std::vector<std::string> keypad() {
        std::vector<std::string> pads(16);
        for (DrawOp const& op : texts()) {
            if (op.bounds.getCentreY() < 97.0f)
                continue;
            int const column = std::clamp(static_cast<int>(op.bounds.getCentreX() / 80.0f), 0, 3);
            int const row = std::clamp(static_cast<int>((op.bounds.getCentreY() - 97.0f) / 35.0f), 0, 3);
            pads[static_cast<std::size_t>((3 - row) * 4 + column)] += op.text;
        }
        return pads;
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
        {"ch02-panel.html", "main", "up", false, {2}},
        {"ch02-panel.html", "main", "up up", false, {3}},
        {"ch02-panel.html", "main", "up up up", false, {2, 3}},
        {"ch02-panel.html", "main", "up up up up", false, {2, 3}},
        {"ch06-sequences.html", "actions", "shifton", true, {1, 2, 3}},
        {"ch06-sequences.html", "actions", "up up shifton", true, {1, 3}},
        {"ch06-sequences.html", "save", "s_f2", false, {3}},
        // The name entry.
        {"ch02-panel.html", "names", "lenter", false, {1, 3}},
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
        {"ch10-chop.html", "convert", "chop f2", false, {1, 3}},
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

// The names a section gives in bold, as a reader sees them.
std::set<std::string> boldNames(std::string const& section) {
    std::set<std::string> names;
    std::regex const bold(R"re(<b>([\s\S]*?)</b>)re");
    for (std::sregex_iterator m(section.begin(), section.end(), bold), end; m != end; ++m)
        names.insert(readerText((*m)[1].str()));
    return names;
}

TEST(ManualScreens, EveryRowAPageListsIsNamedInItsSection) {
    ManualBundle const manual;
    struct Case {
        char const* page;
        char const* section;
        char const* tokens;  // from the Main screen
    } const cases[] = {
        // CONVERT: to a new program, then to the kit with all slices, one, a range.
        {"ch10-chop.html", "convert", "chop f2"},
        {"ch10-chop.html", "convert", "chop f2 push up push"},
        {"ch10-chop.html", "convert", "chop f2 push up push up up push up push"},
        {"ch10-chop.html", "convert", "chop f2 push up push up up push up push push up push"},
        // The track's settings.
        {"ch06-sequences.html", "windows", "up up push push"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.page) + " #" + c.section + " after \"" + c.tokens + "\"");
        std::set<std::string> const named =
            boldNames(pageSection(manual.page(c.page), std::string("id=\"") + c.section + "\"", "<h2"));
        Driven d;
        d.run(c.tokens);
        std::vector<std::string> const rows = d.rowLabels();
        EXPECT_GE(rows.size(), 3u);
        for (std::string const& row : rows)
            EXPECT_TRUE(named.count(lower(row))) << "the page does not name the row " << row;
    }
}

// Chapter 2's keypad table cell by cell against the keypad a name entry
// draws, at the start of a word (capitals); then the two keys that step
// through their choices, each choice named as the key reads then.
TEST(ManualScreens, TheKeypadTableIsTheNameEntrysKeypad) {
    ManualBundle const manual;
    std::string const section = pageSection(manual.page("ch02-panel.html"), "id=\"names\"", "<h2");
    std::string const table = pageSection(section, "<table id=\"keypad\">", "</table>");
    std::vector<std::string> cells;
    std::regex const cell(R"re(<td>([\s\S]*?)</td>)re"), tag(R"re(<[^>]*>)re");
    for (std::sregex_iterator m(table.begin(), table.end(), cell), end; m != end; ++m)
        cells.push_back(std::regex_replace((*m)[1].str(), tag, ""));
    ASSERT_EQ(cells.size(), 16u);
    auto padOf = [](std::size_t cellIndex) { return static_cast<int>((3 - cellIndex / 4) * 4 + cellIndex % 4); };

    Driven d;
    d.run("lenter pad1");  // the sequence's name; a space, so a word starts
    ASSERT_NE(d.app->stack.top(), nullptr);
    ASSERT_EQ(d.app->stack.top()->id(), ScreenId::nameEntry);
    std::vector<std::string> const shown = d.keypad();
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i], shown[static_cast<std::size_t>(padOf(i))]) << "pad " << padOf(i) + 1;

    for (char const* first : {"123", "Aa"}) {
        SCOPED_TRACE(first);
        auto const at = std::find(cells.begin(), cells.end(), first);
        ASSERT_NE(at, cells.end());
        int const pad = padOf(static_cast<std::size_t>(at - cells.begin()));
        std::string label;
        for (int press = 0; press < 3; ++press) {
            d.run("pad" + std::to_string(pad + 1));
            label = d.keypad()[static_cast<std::size_t>(pad)];
            EXPECT_NE(section.find("<kbd>" + label + "</kbd>"), std::string::npos) << "not named: " << label;
        }
        EXPECT_EQ(label, first) << "three presses come round";
    }
}

// Where a sentence tells what keys open and sends the reader on, the keys
// open that screen and the link leads where the screen is described.
TEST(ManualScreens, AReferenceLeadsToThePageOfTheScreenItsKeysOpen) {
    ManualBundle const manual;
    struct Case {
        char const* page;
        char const* words;   // the words the reference follows, as a reader sees them
        char const* tokens;  // from the Main screen
        ScreenId opens;
        char const* leadsTo;
    } const cases[] = {
        {"ch02-panel.html", "a quick double push on track opens the track's settings", "up up push push",
         ScreenId::trackEdit, "ch06-sequences.html#windows"},
        {"ch02-panel.html", "on program program edit", "up up up push push", ScreenId::programEdit,
         "ch04-programs.html#program-mode"},
        {"ch02-panel.html", "renames it on the name entry", "lenter", ScreenId::nameEntry, "#names"},
        {"ch02-panel.html", "open the mixer", "up up up up f2", ScreenId::mixer, "ch13-mixer.html#open"},
        {"ch02-panel.html", "the project window", "s_pad16", ScreenId::projectWindow, "ch03-projects.html#window"},
        {"ch01-introduction.html", "save the project with shift+pad 16", "s_pad16", ScreenId::projectWindow,
         "ch03-projects.html#save"},
        {"ch03-projects.html", "push to type the name on the name entry", "s_pad16 up push push",
         ScreenId::nameEntry, "ch02-panel.html#names"},
        {"ch04-programs.html", "name opens the name entry", "up up up f3 push", ScreenId::nameEntry,
         "ch02-panel.html#names"},
        {"ch10-chop.html", "its name (push to type it", "chop f2 up up push", ScreenId::nameEntry,
         "ch02-panel.html#names"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.page) + ": " + c.words);
        std::string const body = pageSection(manual.page(c.page), "</h1>", "<nav class=\"bottom\">");
        EXPECT_EQ(linkAfter(body, c.words), c.leadsTo);
        Driven d;
        d.run(c.tokens);
        ASSERT_NE(d.app->stack.top(), nullptr);
        EXPECT_EQ(static_cast<int>(d.app->stack.top()->id()), static_cast<int>(c.opens)) << c.tokens;
    }
}

}  // namespace
}  // namespace orvl::test
