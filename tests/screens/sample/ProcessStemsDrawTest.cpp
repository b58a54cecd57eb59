// The process screen's stem pages against PNG goldens (Separate Stems with its
// stems and pad, Remove Stems, a separation's progress with its elapsed and
// remaining time) and the text of that time line.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sample/orvl_test_screens_sample --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <string>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "ManualClock.h"
#include "ProcessPages.h"
#include "SampleFixture.h"
#include "screens/sample/ProcessScreen.h"
#include "screens/sample/SampleScreen.h"
#include "ui/Dialog.h"

namespace orvl::test {
namespace {

struct StemsPage {
    FakeScreenHost host;
    ManualClock clock;
    std::uint32_t id = registerSample(host.project(), host.pool(), quietAudio(44100 * 90), "Drum-Loop");
    SampleScreenA editor{host};
    std::unique_ptr<ProcessScreenA> screen;
    StemsPage() {
        editor.nav.setSample(id);
        screen = std::make_unique<ProcessScreenA>(host, editor, false);
        screen->clock = &clock;
    }
};

TEST(ProcessStemsDraw, StemPagesMatchTheirGoldens) {
    CapsOff caps;
    StemsPage p;
    ProcessScreenA& s = *p.screen;

    choose(s, "Separate Stems");
    s.nav.separateStems[0] = false;  // no vocals
    s.nav.stemsPad = 4;
    s.nav.focusIndex = 2;
    EXPECT_TRUE(matchesGolden(picture(s, true), "process-separate-stems"));

    choose(s, "Remove Stems");
    s.nav.removeStems[1] = true;  // drums and vocals go
    s.nav.focusIndex = 1;
    s.refreshName();
    EXPECT_TRUE(matchesGolden(picture(s), "process-remove-stems"));

    // A separation 40 % done after 1:10: the bar and the time line.
    choose(s, "Separate Stems");
    s.busy = true;
    s.started = p.clock.nowMicros();
    p.clock.advanceMillis(70'000);
    s.progress.store(0.4f);
    EXPECT_TRUE(matchesGolden(picture(s), "process-stems-progress"));
    s.busy = false;
}

TEST(ProcessStemsDraw, TheTimeLineWaitsForThreeSecondsAndTwoPercent) {
    StemsPage p;
    ProcessScreenA& s = *p.screen;
    struct Case {
        std::uint64_t elapsedMs;
        float progress;
        char const* line;
    };
    Case const cases[] = {
        {0, 0.f, "Elapsed 0:00   \xC2\xB7   Remaining -"},
        {2'999, 0.5f, "Elapsed 0:03   \xC2\xB7   Remaining -"},      // under 3 s: no estimate yet
        {10'000, 0.019f, "Elapsed 0:10   \xC2\xB7   Remaining -"},    // under 2 %
        {10'000, 0.25f, "Elapsed 0:10   \xC2\xB7   Remaining 0:30"},
        {75'400, 0.5f, "Elapsed 1:15   \xC2\xB7   Remaining 1:15"},   // rounded to whole seconds
        {3'000, 0.02f, "Elapsed 0:03   \xC2\xB7   Remaining 2:27"},
        {600'000, 1.f, "Elapsed 10:00   \xC2\xB7   Remaining 0:00"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        s.started = p.clock.nowMicros();
        p.clock.advanceMillis(c.elapsedMs);
        s.progress.store(c.progress);
        EXPECT_EQ(s.stemsProgressLine(), c.line);
    }
}

}  // namespace
}  // namespace orvl::test
