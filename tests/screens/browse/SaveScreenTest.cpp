// The save screens on scratch storage roots and a fake host: the name
// fitting and the name row, the save-folder picker, the save screen's focus
// walk, formats, picked files, sides and the question before replacing, and
// the openers of programs and sequences with their jobs and outcomes.

#include "screens/browse/SaveScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "RecordingContext.h"
#include "TempRoots.h"
#include "screens/RenameScreen.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/browse/SaveFlows.h"
#include "screens/browse/SaveName.h"
#include "screens/sequence/MainSave.h"
#include "ui/Theme.h"
#include "ui/Touch.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

void write(fs::path const& p, std::string const& bytes = "x") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Keeps the order of the entries, so comparing the result checks the sorting as well as the
// content.
std::vector<std::string> names(std::vector<SampleEntry> const& entries) {
    std::vector<std::string> out;
    for (SampleEntry const& e : entries)
        out.push_back(e.name);
    return out;
}

// The order of the three steps shows in the results. In "Kick (hard).wav" the brackets and the dot
// each become "-", giving "Kick -hard--wav". Trimming comes last, so "  ab " cut to three cells
// leaves "  a" and then "a"; trimming first would have given "ab".
TEST(SaveName, FittingReplacesThenCutsThenTrims) {
    struct Case {
        char const* proposed;
        int maxLength;
        char const* want;
    } const cases[] = {
        {"Kick (hard).wav", 251, "Kick -hard--wav"},
        {"  ab ", 3, "a"},  // cut to "  a" first, then trimmed
        {"_", 251, "-"},
        {"My Song 2", 251, "My Song 2"},
        {"abc", 0, "a"},  // a format of no length still keeps one cell
        {"   ", 16, ""},
        {"twenty characters!!!", 16, "twenty character"},
        {"Sn\xC3\xA4re \xF0\x9F\xA5\x81", 251, "Sn-re -"},  // one "-" a character, not a byte
        {"ab\xC3\xA4" "cd", 3, "ab-"},                     // the cut counts characters too
    };
    for (Case const& c : cases)
        EXPECT_EQ(fitSaveName(c.proposed, std::strlen(c.proposed), c.maxLength), c.want) << c.proposed;
}

TEST(SaveName, FieldKeepsAllowedCharactersAndCountsUsedCells) {
    // The field has a fixed number of cells: four letters in a field of six are padded with two
    // spaces. The padding is left out of both the trimmed name and the used count.
    ProjectSaveNav field("AB_c", false, 6, nameCharset());
    EXPECT_EQ(field.text, "AB-c  ");
    EXPECT_EQ(field.trimmedName(), "AB-c");
    EXPECT_EQ(field.view().used, 4);
    // A length of 0 still gives one cell, the same lower bound that fitSaveName keeps.
    EXPECT_EQ(ProjectSaveNav("x", false, 0, nameCharset()).text.size(), 1u);
}

TEST(SaveName, RowDrawsTheTrimmedNameOrTheCellsByState) {
    // Eight letters in twelve cells, so a name drawn with its padding would not match the text
    // searched for below.
    ProjectSaveNav field("DrumsTwo", false, 12, nameCharset());
    struct Case {
        FieldState state;
        bool cursorCell;  // the editing state draws the cursor's cell
    } const cases[] = {{FieldState::normal, false}, {FieldState::focused, false}, {FieldState::editing, true}};
    for (Case const& c : cases) {
        test::RecordingContext rc;
        juce::Graphics g(rc);
        // The touch regions are shared between draws; without clearing them a region from the
        // previous case could satisfy the checks.
        touch::drawn().regions.clear();
        drawNameRow(g, field, c.state, "NAME", 40, 40, 320);
        ASSERT_FALSE(touch::drawn().regions.empty());
        EXPECT_EQ(touch::drawn().regions.back().focused, c.state != FieldState::normal);
        // The title goes in as "NAME" and is expected on the canvas as "Name".
        EXPECT_NE(rc.findText("Name"), nullptr) << static_cast<int>(c.state);
        if (c.cursorCell) {
            EXPECT_EQ(rc.findText("DrumsTwo"), nullptr);  // cell by cell
            EXPECT_NE(rc.findText("D"), nullptr);
        } else {
            EXPECT_NE(rc.findText("DrumsTwo"), nullptr) << static_cast<int>(c.state);
        }
    }
}

