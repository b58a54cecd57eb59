// The plug-in and MIDI program screens and the program icons against their
// PNG goldens. Remake them with
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/program/orvl_test_screens_program --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <string>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "ListedPlugin.h"
#include "plugins/FxSlots.h"
#include "screens/program/MidiProgramScreen.h"
#include "screens/program/PluginProgramScreen.h"
#include "ui/ProgramIcons.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

// Seven knob parameters on one page: the knobs and the slider band.
FxPlugin synth(bool sevenKnobs) {
    FxPlugin p;
    p.id = "test.draw.synth";
    p.name = "Draw Synth";
    p.instrument = true;
    p.loaded = true;
    // The page starts without parameters; the loop adds their ids, and the page refers to
    // parameters by id and not by position.
    FxPage page{"Main", {}};
    char const* names[] = {"Cutoff", "Reso", "Attack", "Decay", "Sustain", "Release", "Volume"};
    // Three parameters take ids 10 to 12, seven take 10 to 16. Defaults rise by 10 on a scale to
    // 100, so every knob stands at a different angle and a swapped pair would show in the picture.
    for (int i = 0; i < (sevenKnobs ? 7 : 3); ++i) {
        FxParam q;
        q.id = static_cast<std::uint32_t>(10 + i);
        q.name = names[i];
        q.max = 100;
        q.def = 10.0 * (i + 1);
        p.params.push_back(q);
        page.params.push_back(q.id);
    }
    p.pages.push_back(page);
    return p;
}

