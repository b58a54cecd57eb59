// The resample wizard's stem map on a fake host: which rows can be picked
// (tracks with notes, returns in use), the colours a stored stem list gives,
// taps, LEDs and cells, the stems and plan CONTINUE makes with their names,
// and the page against a PNG golden.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sample/orvl_test_screens_sample --gtest_filter='*ResampleStemMap*Golden*'

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/sample/ResampleStemMapScreen.h"

namespace orvl::test {
namespace {

// Drives the stem map screen through a small rig: a project is built in a fake host, the screen is
// pushed onto the host's stack, and taps and soft keys go in by row number. Results are read back
// from the screen's groups, LEDs and cells, from the stem list in the project, and from the
// request that CONTINUE hands to the placement step. Tests finish their project setup before
// open(), since rows and colours come from it. Track rows come first and the four return rows
// follow, so with three tracks the first return is row 3.
struct TrackSpec {
    std::string name;
    bool notes = true;
};

constexpr PadColor kOff{0, 0, 0};
constexpr PadColor kGrey{48, 48, 48};

// The screen's callback captures this rig's address, so a rig must not be copied or moved once
// open() has run.
struct StemRig {
    // One sequence "Beat" of these tracks; the map is for it (song -1).
    explicit StemRig(std::vector<TrackSpec> const& tracks) {
        Sequence& s = host.projectValue.addSequence("Beat");
        for (TrackSpec const& t : tracks) {
            Track& track = s.tracks.emplace_back();
            track.name = t.name;
            if (t.notes)
                track.events.push_back(NoteEvent{});
        }
        host.sequenceId = s.id;
        // Requests of these three kinds land in opened and push no screen, so the map is still on
        // top of the stack after CONTINUE.
        recordOpens(host.registry, opened, kOpenResamplePlace, kOpenResampleStems, kOpenResampleFolder);
    }
    ResampleStemMapScreenA& open(std::size_t trackRows, int song = -1) {
        host.pushScreen(std::make_unique<ResampleStemMapScreenA>(host, song, song >= 0 ? "Verse" : "", trackRows,
                                                                 [this](int s, std::string const& n) {
                                                                     // Logs the song index, so a test can tell whether
                                                                     // and for which song a plan was asked for. The plan
                                                                     // returned carries just a name; its stems are filled
                                                                     // in by the screen.
                                                                     asked.push_back(s);
                                                                     ResamplePlan plan;
                                                                     plan.name = n.empty() ? "Beat" : n;
                                                                     return plan;
                                                                 }));
        return map();
    }
    ResampleStemMapScreenA& map() { return static_cast<ResampleStemMapScreenA&>(*host.stack.back()); }
    Sequence& seq() { return *host.projectValue.findSequence(host.sequenceId); }
    // Row 20 is pad 4 of bank 1. The bank has to be set first because pad() is given none, and it
    // stays changed afterwards.
    void tap(int row) {
        host.bank = row / 16;
        map().pad(row % 16);
    }
    PadColor led(int row) {
        std::array<PadColor, 16> leds{};
        EXPECT_TRUE(map().padLeds(leds, row / 16));
        return leds[static_cast<std::size_t>(row % 16)];
    }
    GridCell cell(int row) { return map().cells(row / 16)[static_cast<std::size_t>(row % 16)]; }
    // CONTINUE; the placement step's request, or null.
    ResamplePlaceAsk const* proceed() {
        // The count tells a new request from one left by an earlier call. The returned pointer
        // looks into the last entry of opened, so it holds until another request is recorded; it
        // is also null if that entry has a different type.
        std::size_t const before = opened.size();
        map().softKey(2, false);
        if (opened.size() == before)
            return nullptr;
        return std::any_cast<ResamplePlaceAsk>(&opened.back());
    }