// Members are destroyed in reverse order, so the host and the screens on its stack go before the
// roots they point into.
struct SaveTest : ::testing::Test {
    test::TempRoots roots;
    test::FakeScreenHost host;

    fs::path in() const { return roots.internal(); }
    // An empty extension list makes a picker that shows folders alone; otherwise files with a
    // listed extension are shown, whatever its case.
    SaveFolderPickNav picker(std::vector<std::string> exts) const {
        return SaveFolderPickNav(in().string(), roots.external().string(), std::move(exts));
    }
    // Gives null when the stack is empty or when another kind of screen is on top, so tests can
    // use it to check what was opened.
    SaveScreenA* top() const {
        return host.stack.empty() ? nullptr : dynamic_cast<SaveScreenA*>(host.stack.back().get());
    }
    // A save screen over the internal root with these formats, saves logged.
    SaveScreenA& open(std::vector<SaveFormat> formats, std::string name = "Song",
                      std::vector<std::string> exts = {".xpj"}) {
        SaveRequest r;
        r.extensions = std::move(exts);
        r.formats = std::move(formats);
        r.name = std::move(name);
        r.nameTitle = "Project Name";
        // Logs the file name without its folder, because the temporary root differs from run to
        // run. The lambda holds the fixture, which outlives the screen.
        r.save = [this](std::string const& path, unsigned long format) {
            host.add("save " + fs::path(path).filename().string() + " " + std::to_string(format));
        };
        openSaveScreen(host, host, ScreenId::projectSave, std::move(r));
        // Dereferenced unchecked, so the call above must have put a save screen on the stack. The
        // reference ends with that screen: do not use it after the stack is cleared or the screen
        // has left.
        return *top();
    }
    // Keeps the lines that begin with one of these words; rfind with position 0 is a prefix test.
    // Whatever else the host logs does not disturb the comparisons.
    std::vector<std::string> saves() const {
        std::vector<std::string> out;
        for (std::string const& l : host.log)
            if (l.rfind("save ", 0) == 0 || l.rfind("message", 0) == 0 || l.rfind("notice", 0) == 0)
                out.push_back(l);
        return out;
    }
};

// Each format is its label, its extension and the longest name it allows. The cut to that length
// is what the format tests rely on.
std::vector<SaveFormat> const kOne{{"MPC (.xpj)", ".xpj", 241}};
std::vector<SaveFormat> const kThree{{"MPC (.sxq)", ".sxq", 251}, {"MPC2000XL", ".MID", 16}, {"MPC1000", ".SEQ", 16}};

TEST_F(SaveTest, PickerListsFoldersThenMatchingFilesAndHidesBookkeeping) {
    for (char const* f : {"A.XPJ", "b.xpj", ".hidden.xpj", "c.wav", "noext"})
        write(in() / f);
    for (char const* d : {"Song_[ProjectData]", "Drums", "Song_[AutoSave]", "[Previews]"})
        fs::create_directories(in() / d);
    EXPECT_EQ(names(picker({".xpj"}).entries), (std::vector<std::string>{"Drums", "A.XPJ", "b.xpj"}));
    EXPECT_EQ(names(picker({}).entries), (std::vector<std::string>{"Drums"}));

    fs::create_directories(in() / "Empty");
    SaveFolderPickNav p = picker({});
    // A folder below the root is opened so that the empty list is drawn with a way back: "(no
    // subfolders)" and BACK must both appear.
    p.openAt((in() / "Empty").string(), false);
    EXPECT_TRUE(p.entries.empty());
    EXPECT_FALSE(p.view().atRoot);
    test::RecordingContext rc;
    juce::Graphics g(rc);
    drawSaveFolderPickScreen(g, p.view(), 320, 240, false, "SELECT");
    EXPECT_NE(rc.findText("(no subfolders)"), nullptr);
    EXPECT_NE(rc.findText("BACK"), nullptr);
    p.goBack();
    EXPECT_TRUE(p.view().atRoot);
    p.goBack();  // at the root nothing happens
    EXPECT_EQ(p.current, in().string());
}

