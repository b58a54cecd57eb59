// The project window and the sample save pick on scratch roots and a fake
// host: the rows following the project's file and the template, the cursor
// kept on its row, each row's action and question, and the sample list with
// its preview, its save screen and the job's outcomes.

#include "screens/browse/ProjectWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "RecordingContext.h"
#include "TempRoots.h"
#include "files/Wav.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/browse/SaveFlows.h"
#include "screens/browse/SaveSamplePick.h"
#include "screens/browse/SaveScreen.h"
#include "settings/Storage.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

// Indexes kLabels with each row id, without a bounds check, so the ids must be ones
// projectWindowRows or a window's rows produced. The order is kept, so a position in the result is
// also a cursor position.
std::vector<std::string> labels(std::vector<int> const& rows) {
    std::vector<std::string> out;
    for (int id : rows)
        out.push_back(ProjectWindowView::kLabels[static_cast<std::size_t>(id)]);
    return out;
}

// The last image argument clears the pixels to black, so parts that draw leaves untouched come out
// the same on each run and the golden comparison stays repeatable.
juce::Image paint(std::function<void(juce::Graphics&)> const& draw) {
    juce::Image img(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(img);
    draw(g);
    return img;
}

// The App's side of the window: each call says itself in the host's log.
struct WindowCalls final : ProjectWindowCalls {
    explicit WindowCalls(test::FakeScreenHost& h) : host(h) {}
    // The path is logged when the job is made, not when it runs. The job's first function reports
    // success at once, and its second logs "landed", so a test can tell from the log that a save
    // was requested and then completed.
    ProjectSaveJob projectSave(std::string const& path) override {
        host.add("save " + path);
        return {[](std::atomic<float>&, std::string&) { return true; }, [this] { host.add("landed"); }};
    }
    void savePreview() override { host.add("save preview"); }
    void newProject() override { host.add("new project"); }
    void saveDefaultTemplate() override { host.add("save default"); }
    void clearDefaultTemplate() override { host.add("clear default"); }
    void sdCardAccess() override { host.add("sd card"); }
    bool savedOnCard() override { return onCard; }

    test::FakeScreenHost& host;
    // The side last saved to, as the window asks for it. The Load Project step sets it before
    // opening the window and expects the browser to start on the card.
    bool onCard = false;
};

// The sample auditions: each says itself, and the engine status follows.
struct AuditionCalls final : SampleAuditionCalls {
    explicit AuditionCalls(test::FakeScreenHost& h) : host(h) {}
    // The level is logged with four decimals so that it compares as text: a preview volume of 50
    // is expected as 0.2500, the square of 0.5. Setting the engine status makes the sample count
    // as playing at the next key press.
    void auditionSample(std::uint32_t id, float level) override {
        char text[64];
        std::snprintf(text, sizeof text, "audition %u %.4f", id, level);
        host.add(text);
        host.engineStatus.auditionSampleId = id;
    }
    void stopAudition() override {
        host.add("stop");
        // Id 0 stands for no sample playing.
        host.engineStatus.auditionSampleId = 0;
    }

    test::FakeScreenHost& host;
};

// The member order matters: calls and auditions hold a reference to host, so host is built before
// them and destroyed after them.
struct WindowTest : ::testing::Test {
    test::TempRoots roots;
    test::FakeScreenHost host;
    WindowCalls calls{host};
    AuditionCalls auditions{host};

    void SetUp() override { addSaveScreens(host.registry, &calls, &auditions); }
    // Gives null when the stack is empty or another screen is on top, as after Load Project. The
    // pointer belongs to the host's stack and is dead once the window closes.
    ProjectWindowScreenA* window() const {
        return host.stack.empty() ? nullptr : dynamic_cast<ProjectWindowScreenA*>(host.stack.back().get());
    }
    void makeTemplate() {
        fs::create_directories(storage::userTemplateDir());
        std::ofstream(storage::userTemplatePath()) << "x";
    }
    // Runs the row with this label.
    void run(std::string const& label) {
        // The label is looked up in the window's current rows because a row's position depends on
        // the file and the template: "New Project" is index 2 with neither and 4 with both. The
        // assertions here leave only this helper, so the calling test carries on after a failure.
        ProjectWindowScreenA* w = window();
        ASSERT_NE(w, nullptr);
        std::vector<std::string> const shown = labels(w->rows);
        auto const at = std::find(shown.begin(), shown.end(), label);
        ASSERT_NE(at, shown.end()) << label;
        w->cursor = static_cast<int>(at - shown.begin());
        w->push();
    }
};

// Checks the row list first as a plain function of the two flags, then in an open window whose
// project gains a file while the cursor stands on a row.
TEST_F(WindowTest, RowsFollowTheFileAndTheTemplate) {
    struct Case {
        bool file, templ;
        std::vector<std::string> rows;
    } const cases[] = {
        {false, false, {"Load Project", "Save Project As...", "New Project", "Save as Default", "SD Card Access"}},
        {true, true,
         {"Load Project", "Save Project", "Save Project As...", "Save Preview", "New Project", "Save as Default",
          "Clear Default", "SD Card Access"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(labels(projectWindowRows(c.file, c.templ)), c.rows);

    ASSERT_TRUE(host.open(ScreenId::projectWindow));
    ProjectWindowScreenA* w = window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cursor, 0);
    w->encoder(1);  // Save Project As...
    // With a file, "Save Project" comes in at index 1 and pushes "Save Project As..." from 1 to 2.
    // The tick has to rebuild the rows and move the cursor along, or a push would act on a
    // different row.
    host.projectFile = (roots.internal() / "Song.xpj").string();  // a first save
    w->tick();
    EXPECT_EQ(labels(w->rows)[static_cast<std::size_t>(w->cursor)], "Save Project As...");
    EXPECT_EQ(w->cursor, 2);
    // Large turns stop at the ends of the list instead of wrapping.
    w->encoder(20);
    EXPECT_EQ(labels(w->rows)[static_cast<std::size_t>(w->cursor)], "SD Card Access");
    w->encoder(-20);
    EXPECT_EQ(w->cursor, 0);
    host.open(ScreenId::projectWindow);  // already on top: not twice
    EXPECT_EQ(host.stack.size(), 1u);
}

// Runs each row in a fresh window and checks three things: whether a question comes first, what
// ends up last in the log, and whether the window closes.
TEST_F(WindowTest, RowsActAndAskWhereTheyShould) {
    host.projectFile = (roots.internal() / "Song.xpj").string();
    struct Case {
        char const* row;
        bool templ;
        char const* question;  // "" for none
        // Compared as a prefix of the last log line, so "notice Project saved / " accepts whatever
        // name follows it.
        char const* logged;    // after DO IT where there is a question
        bool closes;
        char const* saved;     // the file a project save was made for, "" for none
    } const cases[] = {
        {"Save Project", false, "", "notice Project saved / ", true, "Song.xpj"},
        {"Save Project As...", false, "", "notice Project saved / Other", true, "/x/Other.xpj"},
        {"Save Preview", false, "", "save preview", false, ""},
        {"New Project", false, "NEW PROJECT", "new project", false, ""},
        {"Save as Default", false, "", "save default", true, ""},
        {"Save as Default", true, "SAVE AS DEFAULT", "save default", true, ""},
        {"Clear Default", true, "CLEAR DEFAULT", "clear default", true, ""},
        {"SD Card Access", false, "", "sd card", false, ""},
    };
    for (Case const& c : cases) {
        // The template is a file on disk and outlives a case, so it is removed before each one.
        // "Save as Default" asks only when there is a template to replace, which is why that row
        // appears twice in the table.
        fs::remove_all(storage::userTemplateDir());
        if (c.templ)
            makeTemplate();
        // Opening the window while it is already on top does nothing, so the old one must go
        // first, or the next case would run on rows built for the previous template state.
        host.stack.clear();
        host.log.clear();
        host.open(ScreenId::projectWindow);
        run(c.row);
        if (*c.question) {
            ASSERT_TRUE(host.overlay) << c.row;
            EXPECT_EQ(host.overlay->title, c.question);
            EXPECT_EQ(host.overlay->softKeys[2], "DO IT");
            // Nothing may be logged before DO IT: the question has to hold the action back, not
            // just accompany it.
            EXPECT_TRUE(host.log.empty()) << c.row;
            host.overlayDoIt();
        }
        // Only "Save Project As..." leaves a save screen on top. The stack can already be empty
        // here, since a row such as "Save Project" closes the window itself.
        if (auto* save = host.stack.empty() ? nullptr : dynamic_cast<SaveScreenA*>(host.stack.back().get())) {
            // Save As: the project save screen at the project's folder, named after the project.
            EXPECT_EQ(save->id(), ScreenId::projectSave) << c.row;
            EXPECT_EQ(save->nav.folder.current, roots.internal().string()) << c.row;
            EXPECT_EQ(save->nav.name, host.projectValue.name) << c.row;
            save->saveFn("/x/Other.xpj", 0);  // the save screen and the window close once it landed
        }
        ASSERT_FALSE(host.log.empty()) << c.row;
        EXPECT_EQ(host.log.back().rfind(c.logged, 0), 0u) << c.row << ": " << host.log.back();
        EXPECT_EQ(host.stack.empty(), c.closes) << c.row;
        if (*c.saved) {
            // Finds the first line starting with "save ", which for a project save carries the
            // path. "save preview" and "save default" would match too, but those rows have an
            // empty saved field and do not get here.
            auto const made = std::find_if(host.log.begin(), host.log.end(), [](std::string const& line) {
                return line.rfind("save ", 0) == 0;
            });
            ASSERT_NE(made, host.log.end()) << c.row;
            // An ends-with test. The size is checked first because the subtraction is unsigned and
            // would wrap around for a line shorter than the expected ending.
            EXPECT_TRUE(made->size() >= std::strlen(c.saved) &&
                        made->compare(made->size() - std::strlen(c.saved), std::string::npos, c.saved) == 0)
                << c.row << ": " << *made;
            // The search starts at the save line, so "landed" counts only when it comes after the
            // save was made.
            EXPECT_NE(std::find(made, host.log.end(), "landed"), host.log.end()) << c.row;
        }
    }
    host.stack.clear();
    host.open(ScreenId::projectWindow);
    window()->softKey(0, true);  // BACK, SHIFT or not
    EXPECT_TRUE(host.stack.empty());

    // Load Project: the project browser above the window, on the side last saved to.
    fs::create_directories(storage::projectsDir(true));
    calls.onCard = true;
    host.open(ScreenId::projectWindow);
    run("Load Project");
    // The window stays open underneath the browser, unlike the rows that close it.
    ASSERT_EQ(host.stack.size(), 2u);
    auto* browser = dynamic_cast<ProjectBrowseScreenA*>(host.stack.back().get());
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->nav.onCard);
    EXPECT_EQ(browser->nav.current, storage::projectsDir(true));
}

TEST_F(WindowTest, ProjectWindowMatchesItsGolden) {
    // Both flags true give the full list of eight rows, in which index 6 is "Clear Default".
    std::vector<int> const rows = projectWindowRows(true, true);
    EXPECT_TRUE(test::matchesGolden(paint([&](juce::Graphics& g) { drawProjectWindow(g, rows, 6, 320, 240); }),
                                    "project-window"));
}

struct SamplePickTest : WindowTest {
    // Adds a sample to the project and, unless frames and channels are both 0, its audio to the
    // pool under the same id. With 0 and 0 the sample has a name but no audio, which is how the
    // failing save is set up. The data holds frames times channels values, so 44100 stereo frames
    // make 88200 floats.
    std::uint32_t addSample(std::string name, std::uint64_t frames, std::uint16_t channels, std::uint32_t rate = 44100) {
        Sample s;
        s.id = host.projectValue.newId();
        s.name = std::move(name);
        host.projectValue.samples.push_back(s);
        if (frames > 0 || channels > 0) {
            auto audio = std::make_shared<SampleAudio>();
            audio->rate = rate;
            audio->channels = channels;
            audio->data.assign(static_cast<std::size_t>(frames) * channels, 0.1f);
            host.poolValue.put(s.id, audio);
        }
        return s.id;
    }
    // The returned screen is owned by the host's stack, so a pointer from an earlier call must not
    // be used after that screen has closed.
    SaveSamplePickScreenA* pick() {
        host.open(ScreenId::saveSamplePick);
        return dynamic_cast<SaveSamplePickScreenA*>(host.stack.back().get());
    }
};

TEST_F(SamplePickTest, ListsByNameAndPreviewsTheFocusedSample) {
    addSample("b", 10, 1);
    addSample("A", 10, 1);
    std::uint32_t const c = addSample("c", 10, 1);
    SaveSamplePickScreenA* p = pick();
    ASSERT_NE(p, nullptr);
    // Ten steps from the top stop at the last of three samples, index 2.
    p->encoder(10);
    EXPECT_EQ(p->index, 2);  // c, the last by name
    host.browser.previewVolume = 50;
    p->softKey(1, false);
    p->softKey(1, false);  // a second press stops it
    EXPECT_EQ(host.log, (std::vector<std::string>{"audition " + std::to_string(c) + " 0.2500", "stop"}));

    host.log.clear();
    // The fake host registers every soft-key press at 0 ms.
    struct Hold {
        std::uint32_t up;
        bool stops;
    } const holds[] = {{1000, true}, {499, false}, {500, true}};
    for (Hold const& h : holds) {
        host.log.clear();
        // The 499 ms case leaves the sample marked as playing. Without this reset the next press
        // would stop it instead of starting a new audition.
        host.engineStatus.auditionSampleId = 0;
        p->softKey(1, false);
        host.nowMs = h.up;
        p->softKeyUp(1);
        EXPECT_EQ(host.log.back() == "stop", h.stops) << h.up;
        host.nowMs = 0;
    }
}

TEST_F(SamplePickTest, ContinueOpensTheWavSaveAtTheInternalRootAndSaves) {
    std::uint32_t const id = addSample("Kick", 44100, 2);
    addSample("Empty", 0, 0);
    SaveSamplePickScreenA* p = pick();
    // The list is ordered by name, not by when samples were added, so Kick is index 1 although it
    // was added first.
    p->encoder(1);  // Kick, after Empty
    p->softKey(2, false);
    auto* save = dynamic_cast<SaveScreenA*>(host.stack.back().get());
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->id(), ScreenId::sampleSave);
    EXPECT_EQ(save->nav.folder.current, roots.internal().string());
    EXPECT_EQ(save->nav.name, "Kick");
    ASSERT_EQ(save->nav.formats.size(), 1u);
    EXPECT_EQ(save->nav.formats[0].label, "WAV");
    EXPECT_TRUE(save->view().backKey);
    save->softKey(2, false);
    EXPECT_EQ(host.log.back(), "notice Sample saved / Kick");
    EXPECT_TRUE(host.stack.empty());  // both screens
    EXPECT_TRUE(fs::exists(roots.internal() / "Kick.wav"));
    // Saving exports a copy only: the sample's file field stays empty, so the project does not
    // start to refer to the new WAV.
    EXPECT_EQ(host.projectValue.findSample(id)->file, "");  // the project is not changed

    host.log.clear();
    // The successful save closed both screens, so the earlier p is gone and a new one is needed.
    // It starts at index 0, which is Empty.
    p = pick();
    p->softKey(2, false);  // Empty
    dynamic_cast<SaveScreenA*>(host.stack.back().get())->softKey(2, false);
    EXPECT_EQ(host.log.back(), "message SAVE / Save failed: the sample is empty.");
    // A failed save leaves the save screen open above the pick.
    EXPECT_EQ(host.stack.size(), 2u);
}

TEST_F(SamplePickTest, DetailTextsAndTheEmptyPool) {
    // The length is frames divided by rate, shown with three significant digits in these cases:
    // 220500 / 44100 gives 5.00, while 12.3 keeps one decimal. A rate of 0 gives 0.00 instead of a
    // division by zero. The two escaped bytes are the middle dot in UTF-8.
    EXPECT_EQ(sampleDetailText(5 * 44100, 44100, 2), "5.00 s \xC2\xB7 stereo");
    EXPECT_EQ(sampleDetailText(static_cast<std::uint64_t>(12.3 * 44100), 44100, 1), "12.3 s \xC2\xB7 mono");
    EXPECT_EQ(sampleDetailText(100, 0, 2), "0.00 s \xC2\xB7 stereo");
    SaveSamplePickScreenA* p = pick();
    test::RecordingContext rc;
    juce::Graphics g(rc);
    p->draw(g, 320, 240, false, false);
    EXPECT_NE(rc.findText("The sample pool is empty."), nullptr);
    // With no sample to act on, continue, preview and push must do nothing: no second screen opens
    // and nothing is logged.
    p->softKey(2, false);
    p->softKey(1, false);
    p->push();
    EXPECT_EQ(host.stack.size(), 1u);
    EXPECT_TRUE(host.log.empty());
}

TEST_F(SamplePickTest, SampleListMatchesItsGolden) {
    // Lengths run from 30000 to 210000 frames, about 0.68 to 4.76 seconds, alternating mono and
    // stereo from mono. Index 5 is "Kick 6", which is stereo with 180000 frames, about 4.08
    // seconds.
    for (int i = 0; i < 7; ++i)
        addSample("Kick " + std::to_string(i + 1), static_cast<std::uint64_t>((i + 1) * 30000), i % 2 ? 2 : 1);
    SaveSamplePickScreenA* p = pick();
    p->index = 5;
    EXPECT_TRUE(test::matchesGolden(paint([&](juce::Graphics& g) { p->draw(g, 320, 240, false, false); }),
                                    "save-sample-pick"));
}

}  // namespace
}  // namespace orvl
