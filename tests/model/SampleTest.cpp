/*
 * Checks the arithmetic that turns slices, trims and loop points into playable frame ranges, and
 * the pool that holds the audio. A Sample stores positions and the AudioPool stores the frames
 * under the same id, so the region functions are given the frame count and limit their results to
 * it. Ranges run from a start up to, but not including, an end. The later tests join the two
 * sides: registering a sample fills both, and a PointMap carries stored positions through an audio
 * edit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/AudioPool.h"
#include "model/Project.h"
#include "model/Sample.h"

using namespace orvl;
using Link = Sample::SliceLink;
using Range = std::pair<std::uint64_t, std::uint64_t>;

namespace {

// Slices 0, 100 and 200 of a 300-frame sample.
Sample threeSlices() {
    Sample s;
    s.frames = 300;
    s.slices = {0, 100, 200};
    return s;
}

}  // namespace

TEST(Sample, NewSampleDefaults) {
    Sample const s;
    EXPECT_EQ(s.rate, 44100u);
    EXPECT_EQ(s.ch, 1);
    EXPECT_EQ(s.root, 60);
    EXPECT_EQ(s.key, -1);
    EXPECT_EQ(s.chop, 3);
    EXPECT_EQ(s.chopDb, -24.0f);
    EXPECT_EQ(s.chopN, 16);
    EXPECT_EQ(s.chopBeats, 1);
    EXPECT_EQ(s.sliceLink, Link::Lock);
    EXPECT_EQ(s.shape.ts, 0.5f);
    EXPECT_TRUE(s.slices.empty());
}

TEST(Sample, SliceBounds) {
    struct Case {
        char const* what;
        int n;
        Link link;
        std::uint64_t chopEnd;
        std::vector<std::uint64_t> ends;
        std::uint64_t frames;
        Range want;
    };
    // Lock ends a slice at the next start, Thru ignores the next start, and Unlock uses the
    // slice's own end if there is one above the start, so 90 for the slice at 100 falls back to
    // 200. The last slice ends at the chop end, or at the audio's end when that is 0 or too large.
    // A start past the audio is kept and gives an empty range, and a slice that does not exist
    // gives {0, 0}.
    Case const cases[] = {
        {"lock first", 0, Link::Lock, 0, {}, 300, {0, 100}},
        {"lock last", 2, Link::Lock, 0, {}, 300, {200, 300}},
        {"lock last at chop end", 2, Link::Lock, 250, {}, 300, {200, 250}},
        {"chop end past the audio", 2, Link::Lock, 400, {}, 300, {200, 300}},
        {"thru", 0, Link::Thru, 0, {}, 300, {0, 300}},
        {"thru to chop end", 1, Link::Thru, 250, {}, 300, {100, 250}},
        {"unlock with an end", 0, Link::Unlock, 0, {150}, 300, {0, 150}},
        {"unlock without an end", 1, Link::Unlock, 0, {150}, 300, {100, 200}},
        {"unlock end not above start", 1, Link::Unlock, 0, {150, 90}, 300, {100, 200}},
        {"unlock end past the audio", 0, Link::Unlock, 0, {500}, 300, {0, 300}},
        {"start past the audio", 2, Link::Lock, 0, {}, 150, {200, 200}},
        {"negative slice", -1, Link::Lock, 0, {}, 300, {0, 0}},
        {"missing slice", 3, Link::Lock, 0, {}, 300, {0, 0}},
    };
    for (Case const& c : cases) {
        Sample s = threeSlices();
        s.chopEnd = c.chopEnd;
        s.sliceEnds = c.ends;
        // The link is passed in and decides the result; the sample's own link stays at Lock in all
        // cases.
        EXPECT_EQ(s.slice(c.n, c.frames, c.link), c.want) << c.what;
    }
}

TEST(Sample, SliceRegions) {
    Sample s = threeSlices();
    // Two entries for three slices, so the last slice has no loop of its own.
    s.sliceLoops = {{50, 1, {}}, {10, 2, {}}};

    PlayRegion r = sliceRegion(s, 0, 300);
    EXPECT_EQ(r, (PlayRegion{0, 100, 50, 1, {}}));
    r = sliceRegion(s, 1, 300);
    EXPECT_EQ(r.loopStart, 100u) << "a loop point before the slice start moves up to it";
    EXPECT_EQ(r.loopMode, 2);
    r = sliceRegion(s, 2, 300);
    EXPECT_EQ(r, (PlayRegion{200, 300, 200, 0, {}})) << "no loop entry: loop at the start";

    // The slice bounds alone would give {200, 200} here, but a play region must lie inside the
    // audio, so start, end and loop all come down to 150.
    r = sliceRegion(s, 2, 150);  // slice start past the audio
    EXPECT_EQ(r.start, 150u);
    EXPECT_EQ(r.end, 150u);
    EXPECT_EQ(r.loopStart, 150u);

    EXPECT_EQ(sliceRegion(s, 7, 300), PlayRegion{});
    EXPECT_EQ(PlayRegion{}.shape.ts, 0.5f);
}

TEST(Sample, LayerRegions) {
    Sample s = threeSlices();
    s.start = 20;
    s.end = 280;
    s.loopAt = 5;
    s.lm = 1;

    struct Case {
        char const* what;
        std::int16_t sliceN;
        std::uint64_t own[3];  // sliceStart, sliceEnd, sliceLoopStart
        bool withSample;
        std::uint64_t frames;
        PlayRegion want;
    };
    // A slice number of 0 or more plays that slice, -2 plays the layer's own region, and anything
    // else, a missing slice included, plays the sample's trim. The loop point is kept inside the
    // region: 5 rises to the trim start 20, and 400 drops to 299, the last frame before the end
    // 300. With no sample there are no positions to use, so all the frames play.
    Case const cases[] = {
        {"slice", 1, {}, true, 300, {100, 200, 100, 0, {}}},
        {"trim, loop below start", -1, {}, true, 300, {20, 280, 20, 1, {}}},
        {"vanished slice plays the trim", 5, {}, true, 300, {20, 280, 20, 1, {}}},
        {"other negative plays the trim", -7, {}, true, 300, {20, 280, 20, 1, {}}},
        {"no sample: the whole audio", 1, {}, false, 300, {0, 300, 0, 0, {}}},
        {"own region", -2, {10, 60, 30}, true, 300, {10, 60, 30, 0, {}}},
        {"own region end 0 is the end", -2, {10, 0, 400}, true, 300, {10, 300, 299, 0, {}}},
        {"own region past the audio", -2, {400, 500, 0}, true, 300, {300, 300, 300, 0, {}}},
    };
    for (Case const& c : cases) {
        Layer l;
        l.sliceN = c.sliceN;
        l.sliceStart = c.own[0];
        l.sliceEnd = c.own[1];
        l.sliceLoopStart = c.own[2];
        EXPECT_EQ(layerRegion(l, c.withSample ? &s : nullptr, c.frames), c.want) << c.what;
    }
}

TEST(Sample, SetSliceEnd) {
    struct Case {
        int n;
        std::uint64_t end;
        std::uint64_t stored;
    };
    // The end is held between one frame past the slice's start and the audio length: 0 becomes 101
    // for the slice at 100, and 1000 becomes 300. The next slice is no limit, so slice 0 may end
    // at 250.
    Case const cases[] = {{1, 0, 101}, {1, 1000, 300}, {1, 150, 150}, {0, 250, 250}};
    for (Case const& c : cases) {
        Sample s = threeSlices();
        setSliceEnd(s, c.n, c.end, 300);
        ASSERT_EQ(s.sliceEnds.size(), 3u) << "ends grow to the slice count";
        EXPECT_EQ(s.sliceEnds[c.n], c.stored);
        EXPECT_EQ(s.sliceLink, Link::Lock) << "the link is left alone";
        // Looks at an entry other than the one written: the third after setting slice 0, the first
        // after setting slice 1.
        EXPECT_EQ(s.sliceEnds[c.n == 0 ? 2 : 0], 0u) << "other ends stay unset";
    }
    Sample s = threeSlices();
    // A slice number out of range must return before the list of ends is grown, so the list stays
    // empty.
    setSliceEnd(s, 3, 10, 300);
    setSliceEnd(s, -1, 10, 300);
    EXPECT_TRUE(s.sliceEnds.empty());
}

TEST(Sample, MoveSliceStart) {
    struct Case {
        int n;
        std::uint64_t to;
        std::uint64_t result;
    };
    // A start stays at least one frame away from its neighbours, which keeps the slices in order
    // and none of them empty. Slice 1 can move from 1 to 199, between the starts 0 and 200, and
    // the last slice stops at 299, the last frame.
    Case const cases[] = {{1, 0, 1}, {1, 50, 50}, {1, 500, 199}, {0, 500, 99}, {2, 1000, 299}, {2, 100, 101}};
    for (Case const& c : cases) {
        Sample s = threeSlices();
        // Set away from the default of 3, as otherwise the check below would pass even if the move
        // did not touch it.
        s.chop = 1;
        moveSliceStart(s, c.n, c.to, 300);
        EXPECT_EQ(s.slices[c.n], c.result) << c.n << " to " << c.to;
        EXPECT_EQ(s.chop, 3) << "moving a slice makes the chop manual";
    }
    Sample s = threeSlices();
    s.chop = 1;
    moveSliceStart(s, 3, 10, 300);
    EXPECT_EQ(s.chop, 1) << "a bad slice changes nothing";
}

TEST(PointMap, MapsPositionsAroundAnEdit) {
    struct Case {
        bool shift;
        std::uint64_t x;
        std::uint64_t want;
        bool kept;
    };
    // [100, 200] became [100, 150].
    Case const cases[] = {
        {true, 50, 50, true},   {true, 150, 125, true}, {true, 200, 150, true}, {true, 300, 250, true},
        {true, 100, 100, true}, {false, 50, 100, false}, {false, 300, 150, false}, {false, 200, 150, true},
        {false, 150, 125, true},
    };
    for (Case const& c : cases) {
        // The first pair is the old range and the second the new one. Positions inside are scaled:
        // 150 becomes 100 + 50 * 50 / 100 = 125. Outside, a shift moves what follows by the change
        // in length, so 300 becomes 250, while a cut pulls the position to the nearer end and
        // reports it as not kept.
        PointMap m{100, 200, 100, 150, c.shift};
        // Starts as the opposite of the expected value, so a call that never writes the flag
        // fails.
        bool kept = !c.kept;
        EXPECT_EQ(m.at(c.x, &kept), c.want) << c.x << (c.shift ? " shift" : " cut");
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(m.at(c.x), c.want);
    }
    // Halves round away from zero; a shift never goes below 0.
    EXPECT_EQ((PointMap{0, 4, 0, 2, false}.at(1)), 1u);
    // Scaling gives 3 * 2 / 4 = 1.5, which rounds to 2; position 1 gives 0.5, which rounds to 1.
    EXPECT_EQ((PointMap{0, 4, 0, 2, false}.at(3)), 2u);
    // The range start moved down by 500, which would take 100 to -400. Positions are unsigned, so
    // this has to stop at 0 instead of wrapping round.
    EXPECT_EQ((PointMap{500, 600, 0, 10, true}.at(100)), 0u);
    // An old length of 0 leaves nothing to scale by, so the position goes to the new start without
    // a division.
    EXPECT_EQ((PointMap{100, 100, 40, 40, true}.at(100)), 40u) << "an empty old range";
}

TEST(AudioPool, SharesAudioAndReportsMissingIds) {
    AudioPool pool;
    SampleAudio a;
    a.channels = 2;
    a.data.assign(20, 0.25f);
    pool.set(7, a);
    // 20 values in 2 channels make 10 frames.
    EXPECT_EQ(pool.frames(7), 10u);
    EXPECT_EQ(pool.frames(8), 0u);
    EXPECT_EQ(pool.get(8), nullptr);
    EXPECT_EQ(pool.share(8), nullptr);

    auto held = pool.share(7);
    AudioPool copy = pool;
    EXPECT_EQ(copy.get(7), held.get()) << "copying a pool shares the audio";
    // Setting an id again replaces the pool's entry and leaves the old buffer as it was, so
    // whoever still holds it can go on reading.
    pool.set(7, SampleAudio{});
    EXPECT_EQ(held->data.size(), 20u) << "a holder keeps the old audio";
    EXPECT_NE(pool.get(7), held.get());
    pool.erase(7);
    // Erasing an id that is no longer there is allowed and does nothing.
    pool.erase(7);
    EXPECT_EQ(pool.get(7), nullptr);

    SampleAudio silent;
    silent.channels = 0;
    silent.data.assign(5, 1.0f);
    pool.set(9, silent);
    EXPECT_EQ(pool.frames(9), 0u) << "no channels, no frames";
}

TEST(AudioPool, ZeroCrossings) {
    AudioPool pool;
    SampleAudio a;
    a.channels = 2;
    // Frame sums: 1, 0.5, -0.5, 0, 1
    a.data = {0.5f, 0.5f, 0.25f, 0.25f, -0.25f, -0.25f, 0.5f, -0.5f, 1.0f, 0.0f};
    pool.set(1, a);
    struct Case {
        std::uint64_t n;
        bool crossing;
    };
    // The test is made on the sum of the channels. Frame 2 counts because the sum changes sign
    // from 0.5 to -0.5, and frame 3 because its sum is 0 although neither channel is. Going from 0
    // to 1 at frame 4 does not count. The start and any position at or past the length count as
    // crossings.
    Case const cases[] = {{0, true}, {1, false}, {2, true}, {3, true}, {4, false}, {5, true}, {99, true}};
    for (Case const& c : cases)
        EXPECT_EQ(pool.isZeroCrossing(1, c.n), c.crossing) << c.n;
    EXPECT_TRUE(pool.isZeroCrossing(42, 3)) << "no audio counts as a crossing";
}

TEST(AudioPool, SnapsWithinOneSecond) {
    AudioPool pool;
    // Audio of one constant value has no crossing inside, so only its two ends can attract a
    // position.
    auto constant = [](std::uint32_t rate, std::size_t frames) {
        SampleAudio a;
        a.rate = rate;
        a.channels = 1;
        a.data.assign(frames, 0.5f);
        return a;
    };
    pool.set(1, constant(10, 100));  // one second is 10 frames
    // One second is 100 frames here, so from frame 50 both ends are in reach at the same distance
    // and the later one wins.
    pool.set(2, constant(100, 100));
    SampleAudio mixed = constant(1000, 100);
    // One negative frame makes two crossings: 40, where the sign turns negative, and 41, where it
    // turns back. From 43 the nearer is 41, from 38 it is 40.
    mixed.data[40] = -0.5f;
    pool.set(3, mixed);

    struct Case {
        std::uint32_t id;
        bool enabled;
        std::uint64_t frame;
        std::uint64_t want;
    };
    Case const cases[] = {
        {1, true, 50, 50},    // neither end within reach
        {1, true, 500, 100},  // clamped to the length, which is a crossing
        {1, true, 95, 100},   // the end within reach
        {1, true, 4, 0},      // the start within reach
        {2, true, 50, 100},   // later candidates are tried first
        {3, true, 43, 41},    // the crossing after the negative frame
        {3, true, 38, 40},
        {3, false, 38, 38},
        {9, true, 38, 38},
    };
    for (Case const& c : cases)
        EXPECT_EQ(pool.snapToZeroCrossing(c.id, c.enabled, c.frame), c.want) << c.id << " " << c.frame;
}

TEST(AudioPool, ContentHashGoldenValues) {
    struct Case {
        std::vector<float> data;
        std::uint64_t hash;
    };
    // Exact results are fixed, not just equality between equal inputs, so any change to the
    // hashing shows up here even if it would still tell different audio apart. Empty data has a
    // defined hash too.
    Case const cases[] = {
        {{}, 0x14650fb0739d0383ull},
        {{1.0f}, 0x532a0e66cda841aaull},
        {{1.0f, 2.0f}, 0xf4f294aae9c960ffull},
        {{0.5f, -0.25f, 0.125f}, 0xf02a246372a1b126ull},
        {{-0.0f, 0.0f}, 0x93bbd0d99603437dull},
    };
    for (Case const& c : cases)
        EXPECT_EQ(contentHashOf(c.data), c.hash) << c.data.size();
}

TEST(SampleEdits, RegisterSampleTakesShapeFromTheAudio) {
    Project p;
    AudioPool pool;
    SampleAudio a;
    a.rate = 48000;
    a.channels = 2;
    a.data.assign(11, 0.0f);  // 5 whole frames
    std::uint32_t const id = registerSample(p, pool, a, "Snare");
    Sample const* s = p.findSample(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, "Snare");
    EXPECT_EQ(s->rate, 48000u);
    EXPECT_EQ(s->ch, 2);
    EXPECT_EQ(s->frames, 5u);
    EXPECT_EQ(s->chop, 3) << "other members at their defaults";
    ASSERT_NE(pool.get(id), nullptr);
    // The odd value left over after 5 stereo frames stays in the pool; only the frame count leaves
    // it out.
    EXPECT_EQ(pool.get(id)->data.size(), 11u);

    SampleAudio none;
    // The frame count comes from dividing by the channels, so zero channels needs its own answer,
    // 0 frames.
    none.channels = 0;
    none.data.assign(4, 0.0f);
    EXPECT_EQ(p.findSample(registerSample(p, pool, none, "x"))->frames, 0u);
}

TEST(SampleEdits, SetSampleTempoReachesDrumPadsOnly) {
    Project p;
    std::uint32_t const id = p.newId();
    Sample s;
    s.id = id;
    p.samples.push_back(s);
    Program& drum = p.addProgram("Drums", ProgramType::Drum);
    drum.pads[3].layers.resize(2);
    drum.pads[3].layers[0].sample = id;
    drum.pads[3].layers[1].sample = id;
    drum.pads[4].layers.resize(1);
    drum.pads[4].layers[0].sample = 999;
    Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
    // This pad plays the sample too, so its unchanged tempo below comes from the program's type
    // and not from a missing layer.
    keys.pads[3].layers.resize(1);
    keys.pads[3].layers[0].sample = id;

    setSampleTempoIn(p, id, 93.5);
    EXPECT_EQ(p.findSample(id)->bpm, 93.5);
    EXPECT_EQ(drum.pads[3].sampleBpm, 93.5);
    EXPECT_EQ(drum.pads[4].sampleBpm, 120.0);
    EXPECT_EQ(keys.pads[3].sampleBpm, 120.0);

    // A tempo for an id no sample has still reaches the pads that play it.
    setSampleTempoIn(p, 999, 140.0);
    EXPECT_EQ(drum.pads[4].sampleBpm, 140.0);
}

TEST(SampleEdits, MapLayerPointsAfterAnAudioEdit) {
    Project p;
    Program& drum = p.addProgram("Drums", ProgramType::Drum);
    Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
    keys.keygroups.resize(1);
    auto layer = [](std::uint32_t sample, std::uint64_t start, std::uint64_t end, std::uint64_t loop) {
        Layer l;
        l.sample = sample;
        l.sliceStart = start;
        l.sliceEnd = end;
        l.sliceLoopStart = loop;
        l.slicePts = {0, 150, 300};
        return l;
    };
    // The first layer has start and end 0, the second has a region of its own, and the third has
    // the same region on another sample.
    drum.pads[0].layers = {layer(1, 0, 0, 0), layer(1, 50, 300, 250), layer(2, 50, 300, 250)};
    drum.pads[1].layers = {layer(1, 120, 180, 0)};
    keys.keygroups[0].layers = {layer(1, 50, 300, 250)};

    // Frames [100, 200] of a 300-frame sample were cut to [100, 150]; the rest moved.
    PointMap const map{100, 200, 100, 150, true};
    // 300 and 250 are the sample's lengths before and after the edit.
    mapLayerPoints(p, 1, map, 300, 250);

    Layer const& whole = drum.pads[0].layers[0];
    EXPECT_EQ(whole.sliceStart, 0u);
    EXPECT_EQ(whole.sliceEnd, 0u) << "start and end 0 mean the whole sample";
    // The slice points are mapped even when the region is left alone: 150 scales to 125 and 300
    // shifts to 250.
    EXPECT_EQ(whole.slicePts, (std::vector<std::uint64_t>{0, 125, 250}));

    Layer const& moved = drum.pads[0].layers[1];
    EXPECT_EQ(moved.sliceStart, 50u);
    EXPECT_EQ(moved.sliceEnd, 250u);
    EXPECT_EQ(moved.sliceLoopStart, 200u);
    EXPECT_EQ(drum.pads[0].layers[2].sliceEnd, 300u) << "layers of other samples are untouched";
    EXPECT_EQ(keys.keygroups[0].layers[0].sliceEnd, 250u) << "keygroups are mapped too";

    // Without a shift the outside was cut away: a region inside the cut collapses.
    PointMap const cut{100, 200, 0, 0, false};
    mapLayerPoints(p, 1, cut, 250, 100);
    Layer const& collapsed = drum.pads[1].layers[0];
    EXPECT_EQ(collapsed.sliceStart, 0u);
    // The end must move, because start and end both at 0 would mean the whole sample.
    EXPECT_EQ(collapsed.sliceEnd, 1u) << "an end on its start moves one frame past it";
}