// A folder that is missing, is a file, is empty text or lies outside the requested side is
// refused, and the picker lists the root instead. The external root asked for with onCard false is
// refused too: the flag decides the side, not the path.
TEST_F(SaveTest, PickerOpensOnlyFoldersInsideTheRequestedSide) {
    fs::create_directories(in() / "Drums");
    fs::create_directories(roots.external() / "Card");
    write(in() / "file.xpj");
    // A plain comparison of the leading text would take this folder for one inside the root.
    fs::create_directories(in().string() + "2");  // begins like the root, lies beside it
    struct Case {
        std::string folder;
        bool onCard;
        std::string want;  // the folder listed afterwards
    } const cases[] = {
        {(in() / "Drums").string(), false, (in() / "Drums").string()},
        {roots.external().string(), false, in().string()},
        {(roots.external() / "Card").string(), true, (roots.external() / "Card").string()},
        {(in() / "missing").string(), false, in().string()},
        {(in() / "file.xpj").string(), false, in().string()},
        {in().string() + "2", false, in().string()},
        {"", false, in().string()},
    };
    for (Case const& c : cases) {
        SaveFolderPickNav p = picker({".xpj"});
        p.openAt(c.folder, c.onCard);
        EXPECT_EQ(p.current, c.want) << c.folder;
        // The expected side is the card in just one row, the Card folder; the other rows ask for
        // the internal side and must stay on it.
        EXPECT_EQ(p.onCard, c.want != in().string() && c.onCard) << c.folder;
    }
}

// Ten folders plus "Zed", which sorts last, make eleven entries with the new one at index 10. Six
// lines are visible, top to top + 5, so the list must have scrolled to at least top 5.
TEST_F(SaveTest, PickerFocusesANewFolderAndKeepsItVisible) {
    for (int i = 0; i < 10; ++i)
        fs::create_directories(in() / ("Folder " + std::to_string(i)));
    SaveFolderPickNav p = picker({});
    browse_detail::newFolder(host, host, p);
    auto* entry = dynamic_cast<RenameScreenA*>(host.stack.back().get());
    ASSERT_NE(entry, nullptr);
    // Blanked first, so the result is "Zed" whatever name the entry screen opened with.
    entry->name.text.assign(entry->name.text.size(), ' ');
    setNameText(entry->name.text, "Zed", nameCharset());
    // Confirming the name creates the folder and reads the list again, which is why the picker p
    // itself can be checked next.
    entry->softKey(2, false);
    ASSERT_EQ(p.entries.size(), 11u);
    EXPECT_EQ(p.entries[static_cast<std::size_t>(p.focus)].name, "Zed");
    EXPECT_GE(p.focus, p.top);
    EXPECT_LE(p.focus, p.top + 5);
}

// The focus stands on index 2 of three entries. After the delete two remain, so it must drop to 1
// or it would point past the end.
TEST_F(SaveTest, PickerDeletingTheLastEntryFocusesTheNewLast) {
    for (char const* f : {"a.xpj", "b.xpj", "c.xpj"})
        write(in() / f);
    // Hidden from the list by its name, so the list still has three entries, not four.
    fs::create_directories(in() / "c_[ProjectData]");
    SaveFolderPickNav p = picker({".xpj"});
    p.focus = 2;
    browse_detail::folderOps(host, host, p, 2);
    // The delete waits for an answer: the overlay has to be up before overlayDoIt can carry it
    // out.
    ASSERT_TRUE(host.overlay);
    host.overlayDoIt();
    EXPECT_EQ(names(p.entries), (std::vector<std::string>{"a.xpj", "b.xpj"}));
    EXPECT_EQ(p.focus, 1);
    EXPECT_FALSE(fs::exists(in() / "c_[ProjectData]"));  // a project picker takes the data along
}

