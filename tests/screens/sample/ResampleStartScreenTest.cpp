// The resample wizard's start page on a fake host: its soft keys, what they
// open through the registry, its text, and its page against PNG goldens.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sample/orvl_test_screens_sample --gtest_filter='*ResampleStart*'

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/sample/ResampleStartScreen.h"

namespace orvl::test {
namespace {

// Checks the wizard's first page: which requests its soft keys send, the sentence it shows and its
// picture. The rig puts the page on a fake host whose registry records the requests instead of
// opening screens, and hands it a plan maker that notes each name it is asked for. A test presses
// keys and then compares the recorded requests, those names and the screen stack. The sentence is
// tested through its own function on a bare project, with no page at all.
struct StartRig {
    // By default no song is chosen (-1), so the page is about the current sequence.
    explicit StartRig(int song = -1, std::string name = {}) {
        Sequence& s = host.projectValue.addSequence("Beat");
        host.sequenceId = s.id;
        recordOpens(host.registry, opened, kOpenResamplePlace, kOpenResampleStems, kOpenResampleFolder);
        // The plan maker captures the rig itself, so a rig must stay where it was built.
        host.pushScreen(std::make_unique<ResampleStartScreenA>(host, song, std::move(name),
                                                               [this](int s2, std::string const& n) {
                                                                   asked.push_back(n);
                                                                   ResamplePlan plan;
                                                                   plan.song = s2;
                                                                   // An empty name falls back to the sequence's; the
                                                                   // song index passes through unchanged, so a test can
                                                                   // trace it into the request.
                                                                   plan.name = n.empty() ? "Beat" : n;
                                                                   return plan;
                                                               }));
    }
    ResampleStartScreenA& screen() { return static_cast<ResampleStartScreenA&>(*host.stack.back()); }

    FakeScreenHost host;
    std::vector<std::any> opened;
    std::vector<std::string> asked;
};

TEST(ResampleStartScreen, SoftKeysCancelOrOpenTheNextStepWithTheirRequests) {
    {
        StartRig rig;
        EXPECT_EQ(rig.screen().id(), ScreenId::resample);
        rig.screen().softKey(0, true);  // SHIFT makes no difference
        EXPECT_TRUE(rig.host.stack.empty());
        EXPECT_TRUE(rig.opened.empty());
    }
    {
        StartRig rig(3, "Verse");
        rig.screen().softKey(1, false);
        ASSERT_EQ(rig.opened.size(), 1u);
        auto const* place = std::any_cast<ResamplePlaceAsk>(&rig.opened[0]);
        ASSERT_NE(place, nullptr);
        EXPECT_EQ(place->choice, 0);  // Disk first
        EXPECT_EQ(place->plan.song, 3);
        EXPECT_EQ(place->plan.name, "Verse");
        // The plan is made when the key is pressed, once, and with the song's name.
        EXPECT_EQ(rig.asked, (std::vector<std::string>{"Verse"}));
        EXPECT_EQ(rig.host.stack.size(), 1u);  // the page stays under the next step

        rig.screen().softKey(2, false);
        ASSERT_EQ(rig.opened.size(), 2u);
        auto const* stems = std::any_cast<ResampleStemsAsk>(&rig.opened[1]);
        ASSERT_NE(stems, nullptr);
        // The stem request carries the song and name themselves rather than a finished plan.
        EXPECT_EQ(stems->song, 3);
        EXPECT_EQ(stems->name, "Verse");
        EXPECT_EQ(rig.asked.size(), 1u) << "the stem map makes its own plan";
    }
    {
        StartRig rig;
        rig.screen().step(1);  // the step keys do not scroll anything
        rig.screen().encoder(1);
        EXPECT_EQ(rig.opened.size(), 0u);
        EXPECT_EQ(rig.host.stack.size(), 1u);
    }
}

TEST(ResampleStartScreen, NamesTheSongTheSequenceOrNeither) {
    Project p;
    // Ids are handed out by the project, so the cases build on this one; beat + 100 belongs to no
    // sequence here.
    std::uint32_t const beat = p.addSequence("Beat").id;
    // A song index of 0 or more selects the given name. With -1 the name is ignored and the
    // current sequence is looked up, with a general wording when it is not found.
    struct Case {
        std::uint32_t current;
        int song;
        std::string name;
        std::string subject;
    } const cases[] = {
        {beat, -1, "", "Beat"},
        {beat, -1, "Ignored", "Beat"},
        {beat + 100, -1, "", "the sequence"},
        {beat, 0, "Verse", "Verse"},
        {beat, 2, "", ""},  // a song's name, even an empty one
    };
    for (Case const& c : cases)
        EXPECT_EQ(resampleStartText(p, c.current, c.song, c.name),
                  "This will create a mixdown of " + c.subject + ". Do you also want to create stems?")
            << c.song << " " << c.name;
}

juce::Image draw(ResampleStartScreenA& screen) {
    // Cleared at the start and fixed at 320 by 240, so repeated runs draw onto the same
    // background.
    juce::Image image(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(image);
    screen.draw(g, 320, 240, false, false);
    return image;
}

TEST(ResampleStartScreen, PageMatchesItsGolden) {
    StartRig rig;
    EXPECT_TRUE(matchesGolden(draw(rig.screen()), "resample-start"));
}

}  // namespace
}  // namespace orvl::test