// Gives each golden test a project with one sequence of two tracks, the first one selected. Tests
// put a program on that track with program() and take pictures with paint().
class ProgramScreensGolden : public ::testing::Test {
protected:
    void SetUp() override {
        Project& p = host.projectValue;
        Sequence& s = p.addSequence("Seq");
        s.tracks.emplace_back().id = p.newId();
        s.tracks.emplace_back().id = p.newId();
        host.sequenceId = s.id;
        host.track = 0;
    }
    // Needs the sequence from SetUp. The reference returned is used to change the program between
    // pictures.
    Program& program(char const* name, ProgramType type) {
        Program& pr = host.projectValue.addProgram(name, type);
        host.projectValue.sequences.front().tracks[0].program = pr.id;
        return pr;
    }
    // Ticks before drawing, so that project changes made since the last picture reach the screen
    // first. The image starts cleared, which keeps undrawn pixels the same from run to run.
    juce::Image paint(IScreen& screen, bool shift = false, bool editing = false) {
        screen.tick();
        juce::Image img(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(img);
        screen.draw(g, 320, 240, shift, editing);
        return img;
    }
    test::FakeScreenHost host;
};

TEST_F(ProgramScreensGolden, PluginProgramScreen) {
    test::ListedPlugin listed(synth(false), test::ListedPlugin::List::Instruments);
    // Built by a lambda called on the spot, which gives the second plug-in its own id and name so
    // that the slot can refer to either one.
    test::ListedPlugin sliders([] {
        FxPlugin p = synth(true);
        p.id = "test.draw.synth7";
        p.name = "Draw Synth 7";
        return p;
    }(), test::ListedPlugin::List::Instruments);
    Program& pr = program("Lead Synth", ProgramType::Plugin);
    pr.instrument = fxp::make("test.draw.synth", false);
    PluginProgramScreenA screen(host);
    EXPECT_TRUE(test::matchesGolden(paint(screen), "plugin-program"));
    screen.shiftEncoder(1);
    pr.instrument.preset = "Warm Pad";
    EXPECT_TRUE(test::matchesGolden(paint(screen, false, true), "plugin-program-preset-editing"));
    EXPECT_TRUE(test::matchesGolden(paint(screen, true), "plugin-program-shift"));
    pr.instrument = fxp::make("test.draw.synth7", false);
    // Asked before paint() ticks the screen, so the answer must already follow the slot's new
    // seven-parameter plug-in.
    EXPECT_TRUE(screen.usesSlider());
    EXPECT_TRUE(test::matchesGolden(paint(screen), "plugin-program-slider"));
    // An id that neither listed plug-in has: the slot is filled but its plug-in cannot be found,
    // unlike the default slot below, which names none.
    pr.instrument = fxp::make("test.not.installed", false);
    EXPECT_TRUE(test::matchesGolden(paint(screen), "plugin-program-missing"));
    pr.instrument = FxSlot{};
    EXPECT_TRUE(test::matchesGolden(paint(screen), "plugin-program-empty"));
}

TEST_F(ProgramScreensGolden, MidiProgramScreen) {
    program("Outboard", ProgramType::Midi);
    // Port and channel are set on the track, not on the program, so the screen has to find the
    // track that plays the program.
    Track& t = host.projectValue.sequences.front().tracks[0];
    t.midiPort = 3;
    t.midiCh = 10;
    MidiProgramScreenA screen(host);
    EXPECT_TRUE(test::matchesGolden(paint(screen), "midi-program"));
    screen.nav.row = 1;
    EXPECT_TRUE(test::matchesGolden(paint(screen, false, true), "midi-program-channel-editing"));
    t.program = 0;  // no track plays it: both rows read "-"
    EXPECT_TRUE(test::matchesGolden(paint(screen, true), "midi-program-no-track-shift"));
}

TEST(ProgramIconsGolden, TheFourIconsLargeAndAtTheirSize) {
    Theme const& t = theme();
    juce::Image img(juce::Image::RGB, 320, 120, true);
    juce::Graphics g(img);
    g.fillAll(t.base);
    // Columns are 78 apart, starting at 8, 86, 164 and 242, so the last large icon ends at 306 of
    // 320. Small ones start at y 84, below the large ones' end at 72.
    for (int i = 0; i < 4; ++i) {
        drawProgramIcon(g, static_cast<ProgramIcon>(i), 8.0f + 78.0f * i, 8.0f, 64.0f, t.text, t.base);
        drawProgramIcon(g, static_cast<ProgramIcon>(i), 8.0f + 78.0f * i, 84.0f, 14.0f, t.text, t.base);
        drawProgramIcon(g, static_cast<ProgramIcon>(i), 30.0f + 78.0f * i, 84.0f, 14.0f, t.accent, t.base);
    }
    EXPECT_TRUE(test::matchesGolden(img, "program-icons"));
}

TEST(ProgramIcons, TheIconBeforeATextByProgramType) {
    struct Case { int type; int textX; int icon; };
    // Types 2 and 3 share icon 3. A drawn icon moves the text from 10 to 32, the icon's 14 plus a
    // gap of 8; types outside 0 to 4 draw nothing and leave the text at 10.
    Case const cases[] = {{0, 32, 0}, {1, 32, 1}, {2, 32, 3}, {3, 32, 3}, {4, 32, 2}, {5, 10, -1}, {-1, 10, -1}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.type);
        juce::Image img(juce::Image::RGB, 40, 30, true);
        juce::Graphics g(img);
        g.fillAll(juce::Colours::black);
        EXPECT_EQ(drawProgramIconBefore(g, c.type, 10, 2, 26, juce::Colours::white, juce::Colours::black), c.textX);
        juce::Image want(juce::Image::RGB, 40, 30, true);
        juce::Graphics w(want);
        w.fillAll(juce::Colours::black);
        // For icon -1 the wanted image stays black, so the comparison also proves that nothing was
        // drawn.
        if (c.icon >= 0)
            drawProgramIcon(w, static_cast<ProgramIcon>(c.icon), 10.0f, 7.5f, 14.0f, juce::Colours::white, juce::Colours::black);
        EXPECT_EQ(test::pixelsOff(img, want), 0);
        // Two blank images would match as well, so at least one bright pixel is required exactly
        // when an icon is expected.
        bool inked = false;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                inked = inked || img.getPixelAt(x, y).getBrightness() > 0.5f;
        EXPECT_EQ(inked, c.icon >= 0);
    }
}

}  // namespace
}  // namespace orvl
