// The mixer screen's input and pictures over a host without an App: solos,
// mutes, renames, the pads, the slider, notes, double pushes and the meters
// of a scripted engine status. Remake the goldens with
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/mixer/orvl_test_screens_mixer --gtest_filter='MixerScreen*Golden*'

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "screens/PadParams.h"
#include "screens/RenameScreen.h"
#include "screens/mixer/Compressor.h"
#include "screens/mixer/FxBrowse.h"
#include "screens/mixer/FxSlotScreen.h"
#include "screens/mixer/MixerScreen.h"

namespace orvl {
namespace {

using Strip = MixerNav::Strip;
using Row = MixerNav::Row;

// A host with one drum program, one sequence and the mixer screen as its base. The raw pointers
// are views: the host owns the screen, its project owns the program, so both are valid only while
// this fixture lives. All tracks play the same program, so a change to drums->type reaches every
// strip that uses it.
struct Mixer {
    test::FakeScreenHost host;
    std::unique_ptr<MixerScreenA> owned;
    MixerScreenA* screen = nullptr;
    Program* drums = nullptr;

    // With tracks at 0 the sequence exists but is empty, which is how a test gets a strip page
    // with nothing to act on. The openers are registered before any test pushes, because a push
    // asks the host to open the browser, slot or compressor screen.
    explicit Mixer(int tracks = 3) {
        pm::usbHostConnected = true;
        addFxPickers(host.registry);
        addFxSlotScreen(host.registry);
        addMixerScreen(host.registry);
        Project& p = host.projectValue;
        drums = &p.addProgram("Drums", ProgramType::Drum);
        Sequence& s = p.addSequence("Seq");
        for (int i = 0; i < tracks; ++i) {
            Track& t = s.tracks.emplace_back();
            t.id = p.newId();
            t.program = drums->id;
        }
        if (tracks > 0)
            s.tracks[0].name = "Drums";
        host.sequenceId = s.id;
        auto mixer = std::make_unique<MixerScreenA>(host);
        screen = mixer.get();
        // The pointer has to be taken before this move, which leaves the local unique_ptr null.
        host.bases[ScreenId::mixer] = std::move(mixer);
        host.base = screen;
    }
    // Writes the navigation state directly, so no key or encoder handling runs and no note
    // appears. Each page remembers its own column. As the tests use them, page 0 holds the pads, 2
    // the tracks, 3 four returns followed by the buses, and 4 the outputs.
    void focus(int page, int column, Row row) {
        screen->nav.page = static_cast<std::uint8_t>(page);
        screen->nav.column[static_cast<std::size_t>(page)] = column;
        screen->nav.row = row;
    }
    // The encoder pushed as the App does: the editing flag flips first.
    void push() {
        host.editingFlag = !host.editingFlag;
        screen->push();
    }
    // The editing argument is separate from host.editingFlag, so a test that wants both to agree
    // must pass true itself.
    juce::Image paint(bool editing = false, bool shift = false) {
        juce::Image img(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(img);
        screen->draw(g, 320, 240, shift, editing);
        return img;
    }
    // The note is known only after a draw, so this paints first. That paint also counts as the
    // frame that erases an expired note, so check animating() before calling this.
    std::string shownNote() {
        paint();
        return screen->drawnNote;
    }
    int topId() const { return host.topScreen() ? static_cast<int>(host.topScreen()->id()) : -1; }
};

TEST(MixerScreen, SoloOfReturnsAndBusesIsExclusive) {
    Mixer m;
    Project& p = m.host.projectValue;
    // Set directly in the project, so there is a solo in the other group for the key press to
    // clear.
    p.buses[2].solo = true;
    m.focus(3, 0, {Row::Name, 0});
    m.screen->softKey(2, true);
    EXPECT_TRUE(p.returns[0].solo);
    EXPECT_FALSE(p.buses[2].solo) << "soloing return 1 clears bus 3";
    EXPECT_EQ(m.shownNote(), "Solo: On");
    // The second press only switches off: the loops check that bus 3 does not get its earlier solo
    // back.
    m.screen->softKey(2, true);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(p.returns[static_cast<std::size_t>(i)].solo) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(p.buses[static_cast<std::size_t>(i)].solo) << i;
    EXPECT_EQ(m.shownNote(), "Solo: Off");
    m.screen->softKey(1, true);
    EXPECT_TRUE(p.returns[0].mute);
}

// Each case presses one soft key on one strip and compares the first line the host logged. Columns
// count from 0, so column 17 of page 0 is logged as pad 17.
TEST(MixerScreen, MuteAndSoloByStripKind) {
    Mixer m;
    struct Case {
        int page, column, key;
        bool keygroup;
        char const* logged;  // empty: nothing reaches the host
    } const cases[] = {
        {2, 1, 1, false, "mute track 1"},
        {2, 0, 2, false, "solo track 0"},
        {0, 17, 1, false, "mute pad 17"},
        {0, 1, 2, true, ""},   // a keygroup's pads have no mute
        {4, 0, 1, false, ""},  // nor the main output
        {4, 3, 2, false, ""},
    };
    for (Case const& c : cases) {
        // Set for every case, so the keygroup case does not change the ones after it.
        m.drums->type = c.keygroup ? ProgramType::Keygroup : ProgramType::Drum;
        if (c.keygroup)
            m.drums->keygroups.resize(4);
        // Without this, front() would return the line of an earlier case.
        m.host.log.clear();
        m.focus(c.page, c.column, {Row::Pan, 0});
        m.screen->softKey(c.key, true);
        EXPECT_EQ(m.host.log.empty() ? "" : m.host.log.front(), c.logged) << c.page << " " << c.column;
    }
}

TEST(MixerScreen, RenamingABusToItsDefaultNameStoresNone) {
    Mixer m;
    // The four returns come first on this page, so column 4 + 3 = 7 is buses[3], shown as Bus 4.
    m.focus(3, 4 + 3, {Row::Name, 0});  // bus 4
    struct Case {
        char const* typed;
        // The match with the default name is exact: "Bus 4" stores nothing, while "bus 4" is kept
        // as typed. The empty entry follows it to show that a stored name is cleared again.
        char const* stored;
    } const cases[] = {{"Bus 4", ""}, {"bus 4", "bus 4"}, {"", ""}, {"Synths", "Synths"}};
    for (Case const& c : cases) {
        m.push();
        auto* entry = dynamic_cast<RenameScreenA*>(m.host.topScreen());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->title, "Rename Bus");
        EXPECT_TRUE(entry->allowEmpty);
        // push() had flipped the flag on, and opening the entry screen puts it off, so the next
        // case starts from the same state.
        EXPECT_FALSE(m.host.editingFlag);
        // Called directly instead of typing on the entry screen; the pop below then clears the way
        // for the next case's own entry screen.
        entry->onDone(c.typed);
        m.host.popScreen();
        EXPECT_EQ(m.host.projectValue.buses[3].name, c.stored) << c.typed;
    }
    m.focus(3, 1, {Row::Name, 0});
    m.push();
    auto* entry = dynamic_cast<RenameScreenA*>(m.host.topScreen());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->title, "Rename Return");
    // The fixture named track 0 "Drums". check() returns a message for a refused name and an empty
    // string for one that may be used.
    EXPECT_NE(entry->check("Drums"), "") << "a track's name is refused for a return";
    EXPECT_EQ(entry->check("Echo"), "");
}

TEST(MixerScreen, PadsSelectPadStripsOfTheBank) {
    Mixer m;
    m.focus(0, 0, {Row::Pan, 0});
    m.host.bank = 2;
    m.screen->pad(5);
    // Bank 2 of 16 pads starts at 32, and 32 + 5 = 37.
    EXPECT_EQ(m.screen->nav.selColumn(), 37);
    m.drums->type = ProgramType::Keygroup;
    m.drums->keygroups.resize(4);
    // Column 1 is neither 0 nor 37, so a pad that wrongly moved or reset the selection would show.
    m.screen->nav.column[0] = 1;
    m.screen->pad(5);
    EXPECT_EQ(m.screen->nav.selColumn(), 1) << "four keygroups: pad 37 selects nothing";
    m.focus(2, 0, {Row::Pan, 0});
    m.screen->pad(2);
    EXPECT_EQ(m.screen->nav.selColumn(), 0) << "other pages ignore the pads";
}

TEST(MixerScreen, TheSliderSetsTheLevelWithANote) {
    Mixer none(0);
    none.focus(2, 0, {Row::Pan, 0});
    none.screen->knob({3, 10, 100, false});
    EXPECT_EQ(none.shownNote(), "") << "no tracks: nothing changes";

    Mixer m;
    m.focus(2, 1, {Row::Pan, 0});
    m.screen->knob({3, 10, 127, false});
    // Slider position 127 is +6 dB, and 10^(6/20) = 1.99526.
    EXPECT_FLOAT_EQ(m.host.projectValue.channels[1].level, 1.99526f);
    EXPECT_EQ(m.shownNote(), "Level: +6.0 dB");
    // Both start at -1, so the values checked below can only come from the call. At the top level
    // hi reaches 127, and at silence lo reaches 0.
    int lo = -1, hi = -1;
    ASSERT_TRUE(m.screen->knobRange(3, false, lo, hi));
    EXPECT_EQ(hi, 127);
    EXPECT_LE(lo, 127);
    m.screen->knob({3, -127, 0, false});
    EXPECT_EQ(m.shownNote(), "Level: -inf dB");
    ASSERT_TRUE(m.screen->knobRange(3, false, lo, hi));
    EXPECT_EQ(lo, 0);
}

TEST(MixerScreen, ANoteStaysOnItsPageForOneAndAHalfSeconds) {
    Mixer m;
    m.focus(2, 0, {Row::Pan, 0});
    m.screen->shiftEncoder(1);
    EXPECT_EQ(m.shownNote(), "Pan: C");
    // With false this key changes the page; with true it mutes, as in the tests above. One press
    // here and four below go once round the five pages, back to the tracks.
    m.screen->softKey(1, false);  // to the buses page
    EXPECT_EQ(m.shownNote(), "");
    for (int i = 0; i < 4; ++i)
        m.screen->softKey(1, false);
    // One millisecond short of the limit: the note lasts while less than 1500 ms have passed, and
    // being on other pages did not end it.
    m.host.nowMs += 1499;
    EXPECT_EQ(m.shownNote(), "Pan: C") << "back on the tracks page in time";
    EXPECT_TRUE(m.screen->animating() == false);
    m.host.nowMs += 1;
    // Must come before shownNote(): the expired note is still in the last picture, and the paint
    // inside that call removes it.
    EXPECT_TRUE(m.screen->animating()) << "one more frame erases the note";
    EXPECT_EQ(m.shownNote(), "");
    EXPECT_FALSE(m.screen->animating());
}

TEST(MixerScreen, TwoPushesWithin400MsOpenTheBrowser) {
    struct Case {
        // The limit is inclusive: 400 ms still counts as a double push, 401 does not.
        std::uint32_t apart;
        bool opens;
    } const cases[] = {{400, true}, {401, false}};
    for (Case const& c : cases) {
        Mixer m;
        m.focus(2, 0, {Row::Fx, 0});
        m.host.nowMs = 1000;
        m.push();
        m.host.nowMs += c.apart;
        m.push();
        EXPECT_EQ(m.topId(), c.opens ? static_cast<int>(ScreenId::fxBrowse) : static_cast<int>(ScreenId::mixer))
            << c.apart;
        // A push that came too late starts a new pair. The pushes fall at 1000, 1401 and 1801, and
        // the last two are 400 ms apart.
        if (!c.opens) {
            m.host.nowMs += 400;
            m.push();
            EXPECT_EQ(m.topId(), static_cast<int>(ScreenId::fxBrowse)) << "the second and third push";
        }
    }
}

TEST(MixerScreen, ATurnWhileEditingAnEffectRowOpensTheBrowserAndComesBackEditing) {
    Mixer m;
    m.focus(2, 0, {Row::Fx, 1});
    m.push();
    ASSERT_TRUE(m.host.editingFlag);
    m.screen->encoder(1);
    EXPECT_EQ(m.topId(), static_cast<int>(ScreenId::fxBrowse));
    m.host.popScreen();
    EXPECT_FALSE(m.host.editingFlag);
    // Editing resumes on the tick after the browser closes, not in the pop itself. The second tick
    // checks that this happens once and does not flip the flag back.
    m.screen->tick();
    EXPECT_TRUE(m.host.editingFlag) << "the FX row is being edited again";
    m.screen->tick();
    EXPECT_TRUE(m.host.editingFlag);
}

TEST(MixerScreen, APushOnTheCompressorRowOpensItsPage) {
    Mixer m;
    // Although the tracks page is asked for, the true argument leads to the compressor row, which
    // is on page 4.
    m.screen->show(MixPage::tracks, true);
    EXPECT_EQ(m.screen->nav.page, 4);
    EXPECT_EQ(m.screen->nav.row, (Row{Row::Comp, 0}));
    m.push();
    EXPECT_EQ(m.topId(), static_cast<int>(ScreenId::compressor));
    EXPECT_FALSE(m.host.editingFlag);
    m.host.topScreen()->softKey(0, false);
    EXPECT_EQ(m.topId(), static_cast<int>(ScreenId::mixer));
}

TEST(MixerScreen, ALongPushOpensTheSlotWindow) {
    Mixer m;
    m.focus(2, 0, {Row::Fx, 0});
    m.host.projectValue.channels[0].fx[0].id = "test.eq";
    EXPECT_TRUE(m.screen->pushLong());
    auto* window = dynamic_cast<FxSlotScreenA*>(m.host.topScreen());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->nav.title, "Drums \xc2\xb7 FX 1");
    ASSERT_NE(window->nav.slot(), nullptr);
    // The window must point at the project's own slot, not at a copy, or its edits would be lost.
    EXPECT_EQ(window->nav.slot(), &m.host.projectValue.channels[0].fx[0]);
    m.host.popScreen();
    m.focus(2, 0, {Row::Pan, 0});
    EXPECT_FALSE(m.screen->pushLong());
}