// A new screen starts on NAME, row 1. The list lies to its left and FORMAT to its right, the
// latter reachable just when there are several formats. With two files, a left turn from NAME
// lands on index 1, and a further -5 is held at index 0.
TEST_F(SaveTest, FocusWalksTheListNameAndFormat) {
    for (char const* f : {"a.xpj", "b.xpj"})
        write(in() / f);
    struct Case {
        char const* what;
        std::vector<SaveFormat> formats;
        std::vector<int> turns;  // shiftEncoder steps in order
        int row, focus;
    } const cases[] = {
        {"one format: right from NAME stays", kOne, {1, 3}, 1, 0},
        {"three formats: right from NAME is FORMAT", kThree, {1}, 2, 0},
        {"left from NAME is the last entry", kOne, {-1}, 0, 1},
        {"right on the last entry is NAME", kOne, {-1, 1}, 1, 1},
        {"up the list stops at the first", kOne, {-1, -5}, 0, 0},
        {"left from FORMAT is NAME", kThree, {1, -1}, 1, 0},
    };
    for (Case const& c : cases) {
        // Drops the previous case's screen; each case must start from NAME on a new one.
        host.stack.clear();
        SaveScreenA& s = open(c.formats);
        for (int t : c.turns)
            s.shiftEncoder(t);
        EXPECT_EQ(s.nav.row, c.row) << c.what;
        // The focus column of the table counts in row 0 alone; in the other rows the list is not
        // focused.
        if (c.row == 0) {
            EXPECT_EQ(s.nav.folder.focus, c.focus) << c.what;
        }
    }
    // An empty list: NAME stays on a left turn.
    fs::remove(in() / "a.xpj");
    fs::remove(in() / "b.xpj");
    host.stack.clear();
    SaveScreenA& empty = open(kOne);
    empty.shiftEncoder(-1);
    EXPECT_EQ(empty.nav.row, 1);
}

// The 20 letters fit the first format, which allows 251. The second allows 16, so the name becomes
// "twenty character". The cut overwrites the stored name, and going back to the first format does
// not bring the lost letters back.
TEST_F(SaveTest, FormatMovesOnePerCallAndCutsTheNameForGood) {
    SaveScreenA& s = open(kThree, "twenty characters xx");
    s.shiftEncoder(1);
    ASSERT_EQ(s.nav.row, 2);
    // The size of the turn is ignored and its sign counts: +3 goes from format 0 to 1, not to 2.
    s.encoder(3);  // several steps, one format
    EXPECT_EQ(s.nav.format, 1u);
    EXPECT_EQ(s.nav.name, "twenty character");
    s.encoder(1);
    s.encoder(1);  // past the last stays on it
    EXPECT_EQ(s.nav.format, 2u);
    s.encoder(-1);
    s.encoder(-1);
    EXPECT_EQ(s.nav.format, 0u);
    EXPECT_EQ(s.nav.name, "twenty character");  // stays cut
}

TEST_F(SaveTest, PushOnAFileTakesItsNameAndFormat) {
    write(in() / "Loop.SEQ");
    fs::create_directories(in() / "Sub");
    // Gives Sub an entry, so that the list still has something to focus once the folder is opened.
    write(in() / "Sub" / "x.sxq");
    SaveScreenA& s = open(kThree, "Song", {".sxq", ".mid", ".seq"});
    // The format is judged from the file name; the content written above is just "x" and plays no
    // part.
    s.formatOfFile = [](std::string const& path) { return seqSaveFormatGuess(fs::path(path).filename().string()); };
    s.shiftEncoder(-1);  // the last entry: Loop.SEQ
    ASSERT_EQ(s.nav.row, 0);
    // Set by hand so that the check after the push shows the push ending the editing.
    host.editingFlag = true;
    s.push();
    EXPECT_FALSE(host.editingFlag);
    // Index 2 in kThree is the ".SEQ" format. The name is taken without its extension.
    EXPECT_EQ(s.nav.format, 2u);
    EXPECT_EQ(s.nav.name, "Loop");
    // Taking over a file leaves the focus on the list, so one step left goes from Loop.SEQ to Sub.
    // Had it moved to NAME, this step would land on Loop.SEQ again.
    s.shiftEncoder(-1);  // Sub
    s.push();
    EXPECT_EQ(s.nav.folder.current, (in() / "Sub").string());
    EXPECT_EQ(s.nav.row, 0);
}

