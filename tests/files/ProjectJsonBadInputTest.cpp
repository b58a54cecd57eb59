// Text that is damaged, deep, huge or out of range: each gives a clear error
// or a repaired value, never a crash, and a failed read changes nothing.

#include <random>
#include <string>

#include <gtest/gtest.h>

#include "DeepCompare.h"
#include "Fixtures.h"
#include "ProjectJsonTestUtil.h"
#include "files/ProjectJson.h"

namespace orvl::test {
namespace {

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// A value nested `depth` arrays deep.
std::string nestedArrays(std::size_t depth) { return repeat('[', depth) + repeat(']', depth); }

TEST(ProjectDocumentBadInput, EveryTruncationFailsAsAParseErrorAndKeepsTheTarget) {
    std::mt19937 rng(11);
    Project const before = randomProject(rng, {2, 2, 2, 3, 4});
    std::string const text = projectToJsonText(before);
    Project target = before;
    // Every cut of a document that touches each section, at a stride that stays quick.
    std::size_t const stride = std::max<std::size_t>(1, text.size() / 1500);
    for (std::size_t n = 0; n < text.size(); n += stride) {
        std::string error;
        ASSERT_FALSE(projectFromJsonText(text.substr(0, n), target, &error)) << n;
        ASSERT_TRUE(startsWith(error, "json: ")) << n << ": " << error;
    }
    EXPECT_TRUE(test::sameProject(target, before));
}

TEST(ProjectDocumentBadInput, DeepNestingReadsWithoutRecursion) {
    std::string const deep = nestedArrays(100000);
    struct Case {
        std::string doc;
        bool reads;
    };
    Case const cases[] = {
        // A kept record too deep to keep is dropped; the note stays.
        {"{\"sequences\":[{\"tracks\":[{\"events\":[{\"n\":3,\"x\":{\"k\":" + deep + "}}]}]}]}", true},
        // Unknown keys are skipped whatever they hold.
        {"{\"later\":" + deep + ",\"name\":\"Deep\"}", true},
        // A list of lists where a list of records belongs is damaged data.
        {"{\"songs\":" + deep + "}", false},
        {"{\"sequences\":[{\"tracks\":" + deep + "}]}", false},
        // Never closed: a parse error.
        {"{\"later\":" + repeat('[', 100000), false},
    };
    for (Case const& c : cases) {
        Project p;
        std::string error;
        EXPECT_EQ(projectFromJsonText(c.doc, p, &error), c.reads) << c.doc.substr(0, 40) << ": " << error;
        if (c.reads)
            EXPECT_TRUE(error.empty()) << error;
        else
            EXPECT_TRUE(startsWith(error, "json: ") || startsWith(error, "damaged project data: ")) << error;
    }
    Project const p = readDocument(cases[0].doc);
    ASSERT_EQ(p.sequences.at(0).tracks.at(0).events.size(), 1u);
    EXPECT_EQ(p.sequences[0].tracks[0].events[0].n, 3);
    EXPECT_TRUE(p.sequences[0].tracks[0].events[0].x.empty());
    EXPECT_EQ(readDocument(cases[1].doc).name, "Deep");
}

TEST(ProjectDocumentBadInput, HundredMegabyteStrings) {
    std::string const big = repeat('a', 100'000'000);
    // Skipped under an unknown key and kept where a string belongs; refused where a number belongs.
    Project const p = readDocument("{\"later\":\"" + big + "\",\"name\":\"" + big + "\"}");
    EXPECT_EQ(p.name.size(), big.size());
    EXPECT_TRUE(startsWith(readError("{\"bpm\":\"" + big + "\"}"), "damaged project data: "));
}

TEST(ProjectDocumentBadInput, NumbersOutOfRange) {
    struct Case {
        char const* doc;
        char const* error;  // prefix of the error, or null when the document reads
    };
    Case const cases[] = {
        {"{\"bpm\":1e999}", "json: "},
        {"{\"swing\":-1e400}", "json: "},
        {"{\"bpm\":1e-400}", nullptr},
        {"{\"tcShift\":-99999999999999999999999}", nullptr},
        {"{\"samples\":[{\"id\":18446744073709551616}]}", "damaged project data: \"id\": 1.8446744073709552e+19 is out of range"},
        {"{\"sequences\":[{\"id\":-1}]}", "damaged project data: \"id\": -1 is out of range"},
        {"{\"samples\":[{\"id\":4294967295}]}", "damaged project data: an id out of range"},
        // A number its member cannot hold, with no rule of the member's own: never a wrapped value.
        {"{\"samples\":[{\"frames\":-5}]}", "damaged project data: \"frames\": -5 is out of range"},
        {"{\"samples\":[{\"start\":-1}]}", "damaged project data: \"start\": -1 is out of range"},
        {"{\"samples\":[{\"end\":-1e300}]}", "damaged project data: \"end\": -1.0000000000000001e+300 is out of range"},
        {"{\"samples\":[{\"loopAt\":1e30}]}", "damaged project data: \"loopAt\": 1e+30 is out of range"},
        {"{\"sequences\":[{\"tracks\":[{\"events\":[{\"t\":-1}]}]}]}", "damaged project data: \"t\": -1 is out of range"},
        {"{\"sequences\":[{\"num\":-2}]}", "damaged project data: \"num\": -2 is out of range"},
        {"{\"num\":260}", "damaged project data: \"num\": 260 is out of range"},
        {"{\"songs\":[{\"i\":0,\"steps\":[{\"seq\":1,\"rep\":65538}]}]}", "damaged project data: \"rep\": 65538 is out of range"},
        {"{\"programs\":[{\"pads\":[{\"i\":0,\"layers\":[{\"slicePts\":[-9]}]}]}]}", "damaged project data: -9 is out of range"},
        // Members with a clamp or a repair of their own take it, however far out the number is.
        {"{\"sequences\":[{\"bars\":-1e300,\"den\":1e300}]}", nullptr},
        {"{\"songs\":[{\"i\":-1e300}]}", nullptr},
    };
    for (Case const& c : cases) {
        Project p;
        p.name = "Live";
        std::string error;
        bool const ok = projectFromJsonText(c.doc, p, &error);
        if (!c.error) {
            EXPECT_TRUE(ok) << c.doc << ": " << error;
        } else {
            EXPECT_FALSE(ok) << c.doc;
            EXPECT_TRUE(startsWith(error, c.error)) << c.doc << " gave " << error;
            EXPECT_EQ(p.name, "Live") << c.doc << ": a failed read leaves the target alone";
        }
    }
    Project const far = readDocument("{\"sequences\":[{\"bars\":-1e300,\"den\":1e300}]}");
    ASSERT_EQ(far.sequences.size(), 1u);
    EXPECT_EQ(far.sequences[0].bars, 1);
    EXPECT_EQ(far.sequences[0].den, 64);
    EXPECT_EQ(readDocument("{\"bpm\":1e-400}").bpm, 0.0);
    // Past the integers: taken to the nearest end of the field's range.
    EXPECT_EQ(readDocument("{\"tcShift\":-99999999999999999999999}").tcShift, -11);
}

}  // namespace
}  // namespace orvl::test
