// The sample editor's picture against PNG goldens, and the waveform strip's columns.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sample/orvl_test_screens_sample --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "Golden.h"
#include "SampleFixture.h"
#include "screens/sample/SampleEditDraw.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

// Renders the sample editor into off-screen images of 320 by 240 pixels and compares them with
// stored pictures, while chop labels and waveform columns are checked directly. A fixture supplies
// the audio, its sample and the navigation state; tests change these first and draw afterwards.
// The spinner clock and the theme are shared by the whole process, so a test that changes one must
// put it back.
SampleAudio sineAudio(std::uint16_t channels) {
    return makeAudio(44100, channels, 44100, [](std::uint64_t f, std::uint16_t c) {
        // The level falls from 1 towards 0 over 11025 frames and then jumps back, which gives four
        // decays in 44100 frames. The second channel has a higher pitch, so the two look different
        // in a stereo picture.
        double const env = 1.0 - static_cast<double>(f % 11025) / 11025.0;
        return static_cast<float>(env * std::sin(f * (c ? 0.013 : 0.007)) * 0.9);
    });
}

juce::Image draw(SampleEditNav const& nav, bool shift, bool detecting, bool fromPad, double play) {
    juce::Image image(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(image);
    drawSampleEdit(g, nav, nav.project, 320, 240, shift, detecting, fromPad, play);
    return image;
}

// A picture with a running spinner matches its golden only if time stands still, so this must
// outlive the draw calls. The destructor sets the real clock and not the previous one, so two of
// these must not be nested.
struct FixedSpin {
    FixedSpin() { sedraw::spinClock() = [] { return 300u; }; }  // a quarter turn
    ~FixedSpin() { sedraw::spinClock() = [] { return juce::Time::getMillisecondCounter(); }; }
};

TEST(SampleEditDraw, TrimPicturesMatchTheirGoldens) {
    FixedSpin spin;
    SampleFixture fx(sineAudio(2));
    Sample& s = fx.sample();
    s.key = 21;
    s.bpm = 119.5;
    fx.nav.setStart(4000);
    fx.nav.setEnd(30000);
    fx.nav.setLoop(9000);
    s.lm = 1;
    EXPECT_TRUE(matchesGolden(draw(fx.nav, false, false, false, 15000), "trim-stereo"));
    EXPECT_TRUE(matchesGolden(draw(fx.nav, true, true, false, -1), "trim-shift-detecting"));

    // A pad layer's own points, a mono sample, a failed detection.
    SampleFixture mono(sineAudio(1));
    mono.sample().key = -2;
    mono.sample().bpm = -1;
    Program& p = mono.project.addProgram("Kit", ProgramType::Drum);
    Layer layer;
    layer.sample = mono.id;
    p.pads[17].layers.push_back(layer);
    // Program, pad and layer have to be set before setEnd(), and the layer must refer to this
    // sample; otherwise the new end would not go to the layer.
    mono.nav.programId = p.id;
    mono.nav.pad = 17;
    mono.nav.layer = 0;
    mono.nav.setEnd(20000);
    mono.nav.setFocus(SEField::Loop);
    mono.nav.zoom = 20;
    EXPECT_TRUE(matchesGolden(draw(mono.nav, false, false, true, -1), "trim-pad-layer-mono"));
}

TEST(SampleEditDraw, ChopPicturesMatchTheirGoldens) {
    SampleFixture fx(sineAudio(2));
    Sample& s = fx.sample();
    fx.nav.mode = 1;
    fx.nav.knobColumn = 2;
    s.chop = 1;
    s.chopN = 6;
    fx.nav.ensureSlices();
    fx.nav.selectSlice(2);
    EXPECT_TRUE(matchesGolden(draw(fx.nav, false, false, false, -1), "chop-lock"));
    s.sliceLink = Sample::SliceLink::Unlock;
    // One entry per slice, where 0 means no explicit end. Six equal parts of 44100 frames are 7350
    // long, so the third runs from 14700 to 22050 and is cut short at 17000.
    s.sliceEnds = {0, 0, 17000, 0, 0, 0};
    fx.nav.knobColumn = 1;
    EXPECT_TRUE(matchesGolden(draw(fx.nav, false, false, false, -1), "chop-unlock"));
    EXPECT_TRUE(matchesGolden(draw(fx.nav, true, false, false, -1), "chop-unlock-shift"));
}

TEST(SampleEditDraw, WithoutAudioOnlyAMessage) {
    Project empty;
    AudioPool pool;
    SampleEditNav nav(empty, pool);
    EXPECT_TRUE(matchesGolden(draw(nav, false, false, false, -1), "no-samples"));
}

TEST(SampleEditDraw, KnobTextsOfTheChopType) {
    SampleFixture fx(quietAudio(1000));
    // The count matters only for the equal type, where the label stops at 128: 300 reads "128
    // EQUAL".
    struct Case {
        std::uint8_t chop;
        int n;
        char const* want;
    } const cases[] = {{1, 6, "6 EQUAL"}, {1, 8, "8 EQUAL"}, {1, 300, "128 EQUAL"}, {0, 8, "TRANSIENT"}, {3, 8, "MANUAL"}};
    for (Case const& c : cases) {
        fx.sample().chop = c.chop;
        fx.sample().chopN = c.n;
        EXPECT_EQ(sedraw::chopTypeLabel(fx.project, fx.id), c.want);
    }
}

// The strip's column c holds the min and max of the frames it covers: a ramp shows every column rising.
TEST(SampleEditDraw, WaveformColumnsSpanTheirFrames) {
    SampleAudio const ramp = makeAudio(1000, 1, 44100, [](std::uint64_t f, std::uint16_t) {
        return static_cast<float>(f) / 500.0f - 1.0f;
    });
    // A copy of the shared theme, put back before the checks. White on black gives the brightness
    // limits below a wide gap.
    Theme const saved = theme();
    theme().wave = juce::Colours::white;
    theme().line = juce::Colours::black;
    juce::Image image(juce::Image::RGB, 10, 101, true);
    {
        juce::Graphics g(image);
        sedraw::waveform(g, ramp, 0, 1000, 0, 0, 10, 100, -1);
    }
    theme() = saved;
    // Column i covers the ramp from -1 + i/5 to -1 + (i+1)/5: lit from row 50 - 50*max to 50 - 50*min.
    for (int i = 0; i < 10; ++i) {
        // Each column covers 100 frames and its last one is 0.002 below the next column's first.
        // Column 5 runs from 0 to 0.198, so its edges are rows 40.1 and 50; with a row of margin
        // at both ends, rows 42 to 49 must be lit.
        double const lo = -1.0 + i / 5.0, hi = -1.0 + (i + 1) / 5.0 - 0.002;
        int const litTop = static_cast<int>(std::ceil(50 - 50 * hi)) + 1;
        int const litBottom = static_cast<int>(std::floor(50 - 50 * lo)) - 1;
        for (int y = litTop; y <= litBottom; ++y)
            EXPECT_GT(image.getPixelAt(i, y).getBrightness(), 0.9f) << "column " << i << " row " << y;
        // Looks just above the lit part, which must be dark. Column 9 has litTop 2, where this
        // pixel would fall outside the image.
        if (litTop > 2) {
            EXPECT_LT(image.getPixelAt(i, litTop - 3).getBrightness(), 0.1f) << "column " << i;
        }
    }
}

}  // namespace
}  // namespace orvl::test

#include "screens/sample/LoopWindow.h"
#include "ui/Overlay.h"

namespace orvl::test {
namespace {

TEST(SampleEditDraw, LoopWindowMatchesItsGolden) {
    SampleFixture fx(sineAudio(1));
    Sample& s = fx.sample();
    s.loopAt = 1000;
    s.end = 1500;
    s.lm = 1;
    s.shape.xf = 300;
    s.shape.tl = 0.5f;
    LoopTarget target;
    target.sampleId = fx.id;
    target.title = "Loop \xC2\xB7 Loop";
    std::optional<loopwin::Window> w = loopwin::open(fx.project, fx.pool, target, false);
    ASSERT_TRUE(w.has_value());
    juce::Image image(juce::Image::RGB, 320, 240, true);
    {
        juce::Graphics g(image);
        // The editor goes first because the loop window is painted over it.
        drawSampleEdit(g, fx.nav, fx.project, 320, 240, false, false, false, -1);
        drawOverlay(g, w->model, 320, 240);
    }
    EXPECT_TRUE(matchesGolden(image, "loop-window"));
}

}  // namespace
}  // namespace orvl::test
