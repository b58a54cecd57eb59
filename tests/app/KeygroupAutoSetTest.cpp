// The keygroup AutoSet window through the App: the groups it offers, DO IT on
// Program mode replacing the keygroups, and the cases where it changes nothing.

#include <gtest/gtest.h>

#include <string>

#include "AppFixture.h"
#include "screens/program/Install.h"
#include "screens/program/ProgramModeScreen.h"

namespace orvl::test {
namespace {

class KeygroupAutoSetTest : public AppTest {
protected:
    // Four samples are named after notes and "Loop 0001" is not, so it should stay out of the
    // groups offered. The keygroup program starts with one blank keygroup, which makes its
    // replacement visible, and track 0 is set to play it.
    void SetUp() override {
        Project p = smallProject();
        for (char const* name : {"Piano C3", "Bass C1", "Piano E3", "Piano G3", "Loop 0001"}) {
            Sample& s = p.samples.emplace_back();
            s.id = p.newId();
            s.name = name;
        }
        Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
        keys.keygroups.push_back(Keygroup{});
        p.sequences.front().tracks[0].program = keys.id;
        make(std::move(p));
    }
    // Relies on "Keys" being the program added last. It is looked up anew at each call because the
    // project has been moved into the fixture since SetUp made it.
    Program& keys() { return project->programs.back(); }
    void intoProgramMode() {
        openProgramMode(app->host());
        // A failed ASSERT here leaves just this helper; the calling test goes on.
        ASSERT_NE(dynamic_cast<ProgramModeScreenA*>(app->stack.top()), nullptr);
    }
    // One "lo-hi/root " entry for each keygroup, with -1 as the root of one that has no layers.
    std::string ranges() {
        std::string s;
        for (Keygroup const& kg : keys().keygroups)
            s += std::to_string(kg.lo) + "-" + std::to_string(kg.hi) + "/" +
                 std::to_string(kg.layers.empty() ? -1 : kg.layers[0].root) + " ";
        return s;
    }
};

TEST_F(KeygroupAutoSetTest, DoItOnProgramModeMakesOneKeygroupPerNote) {
    intoProgramMode();
    app->programScreen()->nav.allPads = true;
    // A row other than 0, so that the return to 0 after DO IT can be seen.
    app->programScreen()->nav.row = 2;
    openKeygroupAutoSet(app->host(), app->host());
    ASSERT_TRUE(app->stack.overlay);
    OverlayModel const& m = app->stack.overlay->model;
    EXPECT_EQ(m.title, "AUTOSET");
    ASSERT_EQ(m.fields.size(), 1u);
    EXPECT_EQ(m.fields[0].key, "group");
    EXPECT_EQ(m.fields[0].label, "Samples");
    EXPECT_EQ(m.fields[0].options, (std::vector<std::string>{"Piano (3)", "Bass (1)"}));
    EXPECT_EQ(m.softKeys[2], "DO IT");
    app->overlaySoftKey(2);
    EXPECT_FALSE(app->stack.overlay);
    // The group field is left alone, so the first group, Piano, is used. Its notes are 60, 64 and
    // 67; each range ends about midway to the next note, at 62 and 65, and the outer two reach 0
    // and 127.
    EXPECT_EQ(ranges(), "0-62/60 63-65/64 66-127/67 ");
    EXPECT_EQ(app->programScreen()->nav.row, 0);
    EXPECT_EQ(app->programScreen()->nav.focus, 0);
    EXPECT_TRUE(app->programScreen()->nav.selection.all());
}

TEST_F(KeygroupAutoSetTest, NothingChangesOffProgramModeOrOnADrumProgram) {
    struct Case {
        char const* what;
        bool drumProgram;
        bool leaveProgramMode;
    };
    Case const cases[] = {
        {"the top screen is no longer Program mode", false, true},
        {"the program is a drum program", true, false},
    };
    for (auto const& c : cases) {
        // The old App goes before SetUp replaces the project it was built on.
        app.reset();
        SetUp();
        if (c.drumProgram)
            project->sequences.front().tracks[0].program = project->programs.front().id;
        intoProgramMode();
        openKeygroupAutoSet(app->host(), app->host());
        ASSERT_TRUE(app->stack.overlay) << c.what;
        if (c.leaveProgramMode) {
            // The lock ends with this block, before the soft key is pressed. The window is already
            // open by then, so DO IT meets a different top screen.
            App::Lock edit(app->locks());
            app->goTo(ScreenId::main);
        }
        // A copy, so the comparison is with the contents from before the key.
        auto const before = project->programs;
        app->overlaySoftKey(2);
        EXPECT_TRUE(project->programs == before) << c.what;
    }
}

TEST_F(KeygroupAutoSetTest, WithoutNotesItSaysSo) {
    project->samples.clear();
    intoProgramMode();
    openKeygroupAutoSet(app->host(), app->host());
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "AUTOSET");
    // The message may stand in whichever field; its position is not checked.
    bool said = false;
    for (OverlayField const& f : app->stack.overlay->model.fields)
        said |= f.text == "No samples named after notes (like \"Piano C3\" or \"Piano 48\").";
    EXPECT_TRUE(said);
}

}  // namespace
}  // namespace orvl::test
