// The resample wizard's placement and pad steps on a fake host: the choices,
// the pad assignments and BACK's order, what they open through the registry,
// the completions' samples, pads and notices, and the pages against PNG goldens.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sample/orvl_test_screens_sample --gtest_filter='*ResamplePlace*Golden*'

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "ResamplePlans.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/sample/ResampleStartScreen.h"
#include "ui/Overlay.h"

namespace orvl::test {
namespace {

// Drives the wizard's placement and pad steps without rendering anything. The rig builds a project
// with one track and pushes the placement screen, while its registry records each request in a
// list instead of opening a screen. A test turns, taps and presses keys, then takes the completion
// out of a recorded render request and calls it with made-up audio. What happened is read from the
// rig's one host: its screen stack, project samples, pads and notice log. The plans come from the
// shared helper, so entry 0 is the mixdown and a plan with n stems has n + 1 entries.
ResamplePlan planOf(std::vector<std::string> stems) { return resamplePlanOf("Beat", std::move(stems)); }

struct PlaceRig {
    explicit PlaceRig(std::vector<std::string> stems = {}, bool drum = true) {
        // With drum false the track gets a keygroup program, which the pad step must refuse.
        Program& kit = host.projectValue.addProgram("Kit", drum ? ProgramType::Drum : ProgramType::Keygroup);
        Sequence& s = host.projectValue.addSequence("Beat");
        s.tracks.emplace_back().program = kit.id;
        program = kit.id;
        host.sequenceId = s.id;
        host.track = 0;
        // Requests for a next step land in steps and requests for a render in renders, so neither
        // changes the screen stack. The pad screen is not among the recorded ones: it is pushed on
        // the stack itself.
        recordOpens(host.registry, steps, kOpenResamplePlace, kOpenResampleStems, kOpenResampleFolder);
        recordOpens(host.registry, renders, kOpenRender);
        host.pushScreen(std::make_unique<ResamplePlaceScreenA>(host, planOf(std::move(stems))));
    }
    IScreen& top() { return *host.stack.back(); }
    // The casts here are unchecked. The placement screen is the bottom of the stack, so this holds
    // only until the workflow closes; pads() holds only while a pad screen is on top.
    ResamplePlaceScreenA& place() { return static_cast<ResamplePlaceScreenA&>(*host.stack.front()); }
    ResamplePadScreenA& pads() { return static_cast<ResamplePadScreenA&>(*host.stack.back()); }
    // Each result is 200 values in 2 channels, that is 100 stereo frames. Completions take the
    // vector by reference, so callers keep it in a named variable.
    std::vector<SampleAudio> results(std::size_t n) {
        std::vector<SampleAudio> out(n);
        for (SampleAudio& a : out) {
            a.channels = 2;
            a.data.assign(200, 0.5f);
        }
        return out;
    }