    FakeScreenHost host;
    std::vector<std::any> opened;
    std::vector<int> asked;
};

std::vector<std::string> names(std::vector<Stem> const& stems) {
    std::vector<std::string> out;
    for (Stem const& s : stems)
        out.push_back(s.name);
    return out;
}

TEST(ResampleStemMapScreen, OnlyRowsWithNotesCanBeTappedAndLight) {
    // The returns take rows 3 to 6 and row 7 is blank. The second track has neither notes nor a
    // name, so it shows its number and ignores taps.
    StemRig rig({{"Kick"}, {"", false}, {"Snare"}});
    rig.open(3);
    EXPECT_EQ(rig.map().id(), ScreenId::resample);
    EXPECT_TRUE(rig.map().ownsPads());
    struct Case {
        int row;
        bool pickable;
        std::string label, text;
    } const cases[] = {
        {0, true, "1", "Kick"},      {1, false, "2", "Track 02"}, {2, true, "3", "Snare"},
        {3, false, "R1", "Return 1"}, {6, false, "R4", "Return 4"}, {7, false, "", ""},
    };
    for (Case const& c : cases) {
        // The first tap takes a row from -1 to colour 0, so three taps reach 2.
        for (int i = 0; i < 3; ++i)
            rig.tap(c.row);
        EXPECT_EQ(rig.map().groups().group[static_cast<std::size_t>(c.row)], c.pickable ? 2 : -1) << c.row;
        EXPECT_EQ(rig.led(c.row), c.pickable ? PadGroups::colour(2) : kOff) << c.row;
        GridCell const cell = rig.cell(c.row);
        EXPECT_EQ(cell.label, c.label) << c.row;
        EXPECT_EQ(cell.text, c.text) << c.row;
        EXPECT_EQ(cell.filled, c.pickable) << c.row;
        EXPECT_EQ(cell.lit, c.pickable) << c.row;
        if (c.pickable) {
            EXPECT_EQ(cell.colour, juce::Colour(255, 230, 0)) << c.row;
        }
    }
    // Five more taps reach the last colour, the next clears the row.
    for (int i = 0; i < 5; ++i)
        rig.tap(0);
    EXPECT_EQ(rig.led(0), PadGroups::colour(7));
    rig.tap(0);
    EXPECT_EQ(rig.map().groups().group[0], -1);
    // A row without a colour can still be picked, so it falls back to grey and not to off.
    EXPECT_EQ(rig.led(0), kGrey);
    EXPECT_EQ(rig.cell(0).colour, juce::Colour(96, 96, 96));
    EXPECT_TRUE(rig.cell(0).lit);
}

TEST(ResampleStemMapScreen, ASongsRowsTakeNotesAndNamesFromAnyOfItsSequences) {
    StemRig rig({{"", false}, {"", false}});
    Project& p = rig.host.projectValue;
    Sequence& other = p.addSequence("Other");
    // Notes and names sit on different rows here: row 0 gets only notes from this sequence, row 1
    // only a name, and row 2, which "Beat" lacks, gets both.
    other.tracks.resize(3);
    other.tracks[0].events.push_back(NoteEvent{});
    other.tracks[1].name = "Bass";
    other.tracks[2].name = "Pad";
    other.tracks[2].events.push_back(NoteEvent{});
    Sequence& unplayed = p.addSequence("Unplayed");  // after the song's end: not looked at
    unplayed.tracks.resize(2);
    unplayed.tracks[1].events.push_back(NoteEvent{});
    // A scan that ran past the end step would find the note on Unplayed's second track and make
    // row 1 usable.
    p.songs[1].steps = {{rig.host.sequenceId, 1}, {other.id, 2}, {rig.host.sequenceId, 1}, {0, SongStep::kEnd},
                        {unplayed.id, 1}};
    rig.open(3, 1);
    EXPECT_EQ(rig.cell(0).text, "Track 01");
    EXPECT_EQ(rig.cell(1).text, "Bass");
    EXPECT_EQ(rig.cell(2).text, "Pad");
    EXPECT_TRUE(rig.map().groups().usable[0]);
    EXPECT_FALSE(rig.map().groups().usable[1]);
    EXPECT_TRUE(rig.map().groups().usable[2]);
    ResamplePlaceAsk const* ask = rig.proceed();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(rig.asked, (std::vector<int>{1}));
    EXPECT_EQ(ask->plan.name, "Verse");
    // Bass has a name but no notes, so it gets no stem.
    EXPECT_EQ(ask->plan.stemNames, (std::vector<std::string>{"", "Track 01", "Pad"}));
}

TEST(ResampleStemMapScreen, AReturnIsOfferedWhileSomethingSendsToItAndItIsNotMuted) {
    enum class From { nothing, pad, keygroup, program, channel };
    struct Case {
        From from;
        int bus;
        bool mute;
        bool used;
        std::size_t channel = 5;
    } const cases[] = {
        {From::nothing, 0, false, false}, {From::pad, 1, false, true},     {From::keygroup, 2, false, true},
        {From::program, 3, false, true},  {From::channel, 0, false, true}, {From::channel, 2, false, true, 127},
        {From::pad, 1, true, false},
    };
    for (Case const& c : cases) {
        StemRig rig({{"Kick"}});
        Project& p = rig.host.projectValue;
        auto const bus = static_cast<std::size_t>(c.bus);
        Program& drum = p.addProgram("Kit", ProgramType::Drum);
        Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
        // The send goes on the second keygroup, so a scan that stopped at the first would miss it.
        // The test assigns neither program to the track, yet their sends count.
        keys.keygroups.resize(2);
        switch (c.from) {
            case From::nothing: break;
            case From::pad: drum.pads[100].sends[bus] = 0.25f; break;
            case From::keygroup: keys.keygroups[1].sends[bus] = 0.5f; break;
            case From::program: keys.sends[bus] = 1.0f; break;
            case From::channel: p.channels[c.channel].sends[bus] = 0.01f; break;
        }
        // The mute wins over the send: the last case feeds the same return from the same pad as
        // the second case and differs only here.
        p.returns[bus].mute = c.mute;
        rig.open(1);
        for (int k = 0; k < 4; ++k) {
            bool const want = c.used && static_cast<std::size_t>(k) == bus;
            EXPECT_EQ(rig.map().returnUsed(k), want) << static_cast<int>(c.from) << " " << k;
            EXPECT_EQ(rig.map().groups().usable[static_cast<std::size_t>(1 + k)], want) << k;
        }
    }
}

TEST(ResampleStemMapScreen, TheStoredStemListGivesTheColoursAndCONTINUERebuildsIt) {
    std::vector<TrackSpec> tracks;
    for (int i = 0; i < 20; ++i)
        tracks.push_back({"T" + std::to_string(i)});
    tracks[19].notes = false;
    StemRig rig(tracks);
    Project& p = rig.host.projectValue;
    p.channels[0].sends[0] = 0.5f;  // return 1 in use, return 2 not
    p.returns[1].name = "Verb";
    // Colours go in list order to stems with at least two members, tracks and returns counted
    // together. The ninth such stem wraps to colour 0 and so shares it with A; its track 40 has no
    // row and is ignored.
    p.stems = {
        {"A", {0, 1}, {}},  // colour 0
        {"one", {2}, {}},   // one member: no colour
        {"B", {3}, {0}},    // colour 1, with return 1
        {"C", {4, 19}, {}}, {"D", {5, 6}, {}}, {"E", {7, 8}, {}},   {"F", {9, 10}, {}},
        {"G", {11, 12}, {1}},  // colour 6; return 2 is not in use
        {"H", {13, 14}, {}}, {"I", {15, 16, 40}, {}},  // the ninth: colour 0 again
        {"lone return", {}, {3}},
    };
    rig.open(20);
    // Rows 20 to 23 are the returns. Row 19 is listed in C but has no notes, so it stays at -1 and
    // leaves row 4 alone with colour 2.
    struct Case {
        int row;
        int mark;
    } const cases[] = {
        {0, 0}, {1, 0}, {2, -1}, {3, 1}, {20, 1}, {4, 2}, {19, -1}, {11, 6}, {21, 6}, {13, 7}, {15, 0}, {16, 0},
        {17, -1}, {23, -1},
    };
    for (Case const& c : cases)
        EXPECT_EQ(rig.map().groups().group[static_cast<std::size_t>(c.row)], c.mark) << c.row;
    EXPECT_FALSE(rig.map().groups().usable[21]);
    EXPECT_EQ(rig.led(21), kOff) << "a return out of use keeps its mark but stays dark";
    EXPECT_EQ(rig.led(20), PadGroups::colour(1));

    ResamplePlaceAsk const* ask = rig.proceed();
    ASSERT_NE(ask, nullptr);
    std::vector<Stem> const& stems = p.stems;
    EXPECT_EQ(names(stems),
              (std::vector<std::string>{"T0 + T1 + T15 + T16", "T2", "T3 + Return 1", "T4", "T5 + T6", "T7 + T8",
                                        "T9 + T10", "T11 + T12", "T13 + T14", "T17", "T18"}));
    EXPECT_EQ(stems[0].tracks, (std::vector<std::int32_t>{0, 1, 15, 16}));
    EXPECT_EQ(stems[2].tracks, (std::vector<std::int32_t>{3}));
    EXPECT_EQ(stems[2].returns, (std::vector<std::int32_t>{0}));
    EXPECT_TRUE(stems[7].returns.empty()) << "the return out of use is left out";
    EXPECT_EQ(rig.host.edits, 1);

    ResamplePlan const& plan = ask->plan;
    EXPECT_EQ(ask->choice, 0);
    // Entry 0 of the plan is unnamed, owns no rows and is not flagged as a stem, so stem i sits at
    // i + 1 in these parallel lists.
    ASSERT_EQ(plan.stemNames.size(), stems.size() + 1);
    EXPECT_EQ(plan.stemNames[0], "");
    EXPECT_EQ(plan.isStem[0], 0);
    EXPECT_TRUE(plan.stemTracks[0].empty());
    for (std::size_t i = 0; i < stems.size(); ++i) {
        EXPECT_EQ(plan.stemNames[i + 1], stems[i].name);
        EXPECT_EQ(plan.stemTracks[i + 1], stems[i].tracks);
        EXPECT_EQ(plan.stemReturns[i + 1], stems[i].returns);
        EXPECT_EQ(plan.isStem[i + 1], 1);
    }
    EXPECT_EQ(rig.host.stack.size(), 1u) << "the map stays under the next step";

    // The next visit starts from what CONTINUE stored.
    rig.host.popScreen();
    rig.open(20);
    // The merged stem was stored as one, so row 15 has colour 0 without any wrapping. T2 is a
    // single row and uses up no colour, which leaves colour 1 for T3 with its return.
    EXPECT_EQ(rig.map().groups().group[15], 0);
    EXPECT_EQ(rig.map().groups().group[2], -1);
    EXPECT_EQ(rig.map().groups().group[20], 1);
}

TEST(ResampleStemMapScreen, StemNamesAreMadeUniqueWithoutRegardToCase) {
    // Names are settled from front to back against those already settled and the reserved
    // "Mixdown", without looking ahead. In the fourth case KICK becomes "KICK 2" although "Kick 2"
    // follows; that one then clashes and becomes "Kick 2 2", and the last Kick finds 2 taken and
    // gets 3.
    struct Case {
        std::vector<std::string> in, out;
    } const cases[] = {
        {{"Kick", "Kick"}, {"Kick", "Kick 2"}},
        {{"Mixdown"}, {"Mixdown 2"}},
        {{"MIXDOWN", "mixdown 2"}, {"MIXDOWN 2", "mixdown 2 2"}},
        {{"kick", "KICK", "Kick 2", "Kick"}, {"kick", "KICK 2", "Kick 2 2", "Kick 3"}},
        {{"Ä", "ä"}, {"Ä", "ä"}},  // only ASCII letters fold
    };
    for (Case const& c : cases) {
        std::vector<Stem> stems;
        for (std::string const& n : c.in)
            stems.push_back({n, {}, {}});
        makeStemNamesUnique(stems);
        EXPECT_EQ(names(stems), c.out) << c.in.front();
    }
}

TEST(ResampleStemMapScreen, ContinueNamesGroupsAndSingleRows) {
    // A colour used by one row gives the same result as no colour, as the second and third cases
    // show. In the last case rows 0 and 2 share colour 2, and their stem takes the place of its
    // first row, ahead of row 1.
    struct Case {
        std::vector<std::string> tracks;
        std::vector<int> taps;  // taps per row
        std::vector<std::string> stems;
        std::vector<std::vector<std::int32_t>> members;
    } const cases[] = {
        {{"Kick", "Snare", "Hats"}, {1, 1, 0}, {"Kick + Snare", "Hats"}, {{0, 1}, {2}}},
        {{"Kick", "Kick", "Hats"}, {1, 2, 0}, {"Kick", "Kick 2", "Hats"}, {{0}, {1}, {2}}},
        {{"Kick", "Kick", "Hats"}, {0, 0, 0}, {"Kick", "Kick 2", "Hats"}, {{0}, {1}, {2}}},
        {{"Hats", "mixDown", "Kick"}, {3, 0, 3}, {"Hats + Kick", "mixDown 2"}, {{0, 2}, {1}}},
    };
    for (Case const& c : cases) {
        std::vector<TrackSpec> tracks;
        for (std::string const& t : c.tracks)
            tracks.push_back({t});
        StemRig rig(tracks);
        rig.open(tracks.size());
        for (std::size_t row = 0; row < c.taps.size(); ++row)
            for (int i = 0; i < c.taps[row]; ++i)
                rig.tap(static_cast<int>(row));
        ASSERT_NE(rig.proceed(), nullptr) << c.stems.front();
        std::vector<Stem> const& stems = rig.host.projectValue.stems;
        EXPECT_EQ(names(stems), c.stems);
        ASSERT_EQ(stems.size(), c.members.size());
        for (std::size_t i = 0; i < stems.size(); ++i) {
            EXPECT_EQ(stems[i].tracks, c.members[i]) << c.stems[i];
            EXPECT_TRUE(stems[i].returns.empty());
        }
    }
}

TEST(ResampleStemMapScreen, NothingToRenderStaysAndBackStoresNothing) {
    {
        // The refusal comes before anything is written, so the old stem list survives, no edit is
        // counted and no plan is asked for.
        StemRig rig({{"Kick", false}, {"Snare", false}});
        rig.host.projectValue.stems = {{"Old", {0, 1}, {}}};
        rig.open(2);
        EXPECT_EQ(rig.proceed(), nullptr);
        EXPECT_EQ(rig.host.log, (std::vector<std::string>{"message STEMS / No track has notes."}));
        EXPECT_EQ(rig.host.projectValue.stems.size(), 1u);
        EXPECT_EQ(rig.host.edits, 0);
        EXPECT_TRUE(rig.asked.empty());
        rig.map().softKey(1, false);  // the middle key does nothing
        EXPECT_EQ(rig.host.stack.size(), 1u);
    }
    {
        StemRig rig({{"Kick"}});
        rig.host.projectValue.channels[3].sends[1] = 0.5f;
        rig.open(0, 4);  // a song that plays no sequence: its return rows come first
        EXPECT_TRUE(rig.map().groups().usable[1]);
        EXPECT_EQ(rig.cell(1).label, "R2");
        // A usable return is not enough to go on when there are no track rows, and this refusal
        // shows no message.
        EXPECT_EQ(rig.proceed(), nullptr);
        EXPECT_TRUE(rig.host.log.empty());
        EXPECT_TRUE(rig.host.projectValue.stems.empty());
    }
    {
        StemRig rig({{"Kick"}});
        rig.open(1);
        rig.tap(0);
        // The tapped colour lives in the screen until CONTINUE writes it, so leaving by this key
        // drops it.
        rig.map().softKey(0, true);
        EXPECT_TRUE(rig.host.stack.empty());
        EXPECT_TRUE(rig.host.projectValue.stems.empty());
        EXPECT_TRUE(rig.opened.empty());
    }
}

TEST(ResampleStemMapScreen, With124TracksOrMoreTheReturnsFillTheLastPadsOfTheLastBank) {
    // Eight banks of 16 pads give 128 rows. Four are kept for the returns, so 124 tracks just fit
    // and a request for 128 rows is cut to 124.
    struct Case {
        std::size_t tracks;
        std::size_t rows;
    } const cases[] = {{124, 124}, {128, 128}};
    for (Case const& c : cases) {
        StemRig rig(std::vector<TrackSpec>(c.tracks, TrackSpec{}));
        rig.host.projectValue.channels[0].sends = {0.1f, 0.1f, 0.1f, 0.1f};
        rig.open(c.rows);
        EXPECT_EQ(rig.map().trackRows(), 124u);
        // Bank 7 covers rows 112 to 127, so cell 11 is row 123, the last track, and cells 12 to 15
        // are the returns.
        std::array<GridCell, 16> const cells = rig.map().cells(7);
        EXPECT_EQ(cells[11].label, "124");
        EXPECT_EQ(cells[11].text, "Track 124");
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(cells[static_cast<std::size_t>(12 + k)].label, "R" + std::to_string(k + 1));
            EXPECT_TRUE(cells[static_cast<std::size_t>(12 + k)].lit);
        }
        rig.tap(127);
        EXPECT_EQ(rig.led(127), PadGroups::colour(0));
        ASSERT_NE(rig.proceed(), nullptr);
        std::vector<Stem> const& stems = rig.host.projectValue.stems;
        // 124 tracks and 4 returns each become a stem of their own; the colour on row 127 joins
        // nothing because no other row has it.
        ASSERT_EQ(stems.size(), 128u);
        EXPECT_EQ(stems[123].tracks, (std::vector<std::int32_t>{123}));
        EXPECT_EQ(stems[127].name, "Return 4");
        EXPECT_EQ(stems[127].returns, (std::vector<std::int32_t>{3}));
    }
}

juce::Image draw(IScreen& screen) {
    juce::Image image(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(image);
    screen.draw(g, 320, 240, false, false);
    return image;
}

TEST(ResampleStemMapScreen, PageMatchesItsGolden) {
    // Covers the different looks of a row in one picture: a shared colour, no notes, a long name,
    // no name, and a named return. That return is row 5, and its four taps give it colour 3.
    StemRig rig({{"Kick"}, {"Snare"}, {"Hats", false}, {"A long track name that wraps"}, {""}});
    rig.host.projectValue.channels[0].sends[0] = 0.5f;
    rig.host.projectValue.returns[0].name = "Plate";
    rig.open(5);
    rig.tap(0);
    rig.tap(1);
    for (int i = 0; i < 4; ++i)
        rig.tap(5);
    // tap() moves the host's bank, so it is fixed here and the picture does not hang on which row
    // was tapped last.
    rig.host.bank = 0;
    EXPECT_TRUE(matchesGolden(draw(rig.map()), "resample-stem-map"));
}

}  // namespace
}  // namespace orvl::test
