// Values a crafted or damaged document could use to reach past the fixed
// tables of the program, to ask for a huge project, or to bring a number
// that is not finite into it: the reader repairs them.

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "ProjectJsonTestUtil.h"
#include "files/ProjectJsonFx.h"

namespace orvl::test {
namespace {

// "[e,e,...]" with n copies of e.
std::string repeated(std::string const& e, int n) {
    // Builds the text directly, so a test can ask for hundreds of entries; with n of 0 the loop
    // does nothing and the result is "[]".
    std::string s = "[";
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            s += ',';
        s += e;
    }
    return s + "]";
}

// Gives depth - 1 arrays inside each other, because the object that the caller wraps around them
// is the remaining level. The depth must be at least 1: a 0 would turn -1 into a huge std::size_t.
std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth - 1), '[') + std::string(static_cast<std::size_t>(depth - 1), ']'); }

// Lists that are too long are cut to the limit and the document still loads: 128 sequences,
// tracks, keygroups and slices, and 8 layers on a pad. Programs are the exception here, and all
// 300 of them stay.
TEST(ProjectDocumentMends, CountsStopAtTheProgramsLimits) {
    struct Case {
        std::string doc;
        // Picks the list to measure, so one loop can check lists at different depths of the
        // project.
        std::function<std::size_t(Project const&)> count;
        std::size_t want;
    };
    std::string const tenLayers = repeated("{\"sample\":1}", 10);
    // The case that names pad 4 twice gives 5 layers each time. The second entry adds to the
    // first, so the limit has to hold for the total of 10 and not for each entry on its own.
    Case const cases[] = {
        {"{\"sequences\":" + repeated("{}", 130) + "}", [](Project const& p) { return p.sequences.size(); }, 128},
        {"{\"sequences\":[{\"tracks\":" + repeated("{}", 130) + "}]}",
         [](Project const& p) { return p.sequences[0].tracks.size(); }, 128},
        {"{\"programs\":" + repeated("{}", 300) + "}", [](Project const& p) { return p.programs.size(); }, 300},
        {"{\"programs\":[{\"keygroups\":" + repeated("{}", 140) + "}]}",
         [](Project const& p) { return p.programs[0].keygroups.size(); }, 128},
        {"{\"programs\":[{\"pads\":[{\"i\":4,\"layers\":" + tenLayers + "}]}]}",
         [](Project const& p) { return p.programs[0].pads[4].layers.size(); }, 8},
        {"{\"programs\":[{\"pads\":[{\"i\":4,\"layers\":" + repeated("{}", 5) + "},{\"i\":4,\"layers\":" + repeated("{}", 5) + "}]}]}",
         [](Project const& p) { return p.programs[0].pads[4].layers.size(); }, 8},
        {"{\"samples\":[{\"slices\":" + repeated("7", 200) + ",\"sliceEnds\":" + repeated("9", 200) +
             ",\"sliceLoops\":" + repeated("{\"at\":1}", 200) + "}]}",
         [](Project const& p) {
             // The three slice lists run in parallel, one entry per slice, so they must be cut to
             // the same length. A mismatch yields 0, which cannot equal the wanted 128.
             Sample const& s = p.samples[0];
             return s.slices.size() == s.sliceEnds.size() && s.slices.size() == s.sliceLoops.size() ? s.slices.size() : 0;
         },
         128},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.count(readDocument(c.doc)), c.want) << c.doc.substr(0, 60);
}

// Programs have no limit in a project, so too many of them refuse the whole
// document rather than losing some: an empty "{}" program costs over 100 KB.
TEST(ProjectDocumentMends, TooManyProgramsRefuseTheDocument) {
    Project target;
    // A name that the document does not contain, so any write to the project before the refusal
    // would show.
    target.name = "Live";
    std::string error;
    // 1025 is the smallest count over the limit of 1024.
    EXPECT_FALSE(projectFromJsonText("{\"programs\":" + repeated("{}", 1025) + "}", target, &error));
    EXPECT_EQ(error, "damaged project data: more than 1024 programs");
    EXPECT_EQ(target.name, "Live") << "a refused document leaves the project alone";
}

