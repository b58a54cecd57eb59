/*
 * Checks the comparison of projects and the compact text built for it. Copies of one project are
 * changed in a single respect and compared, which shows the differences that count and those that
 * do not. The compare text is then held against the normal document text of the same project,
 * since it shortens the events and treats odd numbers differently.
 */
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "ProjectJsonTestUtil.h"
#include "files/ProjectCompare.h"

namespace orvl::test {
namespace {

Project withNotes() {
    Project p;
    Sequence& s = p.addSequence("S");
    s.tracks.emplace_back();
    s.tracks[0].events.resize(3);
    s.tracks[0].events[1].t = 480;
    AutoEvent e;
    e.p = 0xF100;
    e.v = 0.5f;
    s.seqAuto.push_back(e);
    return p;
}

TEST(ProjectCompare, SameInEveryStoredRespect) {
    std::mt19937 rng(3);
    Project const p = randomProject(rng);
    Project copy = p;
    // The qualifier picks the comparison from orvl rather than one of the same name in orvl::test.
    EXPECT_TRUE(orvl::sameProject(p, copy));
    // Track ids, list positions and the kept source text are not stored.
    copy.sequences[0].loadIndex = 7;
    copy.xpjSource = SharedText("source");
    for (Sequence& s : copy.sequences)
        for (Track& t : s.tracks)
            t.id += 100;
    EXPECT_TRUE(orvl::sameProject(p, copy));
}

TEST(ProjectCompare, DifferencesAreFound) {
    Project const p = withNotes();
    Project velocity = p;
    velocity.sequences[0].tracks[0].events[2].v = 99;
    EXPECT_FALSE(orvl::sameProject(p, velocity));
    Project name = p;
    name.name = "Other";
    EXPECT_FALSE(orvl::sameProject(p, name));
    Project more = p;
    more.addSequence("T");
    EXPECT_FALSE(orvl::sameProject(p, more));
    Project extra = p;
    // An empty kept text equals none at all, so this change alone is no difference.
    extra.sequences[0].tracks[0].events[0].x = SharedText("");
    EXPECT_TRUE(orvl::sameProject(p, extra));
    // One more automation entry counts, even one with default contents.
    extra.sequences[0].tracks[0].automation.emplace_back();
    EXPECT_FALSE(orvl::sameProject(p, extra));
}

TEST(ProjectCompare, CompareTextCountsTrackEvents) {
    Project p = withNotes();
    // NaN has no form in JSON: the compare text shows it as null, while the stored document gets
    // 0.0.
    p.swing = std::numeric_limits<float>::quiet_NaN();
    std::string const text = projectToCompareText(p);
    EXPECT_EQ(text.find("\"writer\""), std::string::npos);
    EXPECT_NE(text.find("\"auto\":0,"), std::string::npos);
    // Track events appear as a number, here 3, and not one by one. The sequence automation is
    // still written out in full, with 0xF100 as 61696.
    EXPECT_NE(text.find("\"events\":3,"), std::string::npos);
    EXPECT_NE(text.find("\"seqAuto\":[{\"inv\":false,\"p\":61696,\"t\":0,\"v\":0.5}]"), std::string::npos);
    EXPECT_NE(text.find("\"swing\":null"), std::string::npos);
    // The flag is gone once the text is built.
    std::string const stored = projectToJsonText(p);
    EXPECT_NE(stored.find("\"events\":[{"), std::string::npos);
    EXPECT_NE(stored.find("\"swing\":0.0"), std::string::npos);
}

}  // namespace
}  // namespace orvl::test
