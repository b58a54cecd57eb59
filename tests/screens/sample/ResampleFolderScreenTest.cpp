// The resample wizard's Disk step on a fake host over scratch storage roots:
// the file names SAVE makes, the picker's keys, the questions before an
// existing file or stem folder is replaced, what goes to the render screen,
// the completion, and the step against PNG goldens.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sample/orvl_test_screens_sample --gtest_filter='*ResampleFolder*Golden*'

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "ResamplePlans.h"
#include "TempRoots.h"
#include "screens/RenameScreen.h"
#include "screens/sample/ResampleFolderScreen.h"
#include "ui/NameField.h"
#include "ui/Overlay.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// n counts whole pieces, not bytes: 250 copies of é make 500 bytes. Zero or a negative n gives an
// empty string.
std::string repeat(std::string const& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

// The limit is 200 bytes, not characters, and a cut may not split a character. One a and 66 euro
// signs take 1 + 66 * 3 = 199 bytes; the next sign would end at 202, so it goes as a whole.
// Trailing dots and spaces are expected to go after the cut, since 199 x and a space fill the 200
// bytes and the space is still dropped. Likewise "../.." first becomes ".._..", then loses its
// last two dots. A name with nothing left becomes Mixdown, and the byte 7F stays.
TEST(ResampleFileName, NamesBecomeFileNamesTheCardTakes) {
    std::string const e = "\xC3\xA9";        // é, two bytes
    std::string const euro = "\xE2\x82\xAC";  // €, three bytes
    struct Case {
        char const* what;
        std::string in;
        std::string out;
    } const cases[] = {
        {"reserved characters", "AB:CD?", "AB_CD_"},
        {"all nine", "a\"b*c/d:e<f>g?h\\i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"control bytes", "Tab\tNew\nBell\x07\x7F", "Tab_New_Bell_\x7F"},
        {"UTF-8 stays", "Caf" + e + " " + euro, "Caf" + e + " " + euro},
        {"two-byte characters cut at 100", repeat(e, 250), repeat(e, 100)},
        {"a cut inside a character moves back", "a" + repeat(e, 250), "a" + repeat(e, 99)},
        {"three-byte characters", "a" + repeat(euro, 100), "a" + repeat(euro, 66)},
        {"exactly 200 bytes", repeat("x", 200), repeat("x", 200)},
        {"the cut leaves a trailing space", repeat("x", 199) + " yz", repeat("x", 199)},
        {"a dot and a space", "Take. ", "Take"},
        {"repeatedly", "Beat . . .", "Beat"},
        {"inner dots stay", "v1.2 final", "v1.2 final"},
        {"empty", "", "Mixdown"},
        {"blank and dots", " . ", "Mixdown"},
        {"the parent folder", "..", "Mixdown"},
        {"a slash and dots", "../..", ".._"},
    };
    for (Case const& c : cases) {
        std::string const got = resampleFileName(c.in);
        EXPECT_EQ(got, c.out) << c.what;
        EXPECT_LE(got.size(), 200u) << c.what;
    }
    // 500 bytes cut at 200 end exactly between two characters, so the full length is used and
    // nothing moves back.
    EXPECT_EQ(resampleFileName(repeat(e, 250)).size(), 200u);
}

// A name already taken gets the first free number, compared without case. Kick takes its name,
// KICK becomes "KICK 2", and "kick 2" now clashes with that and becomes "kick 2 2". The mixdown
// comes first in the list and takes its name before the stems: Mixdown gets 2, and "mixdown."
// loses its dot, finds both names taken and gets 3.
TEST(ResampleFileName, EveryEntryGetsItsOwnFile) {
    std::string const cap = "\xC3\x89";  // É
    std::string const low = "\xC3\xA9";  // é
    // Without stems, target is the file itself and files holds its full path. With stems, target
    // is the folder and files holds bare file names in plan order.
    struct Case {
        char const* what;
        ResamplePlan plan;
        std::string target;
        std::vector<std::string> files;
    } const cases[] = {
        {"one entry", resamplePlanOf("AB:CD?"), "/f/AB_CD_.wav", {"/f/AB_CD_.wav"}},
        {"an empty name", resamplePlanOf(" . "), "/f/Mixdown.wav", {"/f/Mixdown.wav"}},
        {"stems of one name", resamplePlanOf("Beat", {"Snare/1", "Snare:1"}), "/f/Beat Stems",
         {"Mixdown.wav", "Snare_1.wav", "Snare_1 2.wav"}},
        {"case folded, and a taken number", resamplePlanOf("Beat", {"Kick", "KICK", "kick 2"}), "/f/Beat Stems",
         {"Mixdown.wav", "Kick.wav", "KICK 2.wav", "kick 2 2.wav"}},
        {"accented capitals fold too", resamplePlanOf("Beat", {"Cl" + cap, "cl" + low}), "/f/Beat Stems",
         {"Mixdown.wav", "Cl" + cap + ".wav", "cl" + low + " 2.wav"}},
        {"a stem named like the mixdown", resamplePlanOf("", {"Mixdown", "mixdown."}), "/f/Mixdown Stems",
         {"Mixdown.wav", "Mixdown 2.wav", "mixdown 3.wav"}},
    };
    for (Case const& c : cases) {
        ResampleTargets const t = resampleTargets(c.plan, "/f");
        EXPECT_EQ(t.target, c.target) << c.what;
        std::vector<std::string> files;
        // The size of the expected list picks the form to compare: one entry keeps the whole path,
        // several are cut down to the file name, with their folder checked separately below.
        for (std::string const& path : t.paths)
            files.push_back(c.files.size() == 1 ? path : fs::path(path).filename().string());
        EXPECT_EQ(files, c.files) << c.what;
        if (c.files.size() > 1) {
            for (std::string const& path : t.paths)
                EXPECT_EQ(fs::path(path).parent_path().string(), c.target) << c.what;
        }
    }
}

// The least a screen needs here: it ignores turns and answers with the main id. It serves both as
// the base screen under an empty stack and as a filler page below the step.
struct MainStub final : IScreen {
    ScreenId id() const override { return ScreenId::main; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
};

// Each test gets a new fixture, so folders, screen stack and recorded renders start afresh. A test
// builds its folders first, then opens the step, which reads them, and drives it through keys and
// turns.
class ResampleFolderStep : public ::testing::Test {
protected:
    // The render opener is replaced by one that records what it was asked, so SAVE writes no audio
    // and a test can run the completion itself. The handler captures this, which works because the
    // host holding it is a member of the same fixture.
    ResampleFolderStep() {
        host.bases[ScreenId::main] = std::make_unique<MainStub>();
        host.registry.add(kOpenRender, [this](ScreenHost&, OpenArgs const&, ResampleRenderAsk const& ask) {
            renders.push_back(ask);
        });
    }
    // An empty rel returns the root as it is. Joining an empty path would add a trailing
    // separator, and the string comparisons with nav.current would then fail.
    fs::path in(std::string const& rel = {}) const { return rel.empty() ? roots.internal() : roots.internal() / rel; }
    fs::path card(std::string const& rel = {}) const { return rel.empty() ? roots.external() : roots.external() / rel; }
    // Creates missing parent folders and overwrites a file already there. The stream is a
    // temporary, so the text is written out and the file closed when the statement ends.
    static void file(fs::path const& path, std::string const& text = "data") {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Eight folders, a WAV file and a text file the list leaves out.
    void tree() {
        for (char const* name : {"Bass", "Beats", "Chords", "Drums", "Fx", "Keys", "Loops", "Vocals"})
            fs::create_directories(in(name));
        file(in("Take.wav"));
        file(in("notes.txt"));
        fs::create_directories(card("Gigs") / "Sets");
    }
    // The returned reference belongs to the screen the host's stack owns, so it must not be used
    // once that screen has been popped.
    ResampleFolderScreenA& open(ResamplePlan plan, std::string const& start) {
        host.pushScreen(std::make_unique<ResampleFolderScreenA>(host, std::move(plan), start));
        return step();
    }
    // The cast is unchecked: the top of the stack must be a folder step. While the name entry lies
    // above it, neither this nor names() may be called.
    ResampleFolderScreenA& step() { return static_cast<ResampleFolderScreenA&>(*host.stack.back()); }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (SampleEntry const& e : step().nav.entries)
            out.push_back(e.name);
        return out;
    }

    // Members are destroyed in reverse order: the recorded asks with their callbacks go first,
    // then the host with its screens, and the scratch roots last.
    TempRoots roots;
    FakeScreenHost host;
    std::vector<ResampleRenderAsk> renders;
};

// A start folder that is missing, empty or outside both roots falls back to the internal root.
// /usr stands for a folder that exists on a usual system and must still be refused.
TEST_F(ResampleFolderStep, ItOpensAtTheStartFolderOnTheStorageItLiesOn) {
    tree();
    struct Case {
        char const* what;
        std::string start;
        std::string at;
        bool onCard;
    } const cases[] = {
        {"internal folder", in("Drums").string(), in("Drums").string(), false},
        {"card folder", (card("Gigs") / "Sets").string(), (card("Gigs") / "Sets").string(), true},
        {"card root", card().string(), card().string(), true},
        {"a folder gone meanwhile", in("Gone").string(), in().string(), false},
        {"outside both roots", "/usr", in().string(), false},
        {"empty", "", in().string(), false},
    };
    for (Case const& c : cases) {
        // Built directly instead of pushed, so the cases do not pile up on the host's stack.
        ResampleFolderScreenA s(host, resamplePlanOf("Beat"), c.start);
        EXPECT_EQ(s.id(), ScreenId::folderPick) << c.what;
        EXPECT_EQ(s.nav.current, c.at) << c.what;
        EXPECT_EQ(s.nav.onCard, c.onCard) << c.what;
        EXPECT_EQ(s.nav.focus, 0) << c.what;
    }
    ResampleFolderScreenA s(host, resamplePlanOf("Beat"), in().string());
    std::vector<std::string> listed;
    for (SampleEntry const& e : s.nav.entries)
        listed.push_back(e.name);
    // Folders come first, then the WAV file; notes.txt is on the disk but not in the list. Other
    // tests rely on this order, with Drums at row 3 and Take.wav at row 8.
    EXPECT_EQ(listed, (std::vector<std::string>{"Bass", "Beats", "Chords", "Drums", "Fx", "Keys", "Loops", "Vocals",
                                                "Take.wav"}));
}

// The cases run in sequence on one screen, each starting where the last one stopped. The nine
// entries are rows 0 to 8, and top moves just far enough to keep the cursor among six rows. From 5
// one step gives focus 6 and top 6 - 5 = 1; five more clamp at 8 with top 3. Going back 4 lands on
// row 4, still shown, so top stays 3; two more reach row 2 and pull top to 2.
TEST_F(ResampleFolderStep, TurnsClampAndTheSixShownRowsFollowTheCursor) {
    tree();
    ResampleFolderScreenA& s = open(resamplePlanOf("Beat"), in().string());
    struct Case {
        int turn;
        bool shift;
        int focus;
        int top;
    } const cases[] = {
        {-1, false, 0, 0}, {3, false, 3, 0}, {2, true, 5, 0}, {1, false, 6, 1}, {5, true, 8, 3},
        {1, false, 8, 3},  {-4, false, 4, 3}, {-2, true, 2, 2}, {-9, false, 0, 0},
    };
    for (Case const& c : cases) {
        c.shift ? s.shiftEncoder(c.turn) : s.encoder(c.turn);
        EXPECT_EQ(s.nav.focus, c.focus) << c.turn;
        EXPECT_EQ(s.nav.top, c.top) << c.turn;
    }
    // An empty folder takes turns and pushes without moving.
    fs::create_directories(card("Empty"));
    ResampleFolderScreenA empty(host, resamplePlanOf("Beat"), card("Empty").string());
    empty.encoder(2);
    empty.push();
    EXPECT_EQ(empty.nav.focus, 0);
    EXPECT_EQ(empty.nav.current, card("Empty").string());
}

TEST_F(ResampleFolderStep, PushEntersAFolderBackLeavesItAndCancelAtTheRootPops) {
    tree();
    fs::create_directories(in("Drums") / "Kicks");
    ResampleFolderScreenA& s = open(resamplePlanOf("Beat"), in().string());
    s.encoder(3);  // Drums
    s.push();
    EXPECT_EQ(s.nav.current, in("Drums").string());
    EXPECT_EQ(names(), (std::vector<std::string>{"Kicks"}));
    // This push enters Kicks without a turn, so entering a folder must put the cursor on its first
    // row.
    s.push();
    EXPECT_EQ(s.nav.current, (in("Drums") / "Kicks").string());
    s.softKey(0, false);  // BACK
    EXPECT_EQ(s.nav.current, in("Drums").string());
    s.softKey(0, true);  // SHIFT + the first key: nothing
    EXPECT_EQ(s.nav.current, in("Drums").string());
    s.softKey(0, false);
    EXPECT_EQ(s.nav.current, in().string());
    // Eight steps reach the last row from wherever BACK left the cursor, because turns clamp.
    s.encoder(8);  // Take.wav: a file is not entered
    s.push();
    EXPECT_EQ(s.nav.current, in().string());
    ASSERT_EQ(host.stack.size(), 1u);
    s.softKey(0, false);  // CANCEL at the root
    EXPECT_TRUE(host.stack.empty());
    EXPECT_TRUE(renders.empty());
}

// The card gets a Drums folder too, so a switch that looked for the same path there would be
// noticed. Switching back also ends at the root, not in the Drums folder the step was opened in.
TEST_F(ResampleFolderStep, SwitchingStorageGoesToTheOtherRootNotTheMatchingFolder) {
    tree();
    fs::create_directories(card("Drums"));
    ResampleFolderScreenA& s = open(resamplePlanOf("Beat"), in("Drums").string());
    s.softKey(1, false);
    EXPECT_TRUE(s.nav.onCard);
    EXPECT_EQ(s.nav.current, card().string());
    EXPECT_EQ(names(), (std::vector<std::string>{"Drums", "Gigs"}));
    s.encoder(1);
    s.push();
    EXPECT_EQ(s.nav.current, card("Gigs").string());
    s.softKey(1, false);
    EXPECT_FALSE(s.nav.onCard);
    EXPECT_EQ(s.nav.current, in().string());
    EXPECT_EQ(s.nav.focus, 0);
}

TEST_F(ResampleFolderStep, NewFolderAndDeleteActOnTheShownFolder) {
    tree();
    ResampleFolderScreenA& s = open(resamplePlanOf("Beat"), in("Drums").string());
    s.softKey(1, true);  // NEW FOLDER
    // The key pushes a name entry above the step. The checked cast and the assertion stop the test
    // here if another screen is on top.
    auto* entry = dynamic_cast<RenameScreenA*>(host.stack.back().get());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->title, "New Folder");
    // Blanks the text at its present length before writing, so no letters of an earlier name can
    // remain after Mixes.
    entry->name.text.assign(entry->name.text.size(), ' ');
    setNameText(entry->name.text, "Mixes", nameCharset());
    entry->softKey(2, false);
    ASSERT_EQ(host.stack.size(), 1u) << "the name entry closes itself";
    EXPECT_TRUE(fs::is_directory(in("Drums") / "Mixes"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Mixes"}));

    s.softKey(0, false);  // back at the root, on Chords
    // Two rows down is Chords only when counted from Bass, so this relies on BACK leaving the
    // cursor on the first row and not on Drums, the folder just left.
    s.encoder(2);
    s.softKey(2, true);  // DELETE asks first
    ASSERT_TRUE(host.overlay.has_value());
    EXPECT_EQ(host.overlay->title, "DELETE");
    ASSERT_FALSE(host.overlay->fields.empty());
    EXPECT_EQ(host.overlay->fields[0].text, "Delete Chords?");
    host.closeOverlay();  // CANCEL keeps it
    EXPECT_TRUE(fs::is_directory(in("Chords")));
    s.softKey(2, true);
    host.overlayDoIt();
    EXPECT_FALSE(fs::exists(in("Chords")));
    EXPECT_EQ(names(), (std::vector<std::string>{"Bass", "Beats", "Drums", "Fx", "Keys", "Loops", "Vocals", "Take.wav"}));
    // Row 2 was Chords and now holds Drums, which moved up.
    EXPECT_EQ(s.nav.focus, 2) << "the cursor keeps its row";
    EXPECT_EQ(host.stack.size(), 1u);
    EXPECT_TRUE(renders.empty());

    // An empty list has nothing to delete.
    fs::create_directories(card("Empty"));
    ResampleFolderScreenA& bare = open(resamplePlanOf("Beat"), card("Empty").string());
    bare.softKey(2, true);
    EXPECT_FALSE(host.overlay.has_value());
}

// SAVE fills in the paths and hands the plan to the render opener; the completion that travels
// with it later clears the stack and shows the notice. The notice names the file for a lone
// mixdown and the folder when there are stems.
TEST_F(ResampleFolderStep, SaveRendersTheNamedFilesAndTheCompletionClosesTheWorkflow) {
    tree();
    host.pushScreen(std::make_unique<MainStub>());  // a step below stands for the wizard's other pages
    struct Case {
        char const* what;
        ResamplePlan plan;
        fs::path folder;
        std::vector<fs::path> paths;
        std::string saved;
    } const cases[] = {
        {"a mixdown", resamplePlanOf("AB:CD?"), in("Drums"), {in("Drums") / "AB_CD_.wav"}, "AB_CD_.wav"},
        {"with stems",
         resamplePlanOf("Beat", {"Snare/1", "Snare:1"}),
         card("Gigs"),
         {card("Gigs") / "Beat Stems" / "Mixdown.wav", card("Gigs") / "Beat Stems" / "Snare_1.wav",
          card("Gigs") / "Beat Stems" / "Snare_1 2.wav"},
         "Beat Stems"},
    };
    for (Case const& c : cases) {
        renders.clear();
        ResampleFolderScreenA& s = open(c.plan, c.folder.string());
        std::size_t const depth = host.stack.size();
        s.softKey(2, false);
        EXPECT_FALSE(host.overlay.has_value()) << c.what;
        ASSERT_EQ(renders.size(), 1u) << c.what;
        std::vector<std::string> want;
        for (fs::path const& p : c.paths)
            want.push_back(p.string());
        EXPECT_EQ(renders[0].plan.paths, want) << c.what;
        EXPECT_EQ(s.plan().paths, want) << c.what;
        // The plan keeps the name as typed, such as "AB:CD?"; the cleaned form appears just in the
        // paths.
        EXPECT_EQ(renders[0].plan.name, c.plan.name) << c.what;
        EXPECT_EQ(renders[0].plan.stemNames, c.plan.stemNames) << c.what;
        EXPECT_EQ(host.stack.size(), depth) << "the step stays below the render: " << c.what;
        for (fs::path const& p : c.paths)
            EXPECT_FALSE(fs::exists(p)) << "the render writes, not the step: " << c.what;

        ASSERT_TRUE(renders[0].done) << c.what;
        // Held as a copy, so the call does not depend on the recorded ask. The completion closes
        // the step, so s must not be used after it.
        ResampleCompletion const done = renders[0].done;
        std::vector<SampleAudio> results(c.paths.size());
        // Drops what opening and saving may have logged, so the comparison below sees the
        // completion's notice alone.
        host.log.clear();
        done(results);
        EXPECT_TRUE(host.stack.empty()) << c.what;
        ASSERT_NE(host.topScreen(), nullptr);
        EXPECT_EQ(host.topScreen()->id(), ScreenId::main) << c.what;
        EXPECT_EQ(host.log, (std::vector<std::string>{"notice Mixed down / Saved " + c.saved})) << c.what;
        EXPECT_EQ(host.edits, 0) << "files only, the project is not edited: " << c.what;
        // The completion emptied the stack, filler page included, so the next case needs a new one
        // below its step.
        host.pushScreen(std::make_unique<MainStub>());
    }
}

TEST_F(ResampleFolderStep, AnExistingTargetIsReplacedOnlyAfterTheQuestion) {
    tree();
    file(in("Beat.wav"));
    fs::create_directories(in("Beat Stems"));
    fs::create_directories(in("Odd.wav"));
    // The link's target does not exist. A check that follows links would report nothing there, yet
    // the name is taken, so the question must still come.
    fs::create_symlink(in("nowhere"), in("Dangling.wav"));
    struct Case {
        char const* what;
        ResamplePlan plan;
        char const* title;
        char const* text;
    } const cases[] = {
        {"a file", resamplePlanOf("Beat"), "FILE ALREADY EXISTS", "Are you sure you want to overwrite it?"},
        {"a folder where the file goes", resamplePlanOf("Odd"), "FILE ALREADY EXISTS",
         "Are you sure you want to overwrite it?"},
        {"a dangling link", resamplePlanOf("Dangling"), "FILE ALREADY EXISTS", "Are you sure you want to overwrite it?"},
        {"a stem folder", resamplePlanOf("Beat", {"Kick"}), "FOLDER ALREADY EXISTS",
         "Stems in it with the same names are replaced."},
    };
    for (Case const& c : cases) {
        renders.clear();
        ResampleFolderScreenA& s = open(c.plan, in().string());
        s.softKey(2, false);
        ASSERT_TRUE(host.overlay.has_value()) << c.what;
        // q refers into the host's overlay and is valid only until closeOverlay() below.
        OverlayModel const& q = *host.overlay;
        EXPECT_EQ(q.title, c.title) << c.what;
        ASSERT_EQ(q.fields.size(), 1u) << c.what;
        EXPECT_EQ(q.fields[0].key, "l") << c.what;
        EXPECT_EQ(q.fields[0].kind, OverlayField::Kind::info) << c.what;
        EXPECT_EQ(q.fields[0].text, c.text) << c.what;
        EXPECT_EQ(q.softKeys, (std::array<std::string, 3>{"CANCEL", "", "DO IT"})) << c.what;
        EXPECT_TRUE(renders.empty()) << c.what;
        host.closeOverlay();  // CANCEL: the step stays, nothing renders
        EXPECT_TRUE(renders.empty()) << c.what;
        EXPECT_EQ(host.topScreen(), &s) << c.what;

        s.softKey(2, false);
        // The paths are already set while the question is open. They are copied here because the
        // next line moves the picker to the card, and DO IT must still render to the internal
        // folder the question was about.
        std::vector<std::string> const paths = s.plan().paths;
        s.nav.switchSide();  // the question holds its own plan
        host.overlayDoIt();
        ASSERT_EQ(renders.size(), 1u) << c.what;
        EXPECT_EQ(renders[0].plan.paths, paths) << c.what;
        // Takes the step off again, as no completion runs here to close it.
        host.popScreen();
    }
    // Even after DO IT the old file is still there: the step asks and passes on the paths, and
    // leaves the replacing to the render.
    EXPECT_TRUE(fs::is_regular_file(in("Beat.wav")));
}

// The image starts cleared, so pixels the screen leaves unpainted are the same on each run and the
// goldens stay comparable.
juce::Image draw(IScreen& screen, bool shift) {
    juce::Image image(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(image);
    screen.draw(g, 320, 240, shift, false);
    return image;
}

TEST_F(ResampleFolderStep, TheStepMatchesItsGoldens) {
    tree();
    ResampleFolderScreenA& s = open(resamplePlanOf("Beat"), in().string());
    s.encoder(8);  // the rows scrolled by three, the scroll bar and the WAV file shown
    // Row 7 is still within the shown rows 3 to 8, so top stays 3: Vocals has the cursor and the
    // WAV file is visible below it.
    s.encoder(-1);
    EXPECT_TRUE(matchesGolden(draw(s, false), "resample-folder"));
    EXPECT_TRUE(matchesGolden(draw(s, true), "resample-folder-shift"));
    fs::create_directories(card("Gigs") / "Sets" / "Empty");
    ResampleFolderScreenA& inner = open(resamplePlanOf("Beat"), (card("Gigs") / "Sets" / "Empty").string());
    EXPECT_TRUE(matchesGolden(draw(inner, false), "resample-folder-empty"));
}

}  // namespace
}  // namespace orvl::test
