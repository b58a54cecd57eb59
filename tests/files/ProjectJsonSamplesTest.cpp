/*
 * Checks how one sample is read from and written to JSON. Each read test feeds a small text
 * through Parsed into sampleFromJson and compares the fields, including those the reader derives
 * from others, such as chopEnd from end. The last test goes the other way through sampleToJson and
 * then reads the result back.
 */
#include <gtest/gtest.h>

#include "ProjectJsonTestUtil.h"
#include "files/ProjectJsonSamples.h"

namespace orvl::test {
namespace {

Sample read(char const* text) { return sampleFromJson(Parsed(text)); }

TEST(SampleJson, EmptyObjectIsASampleWithTheReadersStartValues) {
    Sample const s = read("{}");
    EXPECT_EQ(s.id, 0u);
    EXPECT_EQ(s.rate, 44100u);
    EXPECT_EQ(s.ch, 1);
    EXPECT_EQ(s.root, 60);
    EXPECT_EQ(s.key, -1);
    EXPECT_EQ(s.chop, 3);
    EXPECT_EQ(s.chopDb, -24.0f);
    EXPECT_EQ(s.chopN, 16);
    EXPECT_EQ(s.chopBeats, 1);
    EXPECT_TRUE(s.slices.empty());
    EXPECT_EQ(s.chopEnd, 0u);
    // Ties the reader's fallback values to the member defaults of Sample; changing one without the
    // other fails here.
    EXPECT_EQ(s, Sample{});
}

TEST(SampleJson, LoopModeAndTrim) {
    struct Case {
        char const* doc;
        int lm;
        std::uint64_t start;
    };
    // "loop" alone means mode 1, but a given "lm" wins, even 0, and is clamped to 0..3. A start at
    // or past a nonzero end falls back to 0; with end 0 there is no limit, so 900 stays.
    Case const cases[] = {
        {"{\"loop\":true}", 1, 0},
        {"{\"loop\":true,\"lm\":0}", 0, 0},
        {"{\"lm\":9}", 3, 0},
        {"{\"lm\":-2}", 0, 0},
        {"{\"start\":900,\"end\":800}", 0, 0},
        {"{\"start\":900,\"end\":0}", 0, 900},
        {"{\"start\":800,\"end\":800}", 0, 0},
    };
    for (Case const& c : cases) {
        Sample const s = read(c.doc);
        EXPECT_EQ(s.lm, c.lm) << c.doc;
        EXPECT_EQ(s.start, c.start) << c.doc;
    }
}

TEST(SampleJson, SliceTablesAreMadeConsistent) {
    struct Case {
        char const* doc;
        std::vector<std::uint64_t> ends;
        std::size_t loops;
        std::uint64_t chopEnd;
    };
    // chopEnd borrows end only when there are slices. A non-empty sliceEnds is padded with 0 or
    // cut to the slice count, so [50] with three slices becomes 50, 0, 0. sliceLoops is cut in the
    // same way but not padded, and a value that is no list counts as empty.
    Case const cases[] = {
        {"{\"slices\":[0,1000,2000],\"end\":5000}", {}, 0, 5000},
        {"{\"slices\":[0,1000,2000],\"end\":5000,\"chopEnd\":4000}", {}, 0, 4000},
        {"{\"chopEnd\":7}", {}, 0, 7},
        {"{\"end\":5000}", {}, 0, 0},
        {"{\"slices\":[0,100,200],\"sliceEnds\":[50]}", {50, 0, 0}, 0, 0},
        {"{\"slices\":[0],\"sliceEnds\":[10,20,30]}", {10}, 0, 0},
        {"{\"slices\":[0,100],\"sliceEnds\":[]}", {}, 0, 0},
        {"{\"slices\":[0,1,2],\"sliceLoops\":[{},{},{},{},{}]}", {}, 3, 0},
        {"{\"slices\":[0,1,2],\"sliceLoops\":[{}]}", {}, 1, 0},
        {"{\"sliceLoops\":[{},{}]}", {}, 0, 0},
        {"{\"slices\":[0],\"sliceLoops\":5}", {}, 0, 0},
    };
    for (Case const& c : cases) {
        Sample const s = read(c.doc);
        EXPECT_EQ(s.sliceEnds, c.ends) << c.doc;
        EXPECT_EQ(s.sliceLoops.size(), c.loops) << c.doc;
        EXPECT_EQ(s.chopEnd, c.chopEnd) << c.doc;
    }
}

TEST(SampleJson, SliceLoopEntriesKeepTheirPlaces) {
    Sample const s = read("{\"slices\":[0,5,9],\"sliceLoops\":[7,{\"at\":10,\"lm\":5,\"ts\":3,\"xf\":-4}],\"sliceLink\":7}");
    ASSERT_EQ(s.sliceLoops.size(), 2u);
    // The stray 7 becomes a default entry instead of being removed, since removing it would shift
    // the next loop onto slice 0.
    EXPECT_EQ(s.sliceLoops[0], SliceLoop{});
    EXPECT_EQ(s.sliceLoops[1].at, 10u);
    EXPECT_EQ(s.sliceLoops[1].lm, 3);
    EXPECT_EQ(s.sliceLoops[1].shape.ts, 1.0f);
    EXPECT_EQ(s.sliceLoops[1].shape.xf, -4);
    EXPECT_EQ(s.sliceLink, Sample::SliceLink::Thru);
}

TEST(SampleJson, WrongKindsFailTheRead) {
    // A "sliceLoops" of the wrong kind is ignored as a whole, yet a wrong value inside one of its
    // entries still throws.
    for (char const* doc : {"{\"slices\":3}", "{\"slices\":[1,\"x\"]}", "{\"sliceEnds\":{}}", "{\"rate\":\"44100\"}",
                            "{\"frames\":true}", "{\"name\":1}", "{\"sliceLoops\":[{\"at\":\"0\"}]}"})
        EXPECT_THROW(read(doc), nlohmann::json::type_error) << doc;
    EXPECT_EQ(readError("{\"samples\":[{\"slices\":3}]}"),
              "damaged project data: [json.exception.type_error.302] type must be array, but is number");
    // Narrow fields take a bool; 64-bit and double fields take numbers only.
    EXPECT_EQ(read("{\"rate\":true,\"chopDb\":false}").rate, 1u);
}

TEST(SampleJson, WriterLeavesOutDefaultSliceLoopsAndLoopKeys) {
    Sample s;
    s.slices = {0, 10};
    s.sliceLoops = {{}, {}};
    Json o = sampleToJson(s);
    EXPECT_EQ(o.size(), 22u);
    EXPECT_FALSE(o.contains("sliceLoops"));
    // One changed entry brings out the whole table, with the default entry before it holding slice
    // 0's place. 0.25 is exact in binary, so the float compares equal to the parsed text.
    s.sliceLoops[1].shape.tl = 0.25f;
    s.shape.xft = 2;
    o = sampleToJson(s);
    EXPECT_EQ(o["sliceLoops"], Json::parse("[{\"at\":0,\"lm\":0},{\"at\":0,\"lm\":0,\"tl\":0.25}]"));
    EXPECT_EQ(o["xft"], 2);
    EXPECT_EQ(o["loop"], false);
    EXPECT_EQ(sampleFromJson(Parsed(o)), s);
}

}  // namespace
}  // namespace orvl::test
