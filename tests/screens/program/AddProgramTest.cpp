// ADD PROGRAM on a fake host: the name it offers, the name row's editing
// (the turn limits, case, erase, the name entry's result), what DO IT adds
// for each type, the refusals, and the page against its PNG goldens. Remake
// them with
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/program/orvl_test_screens_program --gtest_filter='*AddProgram*Golden*'

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "screens/program/AddProgram.h"
#include "ui/Dialog.h"

namespace orvl {
namespace {

// Opens the screen on a fake host that keeps the screen stack, the project and a log of messages.
// Program ids passed to the assign link land in assigned, where the tests read them.
class AddProgramTest : public ::testing::Test {
protected:
    // The caps setting is shared by the whole process. It is put back before and after each test,
    // so the result does not depend on the order in which tests run.
    void SetUp() override { nameCaps() = false; }
    void TearDown() override { nameCaps() = false; }
    // Pushes a screen opened as the App opens it, with the links recorded.
    AddProgramScreenA& open(std::string const& instrument = "") {
        AddProgramLinks links;
        links.assign = [this](std::uint32_t id) { assigned.push_back(id); };
        links.firstInstrument = [instrument] { return instrument; };
        auto screen = std::make_unique<AddProgramScreenA>(host, host, host, firstFreeProgramName(host.projectValue),
                                                          true, std::move(links));
        // The reference is taken before the pointer is moved to the host, which owns the screen
        // from then on. It is valid only until the screen is popped.
        AddProgramScreenA& s = *screen;
        host.pushScreen(std::move(screen));
        return s;
    }
    // Fills a text with blanks to the full width, the form in which nav.name holds a name. A
    // longer text would be cut.
    static std::string cells(std::string text) {
        text.resize(AddProgramNav::kWidth, ' ');
        return text;
    }
    test::FakeScreenHost host;
    std::vector<std::uint32_t> assigned;
};

TEST_F(AddProgramTest, OffersTheFirstFreeNumberedName) {
    struct Case {
        int existing;  // Program 01 .. Program n are there
        char const* offered;
    } const cases[] = {{0, "Program 01"}, {2, "Program 03"}, {9, "Program 10"}};
    // The counts cover an empty project, a gap-free run, and the step from one digit to two: nine
    // programs lead to 10, not 010.
    for (Case const& c : cases) {
        Project p;
        for (int n = 1; n <= c.existing; ++n)
            p.addProgram(numberedName("Program", n), ProgramType::Drum);
        EXPECT_EQ(firstFreeProgramName(p), c.offered) << c.existing;
    }
    host.projectValue.addProgram("program 01", ProgramType::Drum);  // names compare without case
    // The lower-case "program 01" takes the first number, so the offer moves on to 02.
    AddProgramScreenA& s = open();
    EXPECT_EQ(s.nav.name, cells("Program 02"));
    EXPECT_EQ(s.nav.cursor, 0);
    EXPECT_EQ(s.nav.ch, 0);
    EXPECT_EQ(s.nav.type, 0);
    EXPECT_EQ(s.nav.row, 0);
    EXPECT_FALSE(s.nav.caps);
}

TEST_F(AddProgramTest, TheNameRowsTurnsStopAtTheEndsOfTheCharacterSet) {
    struct Case {
        char start;
        int turn;
        bool caps;
        char want;
    } const cases[] = {
        {' ', -1, false, ' '},  // the blank is the first character
        {'-', 1, false, '-'},   // "-" the last
        {'a', 1, false, 'b'},
        {'Z', 1, false, '0'},   // a capital counts as its small letter
        {'a', 3, true, 'D'},    // written as a capital with caps on
        {'*', 2, false, 'b'},   // outside the set: the turn alone is the place
    };
    // Places run from 0 for the blank to 38 for "-", with a at 1, z at 26 and the digits from 27.
    // 'Z' is looked up as z, so one step gives place 27, '0'. 'a' plus 3 is d, written 'D' with
    // caps on.
    for (Case const& c : cases) {
        AddProgramNav nav;
        // Cell 5 is used rather than the first, so a turn that ignored the cursor would show.
        nav.name[5] = c.start;
        nav.cursor = 5;
        nav.caps = c.caps;
        nav.encoder(c.turn);
        EXPECT_EQ(nav.name[5], c.want) << c.start << " " << c.turn;
        EXPECT_EQ(nav.ch, c.want);
        EXPECT_EQ(nav.cursor, 5) << "a turn does not move the cursor";
    }
    // The next turn goes on from the character written, not the one in the name.
    AddProgramNav nav;
    // From the blank, 2 steps reach b. The name is then changed behind the nav's back, and 1 more
    // step must give c; starting from the x would have given y.
    nav.encoder(2);
    nav.name[0] = 'x';
    nav.encoder(1);
    EXPECT_EQ(nav.name[0], 'c');
    nav.encoder(0);
    EXPECT_EQ(nav.name[0], 'c');

    nav.row = 1;  // TYPE
    // The type starts at 0 and is held to 0 to 3, so the turns lead through 0, 2, 3 and 2.
    // Wrapping round would end elsewhere.
    for (int turn : {-1, 2, 5, -1})
        nav.encoder(turn);
    EXPECT_EQ(nav.type, 2);
    EXPECT_EQ(nav.name[0], 'c') << "the name is not touched on TYPE";
    // With SHIFT the encoder moves between the rows instead of changing a value.
    nav.shiftEncoder(-1);
    EXPECT_EQ(nav.row, 0);
    nav.shiftEncoder(1);
    EXPECT_EQ(nav.row, 1);
}

TEST_F(AddProgramTest, CaseFlipAndEraseKeepTheNameAt251Cells) {
    AddProgramNav nav;
    nav.name = cells("kick");
    // One call does three things: it toggles caps, rewrites the character under the cursor in the
    // new case and moves the cursor on by one.
    nav.flipNameCase();
    EXPECT_TRUE(nav.caps);
    EXPECT_EQ(nav.name.substr(0, 4), "Kick");
    EXPECT_EQ(nav.cursor, 1);
    nav.name[1] = 'I';
    nav.cursor = 1;
    nav.flipNameCase();  // caps goes off: a capital becomes small
    EXPECT_FALSE(nav.caps);
    EXPECT_EQ(nav.name.substr(0, 4), "Kick");
    nav.cursor = AddProgramNav::kWidth - 1;
    nav.flipNameCase();
    EXPECT_EQ(nav.cursor, AddProgramNav::kWidth - 1) << "the cursor stops at the last place";

    nav.name = cells("Kiick");
    nav.cursor = 2;
    // Leaves a turned character pending, so that the check of current below proves that the erase
    // drops it. Otherwise the view would go on showing the turned character.
    nav.encoder(1);
    // Removes cell 2, moves the rest left and adds a blank at the end, so "Kiick" becomes "Kick"
    // and the size stays at 251.
    nav.eraseName(false);
    EXPECT_EQ(nav.trimmedName(), "Kick");
    EXPECT_EQ(nav.name.size(), 251u);
    EXPECT_EQ(nav.view().current, 'c') << "the cursor shows the character now under it";
    nav.name[250] = 'z';
    nav.cursor = 250;
    nav.eraseName(false);  // ERASE at the last place
    EXPECT_EQ(nav.name, cells("Kick"));
    nav.cursor = 3;
    // Blanks the whole name and takes the cursor back to the start, whichever cell it was on.
    nav.eraseName(true);  // SHIFT + ERASE
    EXPECT_EQ(nav.name, std::string(251, ' '));
    EXPECT_EQ(nav.cursor, 0);
    EXPECT_EQ(nav.trimmedName(), "");
}

TEST_F(AddProgramTest, TheNameEntryOffersTheTrimmedNameAndTakesBackWhatFits) {
    AddProgramScreenA& s = open();
    s.nav.name = cells("  Big Kit");
    NameFieldSpec field = s.nameField();
    ASSERT_TRUE(field.onDone);
    EXPECT_EQ(field.title, "Program Name");
    EXPECT_EQ(field.text, "Big Kit");
    EXPECT_EQ(field.maxLength, 251);
    ASSERT_NE(field.charset, nullptr);
    EXPECT_EQ(*field.charset, " abcdefghijklmnopqrstuvwxyz0123456789#-");
    // Gives the cursor and the pending character values other than 0, so the checks after onDone
    // show that both are reset.
    s.nav.cursor = 4;
    s.nav.ch = 'q';
    // The "*" is not in the character set and comes back as "-". The result is padded to the full
    // width again.
    field.onDone("Kick*2");
    EXPECT_EQ(s.nav.name, cells("Kick-2"));
    EXPECT_EQ(s.nav.cursor, 0);
    EXPECT_EQ(s.nav.ch, 0);
    // A result longer than the field is cut to 251 characters, even though maxLength was offered
    // to the entry.
    field.onDone(std::string(300, 'a'));
    EXPECT_EQ(s.nav.name, std::string(251, 'a'));

    s.nav.row = 1;
    EXPECT_EQ(s.nameField().charset, nullptr) << "TYPE has no name entry";
}

TEST_F(AddProgramTest, DoItAddsTheProgramOfTheTypeAndGivesItToTheTrack) {
    struct Case {
        char const* name;
        int type;
        char const* instrument;  // the first one listed, "" none
        char const* added;       // "" nothing added
        ProgramType programType;
        char const* slot;  // the instrument slot's plug-in
        int keygroups;
    } const cases[] = {
        {"  My  Kit  ", 0, "", "My  Kit", ProgramType::Drum, "", 0},
        {"Keys", 1, "", "Keys", ProgramType::Keygroup, "", 1},
        {"Out", 2, "", "Out", ProgramType::Midi, "", 0},
        {"Synth", 3, "", "Synth", ProgramType::Plugin, "", 0},
        {"Synth", 3, "test.add.synth", "Synth", ProgramType::Plugin, "test.add.synth", 0},
        {"   ", 0, "", "", ProgramType::Drum, "", 0},
    };
    // Trimming takes blanks off the ends only, so "My  Kit" keeps both inner ones. A plug-in
    // program is added even when no instrument is listed, with an empty slot. A name of blanks
    // alone adds nothing.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        host.projectValue.programs.clear();
        host.log.clear();
        assigned.clear();
        AddProgramScreenA& s = open(c.instrument);
        s.nav.name = cells(c.name);
        s.nav.type = c.type;
        // Soft key 2 is DO IT. When it succeeds the screen pops itself, so s must not be used
        // after this call.
        s.softKey(2, false);
        if (!*c.added) {
            EXPECT_TRUE(host.projectValue.programs.empty());
            EXPECT_EQ(host.stack.size(), 1u) << "the screen stays";
            EXPECT_TRUE(assigned.empty());
            // A refused DO IT leaves the screen up; popping it here gives the next case an empty
            // stack.
            host.popScreen();
            continue;
        }
        // Stops the test on a wrong count, because front() on an empty list is undefined.
        ASSERT_EQ(host.projectValue.programs.size(), 1u);
        Program const& p = host.projectValue.programs.front();
        EXPECT_EQ(p.name, c.added);
        EXPECT_EQ(p.type, c.programType);
        EXPECT_EQ(p.instrument.id, c.slot);
        ASSERT_EQ(static_cast<int>(p.keygroups.size()), c.keygroups);
        // A new keygroup program comes with one keygroup over the full range, 0 to 127, still
        // without samples.
        if (c.keygroups) {
            EXPECT_EQ(p.keygroups[0].lo, 0);
            EXPECT_EQ(p.keygroups[0].hi, 127);
            EXPECT_TRUE(p.keygroups[0].layers.empty());
        }
        EXPECT_EQ(assigned, std::vector<std::uint32_t>{p.id});
        EXPECT_TRUE(host.stack.empty()) << "the screen pops itself";
        EXPECT_GT(host.edits, 0);
    }
}

TEST_F(AddProgramTest, ATakenNameIsRefusedAndCancelChangesNothing) {
    host.projectValue.addProgram("Kit", ProgramType::Drum);
    AddProgramScreenA& s = open();
    // Differs from the existing "Kit" by case alone, which counts as taken.
    s.nav.name = cells("KIT");
    s.softKey(2, false);
    EXPECT_EQ(host.projectValue.programs.size(), 1u);
    EXPECT_EQ(host.log, std::vector<std::string>{"message ADD PROGRAM / Name already in use."});
    ASSERT_EQ(host.stack.size(), 1u);
    // The refusal left the screen on the stack, so s is still valid for the two keys that follow.
    s.softKey(1, false);
    EXPECT_EQ(host.stack.size(), 1u) << "the middle key does nothing";
    s.softKey(0, false);
    EXPECT_TRUE(host.stack.empty());
    EXPECT_EQ(host.projectValue.programs.size(), 1u);
    EXPECT_TRUE(assigned.empty());
}

juce::Image paint(AddProgramNav const& nav, bool editing) {
    juce::Image img(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(img);
    // Resets shared drawing state, so a request from an earlier picture cannot show up in this
    // one.
    charRowRequest() = {};
    drawAddProgramScreen(g, nav.view(), 320, 240, false, editing);
    return img;
}

TEST_F(AddProgramTest, PagesMatchTheirGolden) {
    AddProgramNav nav;
    nav.name = cells("Program 03");
    EXPECT_TRUE(test::matchesGolden(paint(nav, false), "add-program"));
    nav.cursor = 8;
    // The cursor is on the 0 of "03". That is place 27, and 3 steps back give 24, so the picture
    // shows "Program x3".
    nav.encoder(-3);
    EXPECT_TRUE(test::matchesGolden(paint(nav, true), "add-program-name-editing"));
    nav.name = cells("");
    nav.row = 1;
    nav.type = 3;
    EXPECT_TRUE(test::matchesGolden(paint(nav, true), "add-program-blank-plugin"));
}

}  // namespace
}  // namespace orvl