TEST(MixerScreen, MetersOfTheScriptedStatus) {
    Mixer m;
    EngineStatus& st = m.host.engineStatus;
    m.focus(2, 0, {Row::Pan, 0});
    EXPECT_FALSE(m.screen->animating());
    // The first value is read back as left and the fourth as rightPeak.
    st.stripMeters[2] = {0.5f, 0.7f, 0.25f, 1.0f};
    EXPECT_TRUE(m.screen->animating()) << "a moving meter on the page";
    StripLevels const l = m.screen->levels({Strip::Track, 2});
    EXPECT_EQ(l.left, 0.5f);
    EXPECT_EQ(l.rightPeak, 1.0f);
    m.focus(3, 0, {Row::Pan, 0});
    EXPECT_FALSE(m.screen->animating()) << "the track is not on the buses page";

    // Pad levels count only while padProgramId names the strip's program. The voice level then
    // feeds the left side and the pad level the right.
    st.padProgramId = m.drums->id;
    st.padVoiceLevel[5] = 0.3f;
    st.padLevel[5] = 0.2f;
    EXPECT_EQ(m.screen->levels({Strip::Pad, 5}).left, 0.3f);
    EXPECT_EQ(m.screen->levels({Strip::Pad, 5}).right, 0.2f);
    st.padProgramId = m.drums->id + 1;
    EXPECT_EQ(m.screen->levels({Strip::Pad, 5}).left, 0.0f) << "another program's pads";
    // Program meters are found by the id they carry, not by position: entry 3 serves program strip
    // 0.
    st.programMeters[3] = {m.drums->id, {0.1f, 0.2f, 0.3f, 0.4f}};
    EXPECT_EQ(m.screen->levels({Strip::Program, 0}).rightPeak, 0.4f);
    st.busMeters[7] = {0.9f, 0.9f, 0.9f, 0.9f};
    EXPECT_EQ(m.screen->levels({Strip::Bus, 12}).left, 0.9f) << "clamped to the last bus";
}

