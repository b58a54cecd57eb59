#include <gtest/gtest.h>

#include <vector>

#include "SampleFixture.h"
#include "screens/sample/SliceCompute.h"

namespace orvl {
namespace {

using Starts = std::vector<std::uint64_t>;

// Silence with loud bursts of 500 frames at the given frames.
SampleAudio clicks(std::uint64_t frames, Starts const& at, std::uint16_t channels = 2) {
    return test::makeAudio(frames, channels, 44100, [&at](std::uint64_t f, std::uint16_t) {
        for (std::uint64_t a : at)
            if (f >= a && f < a + 500)
                return (f & 1) ? 0.8f : -0.8f;
        return 0.0f;
    });
}

Starts startsOf(Sample const& s) { return Starts(s.slices.begin(), s.slices.end()); }

TEST(SliceCompute, TransientFindsOnsetsOnTheirBlocks) {
    struct Case {
        char const* what;
        Starts clicksAt;
        Starts want;
    } const cases[] = {
        {"clicks on block starts", {25600, 51200, 102400}, {0, 25600, 51200, 102400}},
        // An onset inside a block is found at the start of that block.
        {"clicks inside blocks", {25700, 60000}, {0, 25600, 59904}},
        {"silence gives the region start", {}, {0}},
        // 30 ms apart at 44.1 kHz: the second is within the 40 ms gap.
        {"two onsets 30 ms apart", {25600, 25600 + 1323}, {0, 25600}},
    };
    for (Case const& c : cases) {
        Sample s;
        s.chop = 0;
        s.chopDb = -24.0f;
        SampleAudio const audio = clicks(200000, c.clicksAt);
        computeSlices(s, audio, 120.0);
        EXPECT_EQ(startsOf(s), c.want) << c.what;
        for (std::uint64_t x : s.slices)
            EXPECT_EQ(x % kEnvelopeBlock, 0u) << c.what;
        EXPECT_TRUE(s.sliceEnds.empty());
        EXPECT_EQ(s.chopEnd, 0u);
    }
}

TEST(SliceCompute, EqualPartsBeatsAndManual) {
    SampleAudio const audio = test::quietAudio(44100);
    struct Case {
        char const* what;
        std::uint8_t chop;
        int n;
        double bpm, tempo;
        std::size_t count;
        std::uint64_t second;  // the second start
    } const cases[] = {
        {"one part gives two", 1, 1, 0, 120, 2, 22050},
        {"300 parts give 128", 1, 300, 0, 120, 128, 344},
        {"beats by the sample's tempo", 2, 16, 240, 120, 4, 11025},
        {"beats by the project tempo", 2, 16, 0, 240, 4, 11025},
        {"beats without any tempo: half a second", 2, 16, 0, 0, 2, 22050},
        {"beats stop at 128", 2, 16, 60000, 120, 128, 44},
        {"a manual chop of a sample without slices", 3, 16, 0, 120, 1, 0},
    };
    for (Case const& c : cases) {
        Sample s;
        s.chop = c.chop;
        s.chopN = c.n;
        s.bpm = c.bpm;
        computeSlices(s, audio, c.tempo);
        ASSERT_EQ(s.slices.size(), c.count) << c.what;
        if (c.count > 1) {
            EXPECT_EQ(s.slices[1], c.second) << c.what;
        }
    }
    // A manual chop starts at the trim start and caps at the trim end.
    Sample trimmed;
    trimmed.start = 1000;
    trimmed.end = 30000;
    computeSlices(trimmed, audio, 120.0);
    EXPECT_EQ(startsOf(trimmed), (Starts{1000}));
    EXPECT_EQ(trimmed.chopEnd, 30000u);
    // A manual table keeps its order and hand edits, cut to its slices.
    Sample kept;
    kept.slices = {500, 100, 900};
    kept.sliceEnds = {0, 0};
    kept.sliceLoops = {SliceLoop{}, SliceLoop{}, SliceLoop{}, SliceLoop{}};
    computeSlices(kept, audio, 120.0);
    EXPECT_EQ(startsOf(kept), (Starts{500, 100, 900}));
    EXPECT_EQ(kept.sliceEnds.size(), 3u);
    EXPECT_EQ(kept.sliceLoops.size(), 3u);
}

TEST(SliceCompute, ChopTypeIndexSwitches) {
    struct Case {
        std::uint8_t chop;
        int n;
        int index;
        std::uint8_t wantChop;
        std::size_t wantSlices;
    } const cases[] = {
        {1, 6, 3, 1, 8},   // six equal parts move to eight
        {1, 8, 3, 1, 8},   // eight stay (nothing recomputed)
        {1, 8, 1, 0, 1},   // transient on quiet audio: the one start
        {1, 8, 0, 3, 8},   // manual keeps the starts
        {3, 8, -1, 3, 8},  // already manual: nothing
        {1, 8, 9, 1, 32},  // clamped to 32 equal
    };
    for (Case const& c : cases) {
        test::SampleFixture fx(test::quietAudio(48000));
        Sample& s = fx.sample();
        s.chop = c.chop;
        s.chopN = c.n;
        computeSlices(s, *fx.pool.get(fx.id), 120.0);
        s.chop = c.chop;  // a manual table of eight for the manual case
        if (c.chop == 3) {
            s.chopN = 8;
            s.slices = {0, 1, 2, 3, 4, 5, 6, 7};
        }
        fx.nav.setChopTypeIndex(c.index);
        EXPECT_EQ(s.chop, c.wantChop) << int(c.chop) << "/" << c.n << " to " << c.index;
        EXPECT_EQ(s.slices.size(), c.wantSlices) << int(c.chop) << "/" << c.n << " to " << c.index;
    }
}

TEST(SliceCompute, EnsureSlicesTakesTheFilesSlicesFirst) {
    SampleAudio audio = test::quietAudio(48000);
    audio.fileSliceStarts = {0, 12000, 30000};
    test::SampleFixture fx(audio);
    Sample& s = fx.sample();
    s.chop = 1;
    fx.nav.slice = 7;
    fx.nav.ensureSlices();
    EXPECT_EQ(startsOf(s), (Starts{0, 12000, 30000}));
    EXPECT_EQ(s.chop, 3);
    EXPECT_EQ(fx.nav.slice, 2);
    EXPECT_FALSE(fx.nav.slicesStale);
    // A sample without file slices gets its computed table.
    test::SampleFixture plain(test::quietAudio(48000));
    plain.sample().chop = 1;
    plain.sample().chopN = 4;
    plain.nav.ensureSlices();
    EXPECT_EQ(startsOf(plain.sample()), (Starts{0, 12000, 24000, 36000}));
}

// The pads of a sample without slices play the file's points only when they
// are not our own "slic" chunk's (those were the sample's and are gone), so
// chop mode takes them over only then and otherwise chops by the settings.
TEST(SliceCompute, EnsureSlicesTakesOnlyTheFilePointsThePadsPlay) {
    struct Case {
        bool slicChunk;
        Starts want;
        std::uint8_t chop;
    } const cases[] = {
        {false, {0, 12000, 30000}, 3},
        {true, {0, 12000, 24000, 36000}, 1},
    };
    for (Case const& c : cases) {
        SampleAudio audio = test::quietAudio(48000);
        audio.fileSliceStarts = {0, 12000, 30000};
        audio.fileSliceEnds = {12000, 30000, 48000};
        audio.slicChunk = c.slicChunk;
        test::SampleFixture fx(audio);
        Sample& s = fx.sample();
        s.chop = 1;
        s.chopN = 4;
        fx.nav.ensureSlices();
        EXPECT_EQ(startsOf(s), c.want) << c.slicChunk;
        EXPECT_EQ(s.chop, c.chop) << c.slicChunk;
    }
}

TEST(SliceCompute, MapSamplePointsThroughAHalvedRegion) {
    // [10000, 20000] becomes [10000, 15000]; what follows moves 5000 frames back.
    PointMap const map{10000, 20000, 10000, 15000, true};
    Sample s;
    s.start = 12000;
    s.end = 30000;
    s.loopAt = 14000;
    s.chopEnd = 0;
    s.slices = {0, 12001, 12002, 16000, 25000};
    s.sliceEnds = {0, 0, 0, 19000, 0};
    SliceLoop looped;
    looped.at = 18000;
    s.sliceLoops = {SliceLoop{}, SliceLoop{}, SliceLoop{}, looped, SliceLoop{}};
    mapSamplePoints(s, map, 40000, 35000);
    EXPECT_EQ(s.start, 11000u);
    EXPECT_EQ(s.end, 25000u);
    EXPECT_EQ(s.loopAt, 12000u);
    // 12001 and 12002 both land on 11001 (the region shrank): the later one replaces the earlier.
    EXPECT_EQ(startsOf(s), (Starts{0, 11001, 13000, 20000}));
    EXPECT_EQ(Starts(s.sliceEnds.begin(), s.sliceEnds.end()), (Starts{0, 0, 14500, 0}));
    ASSERT_EQ(s.sliceLoops.size(), 4u);
    EXPECT_EQ(s.sliceLoops[2].at, 14000u);

    // Without shifting, points outside go to the region's bounds and slices outside are dropped.
    Sample t;
    t.start = 5000;
    t.end = 39000;
    t.slices = {5000, 12000, 30000};
    mapSamplePoints(t, PointMap{10000, 20000, 0, 5000, false}, 40000, 5000);
    EXPECT_EQ(t.start, 0u);
    EXPECT_EQ(t.end, 0u);  // it reached the new end
    EXPECT_EQ(startsOf(t), (Starts{1000}));
    EXPECT_TRUE(t.sliceEnds.empty());
    EXPECT_TRUE(t.sliceLoops.empty());
}

}  // namespace
}  // namespace orvl