TEST_F(SaveTest, NameFieldOnlyOnNameAndTypedNamesAreFitted) {
    // A list with one entry, so that the left turn further down can leave NAME; on an empty list
    // it would stay there.
    write(in() / "a.xpj");
    SaveScreenA& s = open(kOne, "A_B");
    EXPECT_EQ(s.nav.name, "A-B");
    // The host gets title, length and character set from the spec, and hands the typed text back
    // through onDone. An unset onDone means there is nothing to type into.
    NameFieldSpec field = s.nameField();
    ASSERT_TRUE(field.onDone);
    EXPECT_EQ(field.title, "Project Name");
    EXPECT_EQ(field.maxLength, 241);
    EXPECT_EQ(field.charset, &nameCharset());
    // Typed text goes through the same fitting as a proposed name: the underscore is replaced and
    // the outer spaces are trimmed.
    field.onDone("  New_One ");
    EXPECT_EQ(s.nav.name, "New-One");
    s.shiftEncoder(-1);
    EXPECT_FALSE(s.nameField().onDone);
    host.editingFlag = true;
    // Set directly instead of by turning, since how the focus gets here is not what is tested.
    s.nav.row = 1;
    s.push();  // one format: a push on NAME leaves no editing on
    EXPECT_FALSE(host.editingFlag);
}

TEST_F(SaveTest, SaveAsksBeforeReplacing) {
    // The name and the format's extension together make "Song.xpj", which is the file the question
    // is about.
    write(in() / "Song.xpj", "old");
    SaveScreenA& s = open(kOne, "Song");
    s.softKey(2, false);
    ASSERT_TRUE(host.overlay);
    EXPECT_EQ(host.overlay->title, "SAVE");
    EXPECT_EQ(host.overlay->fields.front().text, "Name already in use.");
    EXPECT_EQ(host.overlay->softKeys[2], "REPLACE");
    EXPECT_TRUE(saves().empty());
    // Closing the overlay must leave the screen usable, so the same key can ask again.
    host.closeOverlay();  // CANCEL
    EXPECT_TRUE(saves().empty());
    s.softKey(2, false);
    host.overlayDoIt();  // REPLACE
    // The callback here logs and does not take the screen off the stack, which is why s is still
    // used below.
    EXPECT_EQ(saves(), (std::vector<std::string>{"save Song.xpj 0"}));
    host.log.clear();
    s.nav.setName(std::string("Other"));
    s.softKey(2, false);
    EXPECT_FALSE(host.overlay);
    EXPECT_EQ(saves(), (std::vector<std::string>{"save Other.xpj 0"}));
    host.log.clear();
    // A single space trims to an empty name, and saving that must neither log a save nor show a
    // message.
    s.nav.setName(std::string(" "));
    s.softKey(2, false);  // no name: nothing
    EXPECT_TRUE(saves().empty());
}

