/*
 * Feeds lists of ticks and notes to ppDetectChords and compares the resulting chords by notes,
 * name and role. The tests cover grouping with and without a grid, and the limit of 32 chords.
 */
#include "pads/ChordDetect.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvl {
namespace {

std::vector<std::vector<int>> notesOf(std::vector<PPProgChord> const& chords) {
    std::vector<std::vector<int>> out;
    for (PPProgChord const& c : chords)
        out.push_back(c.notes);
    return out;
}

struct GroupCase {
    char const* what;
    std::vector<PPNoteAt> notes;
    unsigned grid;
    std::vector<std::vector<int>> chords;
};

TEST(ChordDetect, GroupsNotesIntoChords) {
    // With grid 0 a chord reaches 480 ticks from its first note: tick 479 joins the one begun at
    // 0, tick 480 starts the next. With a grid, notes belong together when they round to the same
    // step: at 240, tick 120 rounds up to step 1, where 240 lies too.
    std::vector<GroupCase> const cases{
        {"within an eighth", {{0, 60}, {100, 64}, {479, 67}, {480, 62}}, 0, {{60, 64, 67}, {62}}},
        {"an eighth from the start, not the last note", {{0, 60}, {300, 64}, {600, 67}}, 0, {{60, 64}, {67}}},
        {"grid 240 rounds 100 down, 130 up", {{0, 60}, {100, 64}, {130, 67}}, 240, {{60, 64}, {67}}},
        {"grid rounds halves up", {{120, 60}, {240, 64}}, 240, {{60, 64}}},
        {"grid needs the same step", {{0, 60}, {239, 64}}, 480, {{60, 64}}},
        {"a repeated note kept once, in played order", {{0, 67}, {10, 60}, {20, 67}, {30, 64}}, 0, {{67, 60, 64}}},
        {"sorted by tick, ties in input order", {{500, 50}, {0, 64}, {0, 60}}, 0, {{64, 60}, {50}}},
        {"notes outside 0..127 skipped", {{0, -1}, {0, 128}, {600, 60}}, 0, {{60}}},
        {"nothing", {}, 0, {}},
    };
    for (GroupCase const& c : cases)
        EXPECT_EQ(notesOf(ppDetectChords(c.notes, c.grid)), c.chords) << c.what;
}

TEST(ChordDetect, NamesAndRoles) {
    auto const chords = ppDetectChords({{0, 48}, {0, 52}, {0, 55}, {960, 57}, {960, 60}, {960, 64}}, 0);
    ASSERT_EQ(chords.size(), 2u);
    EXPECT_EQ(chords[0].name, "C");
    EXPECT_EQ(chords[0].role, 0);
    EXPECT_EQ(chords[1].name, "Amin");
    EXPECT_EQ(chords[1].role, 1);
}

TEST(ChordDetect, StopsAtThirtyTwoChords) {
    std::vector<PPNoteAt> notes;
    // At 960 ticks apart no two notes share a chord, so 40 notes would make 40 chords. The 32nd
    // comes from i = 31, which is note 71.
    for (int i = 0; i < 40; ++i)
        notes.push_back({static_cast<std::uint32_t>(i * 960), 40 + i});
    auto const chords = ppDetectChords(notes, 0);
    ASSERT_EQ(chords.size(), 32u);
    EXPECT_EQ(chords.back().notes, std::vector<int>{71});
    // A note joining the last chord still counts; a new chord after it does not.
    notes.insert(notes.begin() + 32, PPNoteAt{31 * 960 + 10, 30});
    // Tick 29770 is ten past the start of the 32nd chord, so note 30 joins it, while note 72 at
    // 30720 would need a 33rd and is dropped.
    EXPECT_EQ(ppDetectChords(notes, 0).back().notes, (std::vector<int>{71, 30}));
}

}  // namespace
}  // namespace orvl