// Bad numbers are repaired in one of two ways. Some go to the nearest end, such as "midiCh" 40 to
// 16, and others fall back to a default, such as a track "type" of 5 to 0. Changing one way into
// the other alters how existing documents load.
TEST(ProjectDocumentMends, NumbersThatIndexTablesAreBroughtIntoRange) {
    struct Case {
        std::string doc;
        std::function<long long(Project const&)> field;
        long long want;
    };
    // The helpers pad, track and note wrap a few keys in the smallest document that reaches such a
    // record; pad0, track0 and note0 fetch that record from the project.
    auto pad = [](std::string const& body) { return "{\"programs\":[{\"pads\":[{\"i\":0," + body + "}]}]}"; };
    // The written return type matters: without it the lambda would return a copy of the whole Pad.
    auto pad0 = [](Project const& p) -> Pad const& { return p.programs[0].pads[0]; };
    auto track = [](std::string const& body) { return "{\"sequences\":[{\"tracks\":[{" + body + "}]}]}"; };
    auto track0 = [](Project const& p) -> Track const& { return p.sequences[0].tracks[0]; };
    auto note = [](std::string const& body) { return "{\"sequences\":[{\"tracks\":[{\"events\":[{" + body + "}]}]}]}"; };
    auto note0 = [](Project const& p) -> NoteEvent const& { return p.sequences[0].tracks[0].events[0]; };
    // Several cases pack two fields into one number. For "cuts", 200 and -5 both become -1, giving
    // -1 + 10 * -1 = -11, and 3 and 127 stay, giving 3127. A channel with "outDest" 9 and "outSub"
    // 12 gives 2 * 100 + 8 = 208. The upper end of "outSub" depends on the destination: 7 for 1,
    // and 8 for 2. The inputs 65536, 65539 and 4294967299 would become 0, 3 and 3 if cut to 16
    // bits, so the expected -1 shows that the range is checked before the number is narrowed.
    Case const cases[] = {
        {pad("\"cuts\":[200,-5,3,127]"), [&](Project const& p) { return pad0(p).cuts[0] + 10 * pad0(p).cuts[1]; }, -11},
        {pad("\"cuts\":[200,-5,3,127]"), [&](Project const& p) { return pad0(p).cuts[2] * 1000 + pad0(p).cuts[3]; }, 3127},
        {pad("\"plays\":[128]"), [&](Project const& p) { return pad0(p).plays[0]; }, -1},
        {pad("\"trig\":9"), [&](Project const& p) { return pad0(p).trig; }, 0},
        {pad("\"lplay\":3"), [&](Project const& p) { return pad0(p).lplay; }, 0},
        {pad("\"outDest\":7,\"outSub\":3"), [&](Project const& p) { return pad0(p).outDest * 100 + pad0(p).outSub; }, 3},
        {pad("\"outDest\":1,\"outSub\":9"), [&](Project const& p) { return pad0(p).outSub; }, 7},
        {pad("\"outDest\":2,\"outSub\":20"), [&](Project const& p) { return pad0(p).outSub; }, 8},
        {"{\"channels\":[{\"i\":2,\"outDest\":9,\"outSub\":12}]}",
         [](Project const& p) { return p.channels[2].outDest * 100 + p.channels[2].outSub; }, 208},
        {"{\"channels\":[{\"i\":2,\"outDest\":1,\"outSub\":8}]}", [](Project const& p) { return p.channels[2].outSub; }, 7},
        {"{\"buses\":[{\"outSub\":12}]}", [](Project const& p) { return p.buses[0].outSub; }, 8},
        {track("\"type\":5"), [&](Project const& p) { return track0(p).type; }, 0},
        {track("\"type\":-1"), [&](Project const& p) { return track0(p).type; }, 0},
        {track("\"midiCh\":0"), [&](Project const& p) { return track0(p).midiCh; }, 1},
        {track("\"midiCh\":40"), [&](Project const& p) { return track0(p).midiCh; }, 16},
        {track("\"midiPort\":-7"), [&](Project const& p) { return track0(p).midiPort; }, -1},
        {track("\"midiPort\":9"), [&](Project const& p) { return track0(p).midiPort; }, 3},
        {note("\"n\":300"), [&](Project const& p) { return note0(p).n; }, 127},
        {note("\"v\":0"), [&](Project const& p) { return note0(p).v; }, 1},
        {note("\"v\":200"), [&](Project const& p) { return note0(p).v; }, 127},
        {note("\"v\":300"), [&](Project const& p) { return note0(p).v; }, 127},
        {note("\"v\":-300"), [&](Project const& p) { return note0(p).v; }, 1},
        {note("\"n\":-4"), [&](Project const& p) { return note0(p).n; }, 0},
        {note("\"sl\":1e30"), [&](Project const& p) { return note0(p).sl; }, -1},
        {pad("\"cuts\":[65536,4294967299]"), [&](Project const& p) { return pad0(p).cuts[0] + pad0(p).cuts[1]; }, -2},
        {pad("\"outDest\":2,\"outSub\":-1"), [&](Project const& p) { return pad0(p).outSub; }, 0},
        {"{\"channels\":[{\"i\":2,\"outSub\":-1}]}", [](Project const& p) { return p.channels[2].outSub; }, 0},
        {track("\"auto\":[{\"tg\":65539}]"), [&](Project const& p) { return track0(p).automation[0].tg; }, -1},
        {note("\"sl\":-5"), [&](Project const& p) { return note0(p).sl; }, -1},
        {note("\"sl\":65535"), [&](Project const& p) { return note0(p).sl; }, -1},
        {track("\"auto\":[{\"tg\":500},{\"tg\":-3},{\"tg\":12}]"),
         [&](Project const& p) { return track0(p).automation[0].tg + track0(p).automation[1].tg + track0(p).automation[2].tg; }, 10},
        {"{\"songs\":[{\"i\":0,\"loopFirst\":-4,\"loopLast\":-9}]}",
         [](Project const& p) { return p.songs[0].loopFirst * 10 + p.songs[0].loopLast; }, -1},
        {"{\"programs\":[{\"type\":9}]}", [](Project const& p) { return static_cast<int>(p.programs[0].type); }, 0},
        {"{\"programs\":[{\"type\":3}]}", [](Project const& p) { return static_cast<int>(p.programs[0].type); }, 3},
        {"{\"num\":0,\"den\":0}", [](Project const& p) { return p.timeSig.num * 100 + p.timeSig.den; }, 404},
        {"{\"den\":-3}", [](Project const& p) { return p.timeSig.den; }, 4},
        {"{\"den\":100}", [](Project const& p) { return p.timeSig.den; }, 64},
        {"{\"samples\":[{\"ch\":0,\"rate\":0}]}", [](Project const& p) { return p.samples[0].ch * 100000 + p.samples[0].rate; }, 144100},
    };
    // The document is part of the failure message, because the packed number alone does not tell
    // which field went wrong.
    for (Case const& c : cases)
        EXPECT_EQ(c.field(readDocument(c.doc)), c.want) << c.doc;
}

