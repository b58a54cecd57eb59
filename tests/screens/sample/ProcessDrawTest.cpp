// The process screen's pages against PNG goldens: a process with its
// parameters, the bass tone with its picture, and the job's windows.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sample/orvl_test_screens_sample --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "ProcessPages.h"
#include "SampleFixture.h"
#include "screens/sample/ProcessDraw.h"
#include "screens/sample/ProcessScreen.h"
#include "screens/sample/SampleScreen.h"
#include "ui/Dialog.h"

namespace orvl::test {
namespace {

// 110 Hz with its octave, a tenth of a second at 44.1 kHz.
SampleAudio bassLine() {
    return makeAudio(4410, 1, 44100, [](std::uint64_t f, std::uint16_t) {
        double const t = double(f) / 44100.0;
        return float(0.6 * std::sin(2 * M_PI * 110 * t) + 0.3 * std::sin(2 * M_PI * 220 * t));
    });
}

TEST(ProcessDraw, PagesMatchTheirGoldens) {
    CapsOff caps;
    FakeScreenHost host;
    SampleAudio audio = bassLine();
    std::uint32_t const id = registerSample(host.project(), host.pool(), audio, "Drum-Loop");
    SampleScreenA editor(host);
    editor.nav.setSample(id);
    ProcessScreenA screen(host, editor, false);

    choose(screen, "Time Stretch");
    screen.nav.focusIndex = 1;
    EXPECT_TRUE(matchesGolden(picture(screen, true), "process-time-stretch"));

    choose(screen, "Bass Tone Extractor");
    screen.nav.bassTone.analyse(audio, 0, 0, screen.nav.cutoffHz);
    screen.nav.startCrossing = 4;
    screen.nav.focusIndex = 3;
    screen.refreshName();
    EXPECT_TRUE(matchesGolden(picture(screen), "process-bass"));

    // A job: "Working…" until the first report, then the bar.
    choose(screen, "Normalize");
    screen.busy = true;
    screen.progress.store(-1.f);
    EXPECT_TRUE(matchesGolden(picture(screen), "process-working"));
    screen.progress.store(0.42f);
    EXPECT_TRUE(matchesGolden(picture(screen), "process-progress"));
    screen.busy = false;
}

TEST(ProcessDraw, BassPageWithoutASpanLeavesThePictureOut) {
    FakeScreenHost host;
    std::uint32_t const id = registerSample(host.project(), host.pool(), bassLine(), "Drum-Loop");
    SampleScreenA editor(host);
    editor.nav.setSample(id);
    ProcessScreenA screen(host, editor, false);
    choose(screen, "Bass Tone Extractor");
    juce::Image const empty = picture(screen);  // no analysis: no crossings
    screen.nav.bassTone.analyse(bassLine(), 0, 0, screen.nav.cutoffHz);
    juce::Image const drawn = picture(screen);
    // The picture's area (below the rows, 70 pixels from the bottom) changes only with a span.
    int differ = 0;
    for (int y = 240 - 66; y < 236; ++y)
        for (int x = 4; x < 316; ++x)
            differ += empty.getPixelAt(x, y) != drawn.getPixelAt(x, y);
    EXPECT_GT(differ, 1000);
    for (int x = 4; x < 316; ++x)
        EXPECT_EQ(empty.getPixelAt(x, 238), empty.getPixelAt(4, 238));
}

}  // namespace
}  // namespace orvl::test
