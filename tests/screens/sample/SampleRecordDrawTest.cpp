// The record and keep screens' pictures against PNG goldens, and the keep
// screen's generated names.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sample/orvl_test_screens_sample --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "Golden.h"
#include "screens/sample/KeepSampleScreen.h"
#include "screens/sample/SampleRecordScreen.h"

namespace orvl::test {
namespace {

// Feeds n frames of a decaying tone (left louder than right) and drains them.
void feed(SampleRecorder& r, std::uint64_t& at, std::uint64_t n, float level) {
    // Writing and draining block by block, at most 512 frames at a time, keeps the ring from
    // filling up however large n is, so no frame of the pictured sound is dropped.
    std::vector<float> l(512), rr(512);
    while (n > 0) {
        int const k = static_cast<int>(std::min<std::uint64_t>(n, 512));
        for (int i = 0; i < k; ++i) {
            // The phase comes from the running position and not from the block, so the tone
            // continues smoothly over block borders and from one feed to the next.
            double const f = static_cast<double>(at + static_cast<std::uint64_t>(i));
            // The envelope falls in a straight line from 1 to 0 over 22050 frames and then jumps
            // back: frame 11025 gives 0.5, frame 22050 gives 1 again.
            double const env = 1.0 - std::fmod(f, 22050.0) / 22050.0;
            l[static_cast<std::size_t>(i)] = static_cast<float>(level * env * std::sin(f * 0.05));
            rr[static_cast<std::size_t>(i)] = static_cast<float>(0.5 * level * env * std::sin(f * 0.031));
        }
        r.write(l.data(), rr.data(), k, 0);
        r.drain();
        at += static_cast<std::uint64_t>(k);
        n -= static_cast<std::uint64_t>(k);
    }
}

// The image is cleared on creation, so pixels the drawing leaves alone are the same in each run.
juce::Image drawRecord(SampleRecorder const& r, RecordView const& v) {
    juce::Image image(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(image);
    drawSampleRecord(g, r, v, 320, 240);
    return image;
}

TEST(SampleRecordDraw, RecordPicturesMatchTheirGoldens) {
    RecordView v;
    v.input = RecInput::usbLR;
    v.monitor = 1;
    v.pad = 18;
    // One position runs through all three recorders. Changing the length of an earlier feed shifts
    // the waveform in the later pictures too, and their goldens with it.
    std::uint64_t at = 0;
    {
        SampleRecorder idle;
        idle.setRate(44100);
        feed(idle, at, 44100 * 4, 0.6f);
        EXPECT_TRUE(matchesGolden(drawRecord(idle, v), "record-idle"));
    }
    {
        SampleRecorder armed;
        armed.setRate(44100);
        armed.thresholdOn = true;
        armed.thresholdDb = -12;
        feed(armed, at, 44100 * 3, 0.2f);
        // Arming comes after the feed, so the meters and the overview have content while the
        // recorder still waits. The fed peak of 0.2 is about -14 dB, under the threshold of -12.
        armed.arm(18, 0, false);
        EXPECT_TRUE(matchesGolden(drawRecord(armed, v), "record-armed"));
    }
    {
        SampleRecorder rec;
        rec.setRate(44100);
        rec.channelMode = 0;
        feed(rec, at, 44100, 0.3f);
        rec.start(18);
        feed(rec, at, 44100, 0.9f);
        ASSERT_TRUE(rec.addMark(rec.writeIndex() - 22050));  // half a second back
        feed(rec, at, 44100 + 4410, 0.9f);
        ASSERT_TRUE(rec.addMark(rec.writeIndex() - 4410));
        // The third mark is the one that start puts at frame 0. The added ones lie at take frames
        // 22050 and 88200 (92610 recorded less 4410).
        EXPECT_EQ(rec.marks.size(), 3u);
        v.input = RecInput::rearLR;
        EXPECT_TRUE(matchesGolden(drawRecord(rec, v), "record-recording-marks"));
    }
}

TEST(SampleRecordDraw, KeepPicturesMatchTheirGoldens) {
    KeepNav nav;
    nav.name.setName("Sample 004");
    // Position 7 is the first digit of "004".
    nav.name.cursor = 7;
    std::vector<SampleRecorder::Mark> one{{0, 18, 0}};
    // The lambda holds nav by reference, so the mode set between the two pictures shows in the
    // second one.
    auto draw = [&](std::vector<SampleRecorder::Mark> const& marks, int focus) {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        drawKeepSample(g, nav, marks, "Kit", focus, 320, 240, false);
        return image;
    };
    EXPECT_TRUE(matchesGolden(draw(one, 1), "keep-one-mark"));
    std::vector<SampleRecorder::Mark> four{{0, 0, 0}, {100, 1, 0}, {200, 2, 0}, {300, 3, 0}};
    nav.newProgramMode = 2;
    EXPECT_TRUE(matchesGolden(draw(four, 0), "keep-four-marks"));
}

TEST(KeepSampleName, TheFirstFreeNumberInAnyCase) {
    struct Case {
        std::vector<std::string> taken;
        std::string name;
    } const cases[] = {
        {{}, "Sample 001"},
        {{"Sample 001"}, "Sample 002"},
        {{"sample 001", "SAMPLE 002", "Sample 004"}, "Sample 003"},
        {{"Sample 1"}, "Sample 001"},
    };
    for (Case const& c : cases) {
        // A new project for each case. The third case has its gap at 3 because names compare
        // without regard to case; in the last one "Sample 1" does not occupy 001, as the digits
        // differ.
        Project p;
        for (std::string const& n : c.taken) {
            Sample s;
            s.name = n;
            p.samples.push_back(s);
        }
        EXPECT_EQ(KeepSampleScreenA::recordedSampleName(p), c.name);
    }
    Project p;
    // With 001 to 999 taken the number grows to four digits: three is the least width, not a
    // limit.
    for (int i = 1; i <= 999; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "Sample %03d", i);
        Sample s;
        s.name = name;
        p.samples.push_back(s);
    }
    EXPECT_EQ(KeepSampleScreenA::recordedSampleName(p), "Sample 1000");
}

}  // namespace
}  // namespace orvl::test