// A number too large for a float must not become infinity. It takes the field's default instead of
// the nearest end, since its size says nothing useful: "level" of -1e39 reads as 1.0, not as the
// low end.
TEST(ProjectDocumentMends, NumbersPastTheFloatRangeTakeTheDefault) {
    struct Case {
        std::string doc;
        std::function<double(Project const&)> field;
        double want;
    };
    // The largest float is about 3.4e38, so 3.5e38 and 1e39 are just past it, though a double
    // holds them easily. Where two fields are added, one is damaged and the other is good:
    // "mainComp" keeps its default attack 0.69 next to the release 0.5 that was read. The last
    // case returns 99 when tcShift leaves the range -11 to 11, so one number checks both keys.
    Case const cases[] = {
        {"{\"swing\":1e300}", [](Project const& p) { return p.swing; }, 0.0},
        {"{\"tcStrength\":-1e300}", [](Project const& p) { return p.tcStrength; }, 1.0},
        {"{\"mainComp\":[1e300,0.5]}", [](Project const& p) { return p.mainComp.attack + p.mainComp.release; }, 0.69f + 0.5f},
        {"{\"programs\":[{\"pads\":[{\"i\":0,\"level\":-1e39}]}]}", [](Project const& p) { return p.programs[0].pads[0].level; }, 1.0},
        {"{\"programs\":[{\"pads\":[{\"i\":0,\"amp\":[1e39,0,0,0.5,0.2]}]}]}",
         [](Project const& p) { return p.programs[0].pads[0].amp.attack + p.programs[0].pads[0].amp.sustain; }, 0.5},
        {"{\"sequences\":[{\"tracks\":[{\"events\":[{\"tu\":3.5e38}]}]}]}",
         [](Project const& p) { return p.sequences[0].tracks[0].events[0].tu; }, -1000.0},
        {"{\"qlinks\":[{\"t\":1,\"hi\":1e40}]}", [](Project const& p) { return p.qlinks[0].hi; }, 1.0},
        {"{\"tcShift\":1e300,\"flexTarget\":-1e300}", [](Project const& p) { return std::abs(p.tcShift) <= 11 ? p.flexTarget : 99; }, 0},
    };
    // Exact comparison works because the wanted sum is also added as floats, as in 0.69f + 0.5f,
    // before it becomes a double.
    for (Case const& c : cases)
        EXPECT_EQ(c.field(readDocument(c.doc)), c.want) << c.doc;
}

