#include <gtest/gtest.h>

#include <cmath>

#include "SampleFixture.h"

namespace orvl {
namespace {

using test::SampleFixture;

TEST(SampleEditNav, ViewWindowByZoomAndLength) {
    struct Case {
        std::uint64_t frames;
        int zoom;
        std::uint64_t visible;
    } const cases[] = {
        {441000, 0, 441000},  // the whole audio
        {441000, 59, 200},    // the deepest zoom shows 200 frames
        {150, 0, 150},        // a short sample is whole at every zoom
        {150, 30, 150},
        {150, 59, 150},
    };
    for (Case const& c : cases) {
        SampleFixture fx(test::quietAudio(c.frames));
        fx.nav.zoom = c.zoom;
        std::uint64_t first = 1, last = 0;
        fx.nav.view(first, last);
        EXPECT_EQ(last - first, c.visible) << c.frames << " at zoom " << c.zoom;
        EXPECT_LE(last, c.frames);
    }
}

TEST(SampleEditNav, ViewFollowsTheFocusedPoint) {
    SampleFixture fx;
    fx.nav.zoom = 59;
    fx.nav.setStart(100000);
    fx.nav.setEnd(300000);
    std::uint64_t first = 0, last = 0;
    fx.nav.setFocus(SEField::Start);
    fx.nav.view(first, last);
    EXPECT_EQ(first, 100000u - 100u);
    fx.nav.setFocus(SEField::End);
    fx.nav.view(first, last);
    EXPECT_EQ(first, 300000u - 100u);
    // A trimmed region that fits is shown whole, centred.
    fx.nav.setEnd(100050);
    fx.nav.view(first, last);
    EXPECT_EQ(first, 100025u - 100u);
    // Near the end the window stops at the last frame.
    fx.nav.setEnd(441000);
    fx.nav.setStart(440990);
    fx.nav.setFocus(SEField::Loop);
    fx.nav.view(first, last);
    EXPECT_EQ(last, 441000u);
    EXPECT_EQ(first, 440800u);
}

TEST(SampleEditNav, SettersKeepThePointsConsistent) {
    struct Case {
        char const* what;
        bool lock;
        std::uint64_t start, end, loop;  // set first (end 0: to the end)
        int op;                          // 0 setStart, 1 setEnd, 2 setLoop
        std::uint64_t x;
        std::uint64_t wantStart, wantEnd, wantLoop;  // the stored values
    } const cases[] = {
        {"the last frame stores end 0", false, 0, 5000, 0, 1, 10000, 0, 0, 0},
        {"past the last frame stores end 0", false, 0, 5000, 0, 1, 99999, 0, 0, 0},
        {"an end below the start is start + 1", false, 4000, 0, 4000, 1, 10, 4000, 4001, 4000},
        {"the end pulls the loop point below it", false, 0, 0, 9000, 1, 5000, 0, 5000, 4999},
        {"a start past the end is end - 1", false, 0, 6000, 0, 0, 8000, 5999, 6000, 5999},
        {"the start raises the loop point", false, 0, 0, 100, 0, 300, 300, 0, 300},
        {"locked, the loop follows the start", true, 0, 0, 700, 0, 300, 300, 0, 300},
        {"locked, the loop moves the start", true, 100, 0, 100, 2, 2500, 2500, 0, 2500},
        {"the loop stays inside the region", false, 1000, 3000, 1000, 2, 5000, 1000, 3000, 2999},
        {"the loop stays after the start", false, 1000, 3000, 1000, 2, 10, 1000, 3000, 1000},
    };
    for (Case const& c : cases) {
        SampleFixture fx(test::quietAudio(10000));
        Sample& s = fx.sample();
        s.start = c.start;
        s.end = c.end;
        s.loopAt = c.loop;
        fx.nav.loopLock = c.lock;
        if (c.op == 0)
            fx.nav.setStart(c.x);
        else if (c.op == 1)
            fx.nav.setEnd(c.x);
        else
            fx.nav.setLoop(c.x);
        EXPECT_EQ(s.start, c.wantStart) << c.what;
        EXPECT_EQ(s.end, c.wantEnd) << c.what;
        EXPECT_EQ(s.loopAt, c.wantLoop) << c.what;
    }
}

TEST(SampleEditNav, CrossfadeIsCutToTheRoomAroundTheLoop) {
    SampleFixture fx(test::quietAudio(10000));
    Sample& s = fx.sample();
    s.end = 1500;
    s.loopAt = 1000;
    s.shape.xf = 800;
    fx.nav.setLoop(1000);
    EXPECT_EQ(s.shape.xf, 499);
    // A loop point on the last frame leaves no room at all.
    fx.nav.setStart(1499);
    EXPECT_EQ(fx.nav.loopPoint(), 1499u);
    EXPECT_EQ(s.shape.xf, 0);
}

TEST(SampleEditNav, PadLayerPointsAndTheirLock) {
    SampleFixture fx(test::quietAudio(10000));
    Program& p = fx.project.addProgram("Kit", ProgramType::Drum);
    Layer layer;
    layer.sample = fx.id;
    p.pads[3].layers.push_back(layer);
    p.pads[3].loopLock = true;
    fx.nav.programId = p.id;
    fx.nav.pad = 3;
    fx.nav.layer = 0;
    ASSERT_NE(fx.nav.padLayerPtr(), nullptr);
    fx.nav.setStart(1234);
    Layer const& l = p.pads[3].layers[0];
    EXPECT_EQ(l.sliceStart, 1234u);
    EXPECT_EQ(l.sliceLoopStart, 1234u);  // the pad's own lock
    EXPECT_EQ(fx.sample().start, 0u);    // the sample keeps its points
    // A layer index out of range, or a layer of another sample, gives no points.
    fx.nav.layer = 1;
    EXPECT_FALSE(fx.nav.points());
    EXPECT_EQ(fx.nav.endFrame(), 10000u);
    fx.nav.layer = 0;
    p.pads[3].layers[0].sample = fx.id + 99;
    EXPECT_FALSE(fx.nav.points());
    EXPECT_EQ(fx.nav.trimStart(), 0u);
}

TEST(SampleEditNav, EncoderAccelerates) {
    // Ten milliseconds apart, then a pause; in a window wider than 199 frames times width / 100.
    double const factors[] = {1, 1.5, 2.25, 3.375, 5.0625, 7.59375, 8, 8};
    for (bool wide : {false, true}) {
        SampleFixture fx(test::quietAudio(wide ? 1000 : 150));
        fx.nav.setFocus(SEField::Start);
        std::uint64_t at = 0;
        for (double f : factors) {
            fx.nav.edit(1);
            long long const want = std::llround(f * (wide ? 10 : 1));
            std::uint64_t const now = fx.nav.trimStart();
            EXPECT_EQ(static_cast<long long>(now - at), wide ? want : std::min<long long>(want, 149 - at))
                << "factor " << f << (wide ? " wide" : "");
            EXPECT_DOUBLE_EQ(fx.nav.speed, f);
            at = now;
            fx.clock.advanceMillis(10);
            if (at >= 140)
                break;
        }
        fx.clock.advanceMillis(50);
        fx.nav.edit(-1);
        EXPECT_DOUBLE_EQ(fx.nav.speed, 1.0);
    }
}

TEST(SampleEditNav, SnappedMovesAlwaysMove) {
    // Zero crossings at frames 100 and 300 only (a positive run, a negative run, positive again).
    auto audio = test::makeAudio(1000, 1, 44100, [](std::uint64_t f, std::uint16_t) {
        return f < 100 ? 0.5f : f < 300 ? -0.5f : 0.5f;
    });
    struct Case {
        std::uint64_t from, to, want;
    } const cases[] = {
        {100, 101, 300},  // the nearest crossing to the right is the old place: the next one
        {300, 299, 100},  // likewise to the left
        {100, 150, 300},  // a move right lands on the first crossing at or after the target
        {300, 250, 100},
        {0, 0, 0},        // no move asks for the plain snap
        {0, 0, 0},
    };
    for (Case const& c : cases) {
        SampleFixture fx(audio);
        fx.nav.snap = true;
        EXPECT_EQ(fx.nav.snapMove(c.from, c.to), c.want) << c.from << " -> " << c.to;
    }
    // Without a crossing within a second, one frame.
    SampleFixture flat(test::makeAudio(100000, 1, 100, [](std::uint64_t, std::uint16_t) { return 0.5f; }));
    flat.nav.snap = true;
    EXPECT_EQ(flat.nav.snapMove(5000, 5001), 5001u);
    EXPECT_EQ(flat.nav.snapMove(5000, 4999), 4999u);
    EXPECT_EQ(flat.nav.snapMove(0, 0), 0u);
}

TEST(SampleEditNav, KnobRange) {
    SampleFixture fx(test::quietAudio(127000));
    int lo = -1, hi = -1;
    // Zoom 0: each knob spans the whole audio; START at 0, END at the last frame.
    ASSERT_TRUE(fx.nav.knobRange(0, false, lo, hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    ASSERT_TRUE(fx.nav.knobRange(1, false, lo, hi));
    EXPECT_EQ(lo, 127);
    EXPECT_EQ(hi, 127);
    // A start between two positions reports both neighbours.
    fx.nav.setStart(1500);
    ASSERT_TRUE(fx.nav.knobRange(0, false, lo, hi));
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 2);
    // SHIFT: the zoom on knob 0; knobs 1 and 2 have no SHIFT function in trim mode.
    fx.nav.zoom = 59;
    ASSERT_TRUE(fx.nav.knobRange(0, true, lo, hi));
    EXPECT_EQ(lo, 126);
    EXPECT_EQ(hi, 127);
    EXPECT_FALSE(fx.nav.knobRange(2, true, lo, hi));
    EXPECT_FALSE(fx.nav.knobRange(1, true, lo, hi));
    // Chop mode: the threshold and the slice index.
    fx.nav.mode = 1;
    fx.sample().chopDb = -30.5f;
    ASSERT_TRUE(fx.nav.knobRange(2, true, lo, hi));
    EXPECT_EQ(lo, 63);
    EXPECT_EQ(hi, 64);
    EXPECT_FALSE(fx.nav.knobRange(2, false, lo, hi));  // no slices yet
    fx.sample().slices = {0, 1000, 2000};
    fx.nav.selectSlice(2);
    ASSERT_TRUE(fx.nav.knobRange(2, false, lo, hi));
    EXPECT_EQ(hi, 127);
    // Without audio nothing is reported.
    fx.pool.erase(fx.id);
    EXPECT_FALSE(fx.nav.knobRange(0, true, lo, hi));
}

TEST(SampleEditNav, CutSliceAtAndItsRefusals) {
    SampleFixture fx(test::quietAudio(10000));
    Sample& s = fx.sample();
    s.slices = {0, 5000};
    s.sliceEnds = {0, 0};
    s.sliceLoops = {SliceLoop{}, SliceLoop{}};
    s.chop = 1;
    s.chopEnd = 8000;
    fx.nav.mode = 1;
    struct Case {
        std::uint64_t at;
        bool ok;
    } const refused[] = {{5000, false}, {8000, false}, {9000, false}};
    for (Case const& c : refused) {
        EXPECT_FALSE(fx.nav.cutSliceAt(c.at)) << c.at;
        EXPECT_EQ(s.slices.size(), 2u);
        EXPECT_EQ(s.chop, 1);
    }
    ASSERT_TRUE(fx.nav.cutSliceAt(2000));
    EXPECT_EQ(s.slices, (std::vector<std::uint64_t>{0, 2000, 5000}));
    EXPECT_EQ(s.sliceEnds.size(), 3u);
    EXPECT_EQ(s.sliceLoops.size(), 3u);
    EXPECT_EQ(s.chop, 3);
    EXPECT_EQ(fx.nav.slice, 1);
    // 128 slices: no more.
    std::vector<std::uint64_t> full;
    for (std::uint64_t i = 0; i < 128; ++i)
        full.push_back(i * 50);
    s.slices = full;
    s.sliceEnds.clear();
    s.sliceLoops.clear();
    EXPECT_FALSE(fx.nav.cutSliceAt(7777));
    EXPECT_EQ(s.slices.size(), 128u);
}

TEST(SampleEditNav, SplitHalvesTheSelectedSlice) {
    SampleFixture fx(test::quietAudio(10000));
    Sample& s = fx.sample();
    fx.nav.mode = 1;
    s.slices = {0, 1, 4000};
    s.sliceEnds = {0, 0, 9000};
    s.chopEnd = 6000;
    // A slice one frame long stays.
    fx.nav.selectSlice(0);
    fx.nav.split();
    EXPECT_EQ(s.slices.size(), 3u);
    // The last slice ends at the end cap; the second half keeps its explicit end.
    fx.nav.selectSlice(2);
    fx.nav.split();
    EXPECT_EQ(s.slices, (std::vector<std::uint64_t>{0, 1, 4000, 5000}));
    EXPECT_EQ(s.sliceEnds, (std::vector<std::uint64_t>{0, 0, 0, 9000}));
    EXPECT_EQ(s.chop, 3);
    EXPECT_EQ(fx.nav.slice, 2);
}

TEST(SampleEditNav, ChopTypeIndexAndTexts) {
    SampleFixture fx(test::quietAudio(100));
    Sample& s = fx.sample();
    struct Case {
        std::uint8_t chop;
        int n;
        int index;
    } const cases[] = {{0, 16, 1}, {1, 2, 2}, {1, 4, 2}, {1, 5, 3}, {1, 8, 3}, {1, 9, 4},
                       {1, 16, 4}, {1, 17, 5}, {1, 64, 5}, {2, 16, 0}, {3, 16, 0}};
    for (Case const& c : cases) {
        s.chop = c.chop;
        s.chopN = c.n;
        EXPECT_EQ(chopTypeIndex(fx.project, fx.id), c.index) << int(c.chop) << " " << c.n;
    }
    EXPECT_EQ(chopTypeIndex(fx.project, fx.id + 7), 0);
    s.chop = 1;
    s.chopN = 32;
    EXPECT_EQ(fx.nav.chopTypeText(), "32 equal");
    s.sliceLink = Sample::SliceLink::Thru;
    EXPECT_EQ(fx.nav.sliceLinkText(), "THRU");
}

}  // namespace
}  // namespace orvl