TEST_F(SaveTest, BackLeavesAtTheRootAndGoesUpBelowIt) {
    fs::create_directories(in() / "A" / "B");
    fs::create_directories(roots.external() / "Card");
    SaveScreenA& s = open(kOne);
    // Two levels down, so that one press of BACK ends in A and not yet at the root.
    s.nav.folder.openAt((in() / "A" / "B").string(), false);
    s.softKey(0, false);
    EXPECT_EQ(s.nav.folder.current, (in() / "A").string());
    // Going up a folder moves the list but leaves the focus on NAME.
    EXPECT_EQ(s.nav.row, 1);
    s.softKey(1, false);  // the card side, at its root
    EXPECT_TRUE(s.nav.folder.onCard);
    EXPECT_EQ(names(s.nav.folder.entries), (std::vector<std::string>{"Card"}));
    // At a side's root the same key leaves the screen. The stack owned it, so s must not be used
    // from here on; the host is checked instead.
    s.softKey(0, false);
    EXPECT_TRUE(host.stack.empty());
}

// A program writer that answers what it is told to, recording the call.
struct ProgramSaveTest : SaveTest {
    // Set it before saving; the writer below returns it as it stands at that moment.
    ProgramSaveResult answer;
    std::vector<std::string> calls;

    void SetUp() override {
        // One program of each kind: drum and keygroup can be saved, MIDI is refused. The
        // underscore in the name is there to be replaced by the name fitting.
        Program drum(7, "Kit_1", ProgramType::Drum);
        Program keys(8, "Keys", ProgramType::Keygroup);
        Program midi(9, "Ext", ProgramType::Midi);
        host.projectValue.programs = {drum, keys, midi};
        Sequence s;
        s.id = 3;
        s.name = "Verse";
        s.tracks.resize(1);
        // The program offered for saving is the one on this track, so the drum program is the
        // default and arm switches it.
        s.tracks[0].program = 7;
        host.projectValue.sequences = {s};
        host.sequenceId = 3;
        // The host keeps one ProgramFiles object that the save job fetches too, so replacing its
        // write function here reaches the job. It records the name, the file and the format code.
        host.kept<ProgramFiles>().write = [this](Project const&, Program const& p, AudioPool const&,
                                                 std::string const& path, ProgramFormat code) {
            calls.push_back(p.name + " " + fs::path(path).filename().string() + " " +
                            std::to_string(static_cast<int>(code)));
            return answer;
        };
        // The host opens screens through its registry, so this must run before a test calls
        // host.open.
        addSaveScreens(host.registry);
    }
    // Call it before opening the screen. An id of 0 stands for no program.
    void arm(std::uint32_t program) { host.projectValue.sequences[0].tracks[0].program = program; }
};

TEST_F(ProgramSaveTest, RefusesWhatCannotBeSaved) {
    struct Case {
        std::uint32_t program;
        char const* message;
    } const cases[] = {
        {0, "message SAVE / This track has no program."},
        {9, "message SAVE / Only drum and keygroup programs can be saved."},
    };
    for (Case const& c : cases) {
        arm(c.program);
        host.log.clear();
        // A refused request still counts as handled: open returns true although the stack stays
        // empty and just a message is shown.
        EXPECT_TRUE(host.open(ScreenId::programSave));
        EXPECT_EQ(host.log, (std::vector<std::string>{c.message}));
        EXPECT_TRUE(host.stack.empty());
    }
}

TEST_F(ProgramSaveTest, OffersTheFormatsOfTheProgramType) {
    host.open(ScreenId::programSave);
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->id(), ScreenId::programSave);
    std::vector<std::string> labels;
    // Label, extension and length run together in one text: "MPC2000XL.PGM16" is the label
    // MPC2000XL, the extension .PGM and a limit of 16.
    for (SaveFormat const& f : top()->nav.formats)
        labels.push_back(f.label + f.extension + std::to_string(f.maxLength));
    EXPECT_EQ(labels, (std::vector<std::string>{"MPC (.xpm).xpm251", "MPC2000XL.PGM16", "MPC3000.PGM16",
                                                "MPC1000.PGM16"}));
    EXPECT_EQ(top()->nav.name, "Kit-1");
    host.stack.clear();
    arm(8);
    host.open(ScreenId::programSave);
    ASSERT_NE(top(), nullptr);
    // A keygroup program has a single format, so FORMAT has nothing to choose from.
    ASSERT_EQ(top()->nav.formats.size(), 1u);
    EXPECT_EQ(top()->nav.formats[0].extension, ".xpm");
    top()->shiftEncoder(1);
    EXPECT_EQ(top()->nav.row, 1);  // FORMAT is never focused
}