TEST(ProjectDocumentMends, NonFiniteValuesHandedInTakeTheDefault) {
    // Documents built in code (not parsed from text) can hold NaN and infinities.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    // The extra pair of braces around a record makes an array of one object; with one pair fewer
    // the library would build the object itself, and "samples" would no longer be a list.
    Json root = {{"bpm", nan},
                 {"samples", {{{"bpm", inf}, {"chopDb", nan}}}},
                 {"sequences", {{{"bpm", -inf}, {"tempo", {{{"bpm", nan}}}}}}},
                 {"mainLevel", inf},
                 {"padPerform", {{"rollRandom", nan}}}};
    Project p;
    projectFromJson(root, p);
    // The same key has different defaults by place: 120 for the project and for a tempo change,
    // but 0 for a sample and for a sequence.
    EXPECT_EQ(p.bpm, 120.0);
    EXPECT_EQ(p.samples[0].bpm, 0.0);
    EXPECT_EQ(p.samples[0].chopDb, -24.0f);
    EXPECT_EQ(p.sequences[0].bpm, 0.0);
    EXPECT_EQ(p.sequences[0].tempo[0].bpm, 120.0);
    EXPECT_EQ(p.mainLevel, 1.0f);
    EXPECT_EQ(p.padPerform.rollRandom, 0.0f);
}

// An event keeps its "x" object as text. The object counts as one level, so up to 63 arrays may be
// nested under "k"; one more and the whole record is dropped, not trimmed.
TEST(ProjectDocumentMends, DeeplyNestedKeptRecordsAreDropped) {
    // Returns the kept text by value, so it outlives the project that is local to the lambda.
    auto extraOf = [](std::string const& x) {
        Project const p = readDocument("{\"sequences\":[{\"tracks\":[{\"events\":[{\"x\":{\"k\":" + x + "}}]}]}]}");
        return p.sequences[0].tracks[0].events[0].x.str();
    };
    EXPECT_EQ(extraOf("[1]"), "{\"k\":[1]}");
    // 63 arrays and the object around them make 64 levels, the deepest record that is kept.
    EXPECT_EQ(extraOf(nested(64)), "{\"k\":" + nested(64) + "}");
    // An empty text means the record is gone, yet the document around it still loaded.
    EXPECT_EQ(extraOf(nested(65)), "");
    // Far past the limit the answer is the same, so the depth of the input must not turn into an
    // equally deep recursion.
    EXPECT_EQ(extraOf(nested(20000)), "");
}

// A long list is read in full, with no cap on the number of values, and a repeated number is
// folded into the entry it already has.
TEST(ProjectDocumentMends, LongValueListsReadWithRepeatsFolded) {
    std::string values = "[";
    for (int i = 0; i < 60000; ++i) {
        if (i > 0)
            values += ',';
        values += '[';
        // The numbers run from 0 to 29999 twice, so each one occurs exactly two times, 30000
        // entries apart.
        values += std::to_string(i % 30000);
        values += ',';
        values += std::to_string(i);
        values += ".5]";
    }
    values += ']';
    FxSlot const slot = fxSlotFromJson(Parsed("{\"id\":\"x\",\"values\":" + values + "}"));
    ASSERT_EQ(slot.values.size(), 30000u);
    // Number 7 is written first as 7.5 and again at i = 30007 as 30007.5. The later value wins,
    // but the entry keeps its first place in the list, index 7.
    EXPECT_EQ(slot.values[7], (std::pair<std::uint32_t, double>{7, 30007.5}));
}

}  // namespace
}  // namespace orvl::test