TEST(MixerScreen, PagesMatchTheirGoldens) {
    Mixer m;
    EngineStatus& st = m.host.engineStatus;
    for (int c = 0; c < 3; ++c)
        st.stripMeters[static_cast<std::size_t>(c)] = {0.1f * (c + 1), 0.2f * (c + 2), 0.05f * (c + 1), 1.0f};
    m.host.projectValue.channels[1].fx[0].id = "test.eq";
    m.host.projectValue.channels[1].fx[0].name = "EQ";
    m.focus(2, 1, {Row::Fx, 0});
    m.push();
    EXPECT_TRUE(test::matchesGolden(m.paint(true), "mixer-screen-fx-editing"));  // EDIT and BYPASS OFF
    // Cleared by hand, since the clock has not moved and a second push would count as a double
    // push and open the browser.
    m.host.editingFlag = false;
    m.screen->shiftEncoder(1);
    EXPECT_TRUE(test::matchesGolden(m.paint(), "mixer-screen-note"));
    st.mainMeters = {0.8f, 0.9f, 0.7f, 0.95f};
    m.screen->show(MixPage::outputs, true);
    EXPECT_TRUE(test::matchesGolden(m.paint(), "mixer-screen-outputs-comp"));
}

}  // namespace
}  // namespace orvl