// A clean save gives a notice and leaves the screen. A save with losses names them in a message
// and also leaves. A failed save stays open, so the user can try again. Counts of zero are left
// out of the text, and a count of one takes the singular: 3 and 1 give "3 pads, 1 layer".
TEST_F(ProgramSaveTest, OutcomesOfTheJob) {
    struct Case {
        char const* what;
        bool ok;
        int pads, layers;
        std::size_t format;
        char const* shown;
        bool popped;
    } const cases[] = {
        {"clean", true, 0, 0, 0, "notice Program saved / Kit-1", true},
        {"pads and a layer", true, 3, 1, 1, "message PROGRAM SAVED / 3 pads, 1 layer left out (MPC2000XL).", true},
        {"one pad", true, 1, 0, 3, "message PROGRAM SAVED / 1 pad left out (MPC1000/2500).", true},
        {"failed", false, 0, 0, 0, "message SAVE / Save failed: disk full.", false},
    };
    for (Case const& c : cases) {
        host.stack.clear();
        host.log.clear();
        calls.clear();
        // Reset first, so nothing from the previous case remains in the answer.
        answer = {};
        answer.ok = c.ok;
        answer.error = c.ok ? "" : "disk full";
        answer.padsLeftOut = c.pads;
        answer.layersLeftOut = c.layers;
        host.open(ScreenId::programSave);
        ASSERT_NE(top(), nullptr) << c.what;
        // Set directly on nav; the index follows the order of the drum formats, so 1 is MPC2000XL
        // and 3 is MPC1000.
        top()->nav.format = c.format;
        top()->softKey(2, false);
        // The job has already run when softKey returns, so its call and its outcome can be checked
        // without waiting.
        ASSERT_EQ(calls.size(), 1u) << c.what;
        EXPECT_EQ(host.log.back(), c.shown) << c.what;
        EXPECT_EQ(host.stack.empty(), c.popped) << c.what;
    }
    EXPECT_EQ(host.kept<BrowseMemory>().programFolder, in().string());  // the next save and load start there
}

TEST_F(ProgramSaveTest, SequenceSaveOpensFromTheMainScreensRequest) {
    std::vector<std::string> written;
    // Captures the local list by reference, so the writer must not be called after this test's
    // body ends.
    host.kept<SequenceFiles>().write = [&](Project const&, Sequence const& s, std::string const& path, SeqFormat) {
        written.push_back(s.name + " " + fs::path(path).filename().string());
        SeqSaveResult r;
        // Success has to be stated: it leads to the notice and to the screen leaving the stack.
        r.ok = true;
        return r;
    };
    openSequenceSave(host);
    SaveScreenA* s = top();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id(), ScreenId::sequenceSave);
    EXPECT_EQ(s->nameTitle, "Sequence Name");
    EXPECT_EQ(s->nav.formats.size(), 3u);
    EXPECT_EQ(s->nav.formats[1].extension, ".MID");
    // The picker's extensions are lower case although two formats write upper case; the listing
    // matches them without regard to case.
    EXPECT_EQ(s->nav.folder.extensions, (std::vector<std::string>{".sxq", ".mid", ".seq"}));
    // The first turn goes from NAME to FORMAT, the second from format 0 to 1, whose extension
    // gives "Verse.MID".
    s->shiftEncoder(1);
    s->encoder(1);  // MPC2000XL
    s->softKey(2, false);
    EXPECT_EQ(written, (std::vector<std::string>{"Verse Verse.MID"}));
    EXPECT_EQ(host.log.back(), "notice Sequence saved / Verse");
    EXPECT_TRUE(host.stack.empty());
}

}  // namespace
}  // namespace orvl