    FakeScreenHost host;
    std::uint32_t program = 0;
    std::vector<std::any> steps;
    std::vector<std::any> renders;
};

TEST(ResamplePlaceScreen, ChoicesClampAndLeadToTheirSteps) {
    PlaceRig rig({"Drums"});
    // The turns add up on one screen. From choice 0, -1 stays at 0, +1 gives 1, +5 stops at 2, -1
    // gives 1 and -9 stops at 0, so the range is 0 to 2 with no wrapping.
    struct Case {
        int turn;
        int choice;
    } const cases[] = {{-1, 0}, {1, 1}, {5, 2}, {-1, 1}, {-9, 0}};
    for (Case const& c : cases) {
        rig.place().encoder(c.turn);
        EXPECT_EQ(rig.place().choice(), c.choice) << c.turn;
    }
    rig.place().softKey(2, false);  // Disk
    ASSERT_EQ(rig.steps.size(), 1u);
    auto const* folder = std::any_cast<ResampleFolderAsk>(&rig.steps[0]);
    ASSERT_NE(folder, nullptr);
    // One stem given plus the mixdown entry makes two.
    EXPECT_EQ(folder->plan.stemNames.size(), 2u);
    EXPECT_FALSE(folder->folder.empty());

    // The shifted encoder moves the choice too, from 0 to 2, and pushing it then does what the
    // third soft key does.
    rig.place().shiftEncoder(2);  // Sample Pool
    rig.place().push();
    ASSERT_EQ(rig.renders.size(), 1u);
    EXPECT_NE(std::any_cast<ResampleRenderAsk>(&rig.renders[0]), nullptr);

    rig.place().encoder(-1);  // Pad
    rig.place().softKey(2, true);
    ASSERT_EQ(rig.host.stack.size(), 2u);
    // The pad list has one place per plan entry, and -1 marks an entry with no pad yet.
    EXPECT_EQ(rig.pads().pads(), (std::vector<std::int32_t>{-1, -1}));
    EXPECT_EQ(rig.pads().program(), rig.program);
    rig.pads().softKey(0, false);  // nothing assigned: BACK leaves
    EXPECT_EQ(rig.host.stack.size(), 1u);
    rig.place().softKey(0, false);
    EXPECT_TRUE(rig.host.stack.empty());
}

TEST(ResamplePlaceScreen, PadNeedsADrumProgramOnTheCurrentTrack) {
    PlaceRig rig({}, false);
    // One step from the first choice is Pad. The refusal shows in two ways: no second screen on
    // the stack, and a log line that gives the reason.
    rig.place().encoder(1);
    rig.place().softKey(2, false);
    EXPECT_EQ(rig.host.stack.size(), 1u);
    ASSERT_FALSE(rig.host.log.empty());
    EXPECT_NE(rig.host.log.back().find("The current track has no drum program."), std::string::npos) << rig.host.log.back();
}

TEST(ResamplePadScreen, TapsAssignInOrderRefuseTakenPadsAndBackUndoesThemOneByOne) {
    PlaceRig rig({"Drums", "Bass"});
    // The pad screen is pushed directly, with a plan of its own, so the choice on the placement
    // screen plays no part here.
    rig.host.pushScreen(std::make_unique<ResamplePadScreenA>(rig.host, planOf({"Drums", "Bass"}), rig.program));
    ResamplePadScreenA& s = rig.pads();
    s.pad(0);
    rig.host.bank = 1;
    // A bank holds 16 pads, so index 2 in bank 1 is 16 + 2 = 18.
    s.pad(2);  // pad 3 of bank B is row 18
    EXPECT_EQ(s.pads(), (std::vector<std::int32_t>{0, 18, -1}));
    EXPECT_EQ(s.cursor(), 2u);
    // The log is emptied so that the comparison below covers the whole log: the refused tap must
    // write this one line and nothing else.
    rig.host.log.clear();
    s.pad(2);  // the stem Drums has it
    EXPECT_EQ(rig.host.log, (std::vector<std::string>{"notice Pad taken / " + padName(18) + " is for Drums"}));
    rig.host.bank = 0;
    s.pad(0);
    // The mixdown's stem name is empty, so the notice has to call it Mixdown.
    EXPECT_EQ(rig.host.log.back(), "notice Pad taken / " + padName(0) + " is for Mixdown");
    EXPECT_EQ(s.pads()[2], -1);
    s.softKey(2, false);  // DO IT waits for every pad
    EXPECT_TRUE(rig.renders.empty());
    s.pad(5);
    s.pad(6);  // the cursor stays on the last entry: a further tap moves its pad
    EXPECT_EQ(s.pads(), (std::vector<std::int32_t>{0, 18, 6}));
    s.pad(6);  // its own pad again is allowed
    EXPECT_EQ(s.cursor(), 2u);

    // Each BACK clears the last assigned entry: 6 goes first, then 18, then 0. Only with the list
    // all -1 does a fourth press leave the screen.
    s.softKey(0, false);
    EXPECT_EQ(s.pads(), (std::vector<std::int32_t>{0, 18, -1}));
    s.softKey(0, false);
    EXPECT_EQ(s.pads(), (std::vector<std::int32_t>{0, -1, -1}));
    EXPECT_EQ(s.cursor(), 1u);
    s.softKey(0, false);
    EXPECT_EQ(s.pads(), (std::vector<std::int32_t>{-1, -1, -1}));
    EXPECT_EQ(s.cursor(), 0u);
    ASSERT_EQ(rig.host.stack.size(), 2u);
    s.softKey(0, false);
    EXPECT_EQ(rig.host.stack.size(), 1u);
}

TEST(ResamplePadScreen, DoItRendersAndTheCompletionPutsTheResultsOnThePads) {
    PlaceRig rig({"Drums"});
    Program& kit = *rig.host.projectValue.findProgram(rig.program);
    // The pad starts with three layers, one of them holding a sample, so the single layer expected
    // later proves that the completion replaces what was there rather than adding to it.
    kit.pads[3].layers.resize(3);
    kit.pads[3].layers[1].sample = 77;
    rig.host.pushScreen(std::make_unique<ResamplePadScreenA>(rig.host, planOf({"Drums"}), rig.program));
    rig.pads().pad(3);
    rig.pads().pad(4);
    rig.pads().softKey(2, false);
    ASSERT_EQ(rig.renders.size(), 1u);
    auto* ask = std::any_cast<ResampleRenderAsk>(&rig.renders[0]);
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(ask->done);
    ResampleCompletion const done = ask->done;
    std::vector<SampleAudio> audio = rig.results(2);
    rig.host.log.clear();
    done(audio);
    EXPECT_TRUE(rig.host.stack.empty()) << "the workflow closes";
    Program const& after = *rig.host.projectValue.findProgram(rig.program);
    for (int pad : {3, 4}) {
        ASSERT_EQ(after.pads[static_cast<std::size_t>(pad)].layers.size(), 1u) << pad;
        Sample const* s = rig.host.projectValue.findSample(after.pads[static_cast<std::size_t>(pad)].layers[0].sample);
        ASSERT_NE(s, nullptr);
        // Results follow the order of the taps: pad 3 was tapped first and gets the mixdown under
        // the plan's name, pad 4 gets the stem with its name appended.
        EXPECT_EQ(s->name, pad == 3 ? "Beat" : "Beat Drums");
        EXPECT_EQ(after.pads[static_cast<std::size_t>(pad)].layers[0].sliceN, -1);
    }
    EXPECT_EQ(rig.host.log.back(), "notice Mixed down / Mixdown and 1 stems on pads");

    // A program deleted while rendering takes nothing.
    PlaceRig gone;
    // No program has this id, which stands in for the deleted one. The completion must still close
    // the workflow, but add no sample and show no notice.
    ResampleCompletion const late = resamplePadCompletion(gone.host, gone.host, {2}, gone.program + 500, {"Beat"});
    std::size_t const samples = gone.host.projectValue.samples.size();
    std::vector<SampleAudio> one = gone.results(1);
    gone.host.log.clear();
    late(one);
    EXPECT_EQ(gone.host.projectValue.samples.size(), samples);
    EXPECT_TRUE(gone.host.stack.empty());
    for (std::string const& line : gone.host.log)
        EXPECT_EQ(line.find("notice"), std::string::npos) << line;
}

TEST(ResamplePlaceScreen, ThePoolGetsUniqueNamesAndOneNotice) {
    struct Case {
        std::vector<std::string> stems;
        bool beatTaken;
        std::vector<std::string> names;
        std::string notice;
    } const cases[] = {
        {{}, false, {"Beat"}, "Beat"},
        {{}, true, {"Beat 2"}, "Beat 2"},
        {{"Drums", "Bass"}, true, {"Beat 2", "Beat Drums", "Beat Bass"}, "Mixdown and 2 stems in the sample pool"},
    };
    // A lone mixdown is announced by the name it really got, several results by their count. With
    // Beat already taken the mixdown becomes Beat 2, while the stems keep the plain Beat as their
    // prefix.
    for (Case const& c : cases) {
        PlaceRig rig(c.stems);
        if (c.beatTaken)
            registerSample(rig.host.projectValue, rig.host.poolValue, rig.results(1)[0], "Beat");
        // Counted after the taken name is registered, so the new samples start at this index, in
        // plan order.
        std::size_t const before = rig.host.projectValue.samples.size();
        rig.place().encoder(2);
        rig.place().next();
        ASSERT_EQ(rig.renders.size(), 1u);
        ResampleCompletion const done = std::any_cast<ResampleRenderAsk>(rig.renders[0]).done;
        std::vector<SampleAudio> audio = rig.results(c.names.size());
        done(audio);
        EXPECT_TRUE(rig.host.stack.empty());
        ASSERT_EQ(rig.host.projectValue.samples.size(), before + c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(rig.host.projectValue.samples[before + i].name, c.names[i]);
        EXPECT_EQ(rig.host.log.back(), "notice Mixed down / " + c.notice);
    }
}

juce::Image draw(IScreen& screen) {
    // The image starts cleared and has a fixed size, so a picture depends only on what the screen
    // draws.
    juce::Image image(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(image);
    screen.draw(g, 320, 240, false, false);
    return image;
}

TEST(ResamplePlaceScreen, PagesMatchTheirGoldens) {
    PlaceRig rig({"Kick", "Snare"});
    // The pictures show the middle choice selected, and the pad page with its first entry assigned
    // and the cursor on the next.
    rig.place().encoder(1);
    EXPECT_TRUE(matchesGolden(draw(rig.place()), "resample-place"));
    rig.host.pushScreen(std::make_unique<ResamplePadScreenA>(rig.host, planOf({"Kick", "Snare"}), rig.program));
    rig.pads().pad(0);
    EXPECT_TRUE(matchesGolden(draw(rig.top()), "resample-pad"));
}

}  // namespace
}  // namespace orvl::test
