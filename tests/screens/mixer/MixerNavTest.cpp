/*
 * Checks the mixer's navigation model without drawing: which strips a page lists, how the
 * selection, scroll position and focused row stay valid, and how routes, effect knobs, bypass and
 * names work on the project's data. Pages 0 to 4 are pads, programs, tracks, returns with buses,
 * and outputs. Each test builds a project with a nav pointing into it, sets the sequence or
 * program that its page depends on, then selects a strip by page and column. Strips are only a
 * kind and an index; the nav looks up the field behind them when asked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListedPlugin.h"
#include "model/Project.h"
#include "screens/PadParams.h"
#include "screens/mixer/MixerNav.h"

namespace orvl {
namespace {

using Strip = MixerNav::Strip;
using Row = MixerNav::Row;

// The nav points at the project next to it, so tests build a Mixer in place and never copy it.
struct Mixer {
    Project project;
    MixerNav nav;
    Mixer() { nav.project = &project; }
    // The number of tracks decides how many strips page 2 has. The sequence is returned for tests
    // that go on to name its tracks.
    Sequence& sequenceOf(int tracks) {
        Sequence& s = project.addSequence("Seq");
        s.tracks.resize(static_cast<std::size_t>(tracks));
        nav.sequence = &s;
        return s;
    }
    // Stores the column unchecked, so that tests can pass 200 or -3 and see the nav bring it into
    // range.
    void show(int page, int column) {
        nav.page = static_cast<std::uint8_t>(page);
        nav.column[static_cast<std::size_t>(page)] = column;
    }
};

// Columns count strips, not project entries: with a MIDI program at index 1, column 1 of the
// program page is program 2. On page 3 the returns come first, so column 4 is bus 0. A column past
// either end selects the nearest strip, and an empty page still answers with index 0.
TEST(MixerNav, PagesListTheirStrips) {
    Mixer m;
    Program& drum = m.project.addProgram("Drums", ProgramType::Drum);
    m.project.addProgram("Midi", ProgramType::Midi);
    Program& keys = m.project.addProgram("Keys", ProgramType::Keygroup);
    keys.keygroups.resize(3);
    m.project.addProgram("Synth", ProgramType::Plugin);
    m.sequenceOf(5);

    struct Case {
        Program* armed;
        int page, column;
        int count;
        Strip strip;
        char const* name;
    } const cases[] = {
        {&drum, 0, 16, 128, {Strip::Pad, 16}, "B01"},
        {&keys, 0, 2, 3, {Strip::Pad, 2}, "KG 3"},
        {&keys, 0, 9, 3, {Strip::Pad, 2}, "KG 3"},
        {m.project.programAt(1), 0, 0, 0, {Strip::Pad, 0}, "A01"},  // a MIDI program has no pads here
        {nullptr, 0, 0, 0, {Strip::Pad, 0}, "A01"},
        {nullptr, 1, 1, 3, {Strip::Program, 2}, "Keys"},  // the MIDI program is skipped
        {nullptr, 1, 2, 3, {Strip::Program, 3}, "Synth"},
        {nullptr, 2, 200, 5, {Strip::Track, 4}, "Track 05"},
        {nullptr, 2, -3, 5, {Strip::Track, 0}, "Track 01"},
        {nullptr, 3, 3, 12, {Strip::Return, 3}, "Return 4"},
        {nullptr, 3, 4, 12, {Strip::Bus, 0}, "Bus 1"},
        {nullptr, 4, 0, 9, {Strip::Main, 0}, "Out 1/2"},
        {nullptr, 4, 8, 9, {Strip::OutPair, 7}, "USB 15/16"},
    };
    for (Case const& c : cases) {
        m.nav.program = c.armed;
        m.show(c.page, c.column);
        EXPECT_EQ(m.nav.count(), c.count) << c.page << " " << c.column;
        EXPECT_EQ(m.nav.selStrip(), c.strip) << c.page << " " << c.column;
        EXPECT_EQ(m.nav.stripName(m.nav.selStrip()), c.name) << c.page << " " << c.column;
    }
    // Only three programs have strips, so column 7 has no program to name. It gives index -1,
    // which callers must expect, and the name for it is empty.
    EXPECT_EQ(m.nav.stripAt(1, 7), (Strip{Strip::Program, -1}));
    EXPECT_EQ(m.nav.stripName({Strip::Program, -1}), "");
    m.nav.sequence->tracks[1].name = "Kick";
    EXPECT_EQ(m.nav.stripName({Strip::Track, 1}), "Kick");
    EXPECT_EQ(m.nav.stripName({Strip::Track, 9}), "Track 10");  // past the sequence: its numbered name
    m.project.buses[2].name = "Drums";
    m.project.returns[1].name = "Verb";
    EXPECT_EQ(m.nav.stripName({Strip::Bus, 2}), "Drums");
    EXPECT_EQ(m.nav.stripName({Strip::Return, 1}), "Verb");
}

// The view scrolls only as far as the selection needs. With 8 visible, column 10 from first 0
// gives 10 - 8 + 1 = 3, from first 5 nothing moves, and column 2 from first 5 becomes the first
// itself. The result is also stored for the next call.
TEST(MixerNav, FirstShownFollowsTheSelection) {
    Mixer m;
    m.sequenceOf(20);
    struct Case {
        int column, first, visible, want;
    } const cases[] = {
        {0, 0, 8, 0}, {10, 0, 8, 3}, {10, 5, 8, 5}, {2, 5, 8, 2}, {19, 0, 8, 12}, {3, 40, 8, 3}, {0, 0, 30, 0},
    };
    for (Case const& c : cases) {
        m.show(2, c.column);
        m.nav.first[2] = c.first;
        EXPECT_EQ(m.nav.firstShown(c.visible), c.want) << c.column << " " << c.first;
        EXPECT_EQ(m.nav.first[2], c.want);
    }
}

// An FX row that the new strip lacks becomes its last FX row; another missing row becomes PAN.
// That is not simply the first row, since a bus starts with NAME.
TEST(MixerNav, FocusedRowStaysValidAcrossStrips) {
    Mixer m;
    m.sequenceOf(2);
    struct Case {
        int fromPage, fromColumn;
        Row row;
        int toPage, toColumn;
        Row want;
    } const cases[] = {
        {3, 4, {Row::Fx, 2}, 3, 0, {Row::Fx, 1}},   // FX 3 on a bus, a return: FX 2
        {2, 0, {Row::Send, 2}, 3, 4, {Row::Pan, 0}},  // SEND 3 on a track, a bus: PAN
        {3, 4, {Row::Name, 0}, 2, 0, {Row::Pan, 0}},  // NAME on a bus, a track: PAN
        {4, 0, {Row::Comp, 0}, 4, 1, {Row::Pan, 0}},  // COMP only on the main output
        {2, 0, {Row::Out, 0}, 4, 0, {Row::Pan, 0}},
        {2, 0, {Row::Fx, 3}, 4, 3, {Row::Fx, 3}},
        {3, 0, {Row::Out, 0}, 3, 5, {Row::Out, 0}},
    };
    for (Case const& c : cases) {
        m.show(c.fromPage, c.fromColumn);
        m.nav.row = c.row;
        m.nav.fitRow();
        // Proves that the row was valid on the strip it came from, so that a change below is due
        // to the move.
        ASSERT_EQ(m.nav.row, c.row);
        m.show(c.toPage, c.toColumn);
        m.nav.fitRow();
        EXPECT_EQ(m.nav.row, c.want) << MixerNav::rowLabel(c.row) << " to page " << c.toPage;
    }
    // An empty page leaves the row alone.
    m.nav.program = nullptr;
    m.show(0, 0);
    // No pad has a NAME row, so this row would have become PAN if the page had a strip to fit it
    // to.
    m.nav.row = {Row::Name, 0};
    m.nav.fitRow();
    EXPECT_EQ(m.nav.row, (Row{Row::Name, 0}));
}

// Lists what each kind of strip offers. A control that a kind lacks must come back as null, or as
// false from routeOf, and callers depend on that to leave it out.
TEST(MixerNav, RowsAndControlsOfEachStripKind) {
    Mixer m;
    Program& drum = m.project.addProgram("Drums", ProgramType::Drum);
    m.nav.program = &drum;
    m.sequenceOf(1);
    struct Case {
        Strip strip;
        std::vector<char const*> rows;
        int slots;
        bool flags, route, sends;
    } const cases[] = {
        {{Strip::Pad, 5}, {"PAN", "FX 1", "FX 2", "FX 3", "FX 4", "SEND 1", "SEND 2", "SEND 3", "SEND 4", "OUT"}, 4, true, true, true},
        {{Strip::Track, 0}, {"PAN", "FX 1", "FX 2", "FX 3", "FX 4", "SEND 1", "SEND 2", "SEND 3", "SEND 4", "OUT"}, 4, true, true, true},
        {{Strip::Return, 1}, {"NAME", "PAN", "FX 1", "FX 2", "OUT"}, 2, true, true, false},
        {{Strip::Bus, 7}, {"NAME", "PAN", "FX 1", "FX 2", "FX 3", "FX 4", "OUT"}, 4, true, true, false},
        {{Strip::Main, 0}, {"PAN", "FX 1", "FX 2", "FX 3", "FX 4", "COMP"}, 4, false, false, false},
        {{Strip::OutPair, 0}, {"PAN", "FX 1", "FX 2", "FX 3", "FX 4"}, 4, false, false, false},
        {{Strip::Program, 0}, {"PAN", "FX 1", "FX 2", "FX 3", "FX 4", "SEND 1", "SEND 2", "SEND 3", "SEND 4"}, 4, true, false, true},
    };
    for (Case const& c : cases) {
        std::vector<std::string> labels;
        for (Row r : m.nav.rowsOf(c.strip))
            labels.push_back(MixerNav::rowLabel(r));
        EXPECT_EQ(labels, std::vector<std::string>(c.rows.begin(), c.rows.end())) << c.strip.kind;
        // Checks both sides of the limit: the last slot exists, the one after it and -1 do not.
        EXPECT_NE(m.nav.fx(c.strip, c.slots - 1), nullptr) << c.strip.kind;
        EXPECT_EQ(m.nav.fx(c.strip, c.slots), nullptr) << c.strip.kind;
        EXPECT_EQ(m.nav.fx(c.strip, -1), nullptr) << c.strip.kind;
        EXPECT_EQ(m.nav.flag(c.strip, true) != nullptr, c.flags) << c.strip.kind;
        EXPECT_EQ(m.nav.sendOf(c.strip, 3) != nullptr, c.sends) << c.strip.kind;
        std::uint8_t d = 9, s = 9, b = 9;
        EXPECT_EQ(m.nav.routeOf(c.strip, d, s, b), c.route) << c.strip.kind;
        EXPECT_NE(m.nav.panOf(c.strip), nullptr) << c.strip.kind;
        EXPECT_NE(m.nav.levelOf(c.strip), nullptr) << c.strip.kind;
    }
    // The controls are the project's own fields.
    EXPECT_EQ(m.nav.panOf({Strip::Main, 0}), &m.project.mainPan);
    // Effects belong to the project's channels, so track 3 has them although the sequence has one
    // track. Mute and solo belong to the sequence's tracks and need a real one.
    EXPECT_EQ(m.nav.fx({Strip::Track, 3}, 1), &m.project.channels[3].fx[1]);
    EXPECT_EQ(m.nav.flag({Strip::Track, 0}, false), &m.nav.sequence->tracks[0].mute);
    EXPECT_EQ(m.nav.flag({Strip::Track, 1}, false), nullptr);  // no second track: no flags
    EXPECT_EQ(m.nav.fx({Strip::Pad, 5}, 0), &drum.pads[5].fx[0]);
    EXPECT_EQ(m.nav.padAt(&drum, 128), nullptr);
    EXPECT_EQ(m.nav.fx({Strip::Program, 4}, 0), nullptr);
    // Only the output and its bits are set here; destination 2 comes from routeOf itself.
    m.project.buses[1].outSub = 4;
    m.project.buses[1].outBits = 2;
    std::uint8_t d = 0, s = 0, b = 0;
    ASSERT_TRUE(m.nav.routeOf({Strip::Bus, 1}, d, s, b));
    EXPECT_EQ(d, 2);  // a bus always feeds an output
    EXPECT_EQ(s, 4);
    EXPECT_EQ(b, 2);
}

// Walks the single list that output turns follow: Out 1/2 and its two halves, 8 USB pairs, then 16
// single USB channels, 27 in all. outAt and outPos must stay exact inverses, or a turn would skip
// or repeat an entry.
TEST(MixerNav, OutputOrderBothWays) {
    std::vector<std::string> names;
    for (int u = 0; u < MixerNav::kOutputs; ++u) {
        std::uint8_t s = 0, b = 0;
        MixerNav::outAt(u, s, b);
        EXPECT_EQ(MixerNav::outPos(s, b), u);
        names.push_back(pm::route::outName(s, b, true));
    }
    std::vector<std::string> const want = {
        "Out 1/2", "Out 1",  "Out 2",  "USB 1/2", "USB 3/4", "USB 5/6", "USB 7/8", "USB 9/10", "USB 11/12",
        "USB 13/14", "USB 15/16", "USB 1", "USB 2", "USB 3", "USB 4", "USB 5", "USB 6", "USB 7",
        "USB 8", "USB 9", "USB 10", "USB 11", "USB 12", "USB 13", "USB 14", "USB 15", "USB 16"};
    EXPECT_EQ(names, want);
    // Output 12 counts as 8, the last pair: position 2 + 8 = 10 in stereo, and 26, the end of the
    // list, for its second channel.
    EXPECT_EQ(MixerNav::outPos(12, 3), 10);  // pairs past the last count as the last
    EXPECT_EQ(MixerNav::outPos(12, 2), 26);
    // The 27 outputs follow 8 buses for tracks and returns, 35 in all. Pads have Program in front,
    // 36; a bus has the outputs alone.
    EXPECT_EQ(MixerNav::routeSteps(Strip::Pad), 36);
    EXPECT_EQ(MixerNav::routeSteps(Strip::Track), 35);
    EXPECT_EQ(MixerNav::routeSteps(Strip::Return), 35);
    EXPECT_EQ(MixerNav::routeSteps(Strip::Bus), 27);
    EXPECT_EQ(MixerNav::routeSteps(Strip::Main), 0);
}

// The list runs Program, the buses, then the outputs, and a step past either end stays put. A pad
// on bus index 7 is at position 8, so one step up is position 9, Out 1/2.
TEST(MixerNav, RouteStepsStopAtTheListEnds) {
    struct Case {
        int kind;
        std::uint8_t dest, sub, bits;
        int dir;
        char const* want;
    } const cases[] = {
        {Strip::Pad, 0, 0, 3, -1, "Program"},
        {Strip::Pad, 0, 0, 3, 1, "Bus 1"},
        {Strip::Pad, 1, 7, 3, 1, "Out 1/2"},
        {Strip::Pad, 1, 0, 3, -1, "Program"},
        {Strip::Pad, 2, 8, 2, 1, "USB 16"},
        {Strip::Track, 1, 7, 3, 1, "Out 1/2"},
        {Strip::Track, 2, 0, 3, -1, "Bus 8"},
        {Strip::Track, 0, 0, 3, 1, "Out 1"},  // Program stands where Out 1/2 does
        {Strip::Track, 0, 0, 3, -1, "Bus 8"},
        {Strip::Track, 1, 0, 3, -1, "Bus 1"},
        {Strip::Return, 2, 0, 1, -1, "Out 1/2"},
        {Strip::Return, 2, 8, 2, 1, "USB 16"},
        {Strip::Bus, 2, 0, 3, -1, "Out 1/2"},
        {Strip::Bus, 2, 8, 1, 1, "USB 16"},
        {Strip::Bus, 2, 8, 3, 1, "USB 1"},
        {Strip::Pad, 2, 0, 1, -5, "Out 1/2"},  // one destination per step, whatever the turn
    };
    // The USB names expected here are those with a host connected; this fixture does not set the
    // flag itself.
    pm::usbHostConnected = true;
    for (Case const& c : cases) {
        // A new project for each case keeps one route from leaking into the next.
        Mixer m;
        Program& drum = m.project.addProgram("Drums", ProgramType::Drum);
        m.nav.program = &drum;
        Strip const s{c.kind, 0};
        Pad& pad = drum.pads[0];
        MixChannel& ch = m.project.channels[0];
        FxReturn& ret = m.project.returns[0];
        MixBus& bus = m.project.buses[0];
        if (c.kind == Strip::Pad)
            pad.outDest = c.dest, pad.outSub = c.sub, pad.outBits = c.bits;
        if (c.kind == Strip::Track)
            ch.outDest = c.dest, ch.outSub = c.sub, ch.outBits = c.bits;
        if (c.kind == Strip::Return)
            ret.outDest = c.dest, ret.outSub = c.sub, ret.outBits = c.bits;
        // A bus stores no destination, so the 2 in its cases only describes the route and is not
        // written.
        if (c.kind == Strip::Bus)
            bus.outSub = c.sub, bus.outBits = c.bits;
        m.nav.stepRoute(s, c.dir);
        std::uint8_t d = 0, sub = 0, b = 0;
        ASSERT_TRUE(m.nav.routeOf(s, d, sub, b));
        EXPECT_EQ(pm::route::text(d, sub, b), c.want) << c.kind << " " << int(c.dest) << "," << int(c.sub) << ","
                                                      << int(c.bits) << " by " << c.dir;
        if (d == 1) {
            EXPECT_EQ(b, 3);  // buses are always fed in stereo
        }
    }
}

// All values are whole numbers from 0 to 10, so several of the 128 knob positions read the same,
// which the range test needs.
FxPlugin sevenParams() {
    FxPlugin p;
    p.id = "test.mixer.seven";
    p.name = "Seven";
    FxPage page;
    for (std::uint32_t i = 1; i <= 7; ++i) {
        FxParam q;
        q.id = i;
        q.min = 0;
        q.max = 10;
        q.stepped = true;
        q.def = 5;
        p.params.push_back(q);
        page.params.push_back(i);
    }
    page.params.push_back(99);  // not a listed parameter: skipped
    p.pages.push_back(page);
    return p;
}

// Three knobs share seven parameters, giving pages of 3, 3 and 1. Page 9 is taken as the last and
// -2 as the first, while a knob outside 0 to 2 gets nothing. Id 99 would otherwise turn up on page
// 2, knob 1.
TEST(MixerNav, KnobsReachTheFocusedEffect) {
    test::ListedPlugin listed(sevenParams());
    Mixer m;
    m.sequenceOf(1);
    m.show(2, 0);
    m.project.channels[0].fx[1].id = "test.mixer.seven";
    m.nav.row = {Row::Fx, 1};
    EXPECT_EQ(m.nav.knobPages(), 3);
    struct Case {
        int page, knob;
        int want;  // parameter id, 0 none
    } const cases[] = {
        {0, 0, 1}, {0, 2, 3}, {1, 0, 4}, {2, 0, 7}, {2, 1, 0}, {9, 0, 7}, {-2, 1, 2}, {0, 3, 0}, {0, -1, 0},
    };
    for (Case const& c : cases) {
        m.nav.knobPage = c.page;
        FxParam const* p = m.nav.knobParam(c.knob);
        EXPECT_EQ(p ? static_cast<int>(p->id) : 0, c.want) << c.page << " " << c.knob;
    }
    m.nav.knobPage = 0;
    // The run of knob positions whose value reads as the current whole number 5.
    int lo = -7, hi = -7;
    ASSERT_TRUE(m.nav.knobRange(0, lo, hi));
    // Position k stands for 10 × k / 127. Rounding to 5 takes 4.5 up to 5.5, which is 57.15 to
    // 69.85 in positions, so 58 to 69.
    EXPECT_EQ(lo, 58);
    EXPECT_EQ(hi, 69);
    m.project.channels[0].fx[1].set(1, 10.0);
    EXPECT_EQ(m.nav.fxValue(*m.nav.knobParam(0)), 10.0);
    ASSERT_TRUE(m.nav.knobRange(0, lo, hi));
    EXPECT_EQ(hi, 127);
    // No effect, or no FX row: no knob parameters and the range is left alone.
    m.nav.row = {Row::Fx, 0};
    EXPECT_EQ(m.nav.knobParam(0), nullptr);
    EXPECT_EQ(m.nav.knobPages(), 0);
    // A value no knob can have, so that a write by the refused call would show.
    lo = hi = -7;
    EXPECT_FALSE(m.nav.knobRange(0, lo, hi));
    EXPECT_EQ(lo, -7);
    m.nav.row = {Row::Pan, 0};
    EXPECT_EQ(m.nav.knobParam(0), nullptr);
}

// The effect's id belongs to no plug-in listed here: a slot needs only an id to be bypassed. An
// empty slot stays as it is, and so does the effect once the focus is on PAN.
TEST(MixerNav, BypassFlipsOnlyAFocusedEffect) {
    Mixer m;
    m.sequenceOf(1);
    m.show(2, 0);
    FxSlot& used = m.project.channels[0].fx[0];
    used.id = "any.effect";
    FxSlot& empty = m.project.channels[0].fx[1];
    m.nav.row = {Row::Fx, 0};
    m.nav.toggleBypass();
    EXPECT_TRUE(used.bypass);
    m.nav.toggleBypass();
    EXPECT_FALSE(used.bypass);
    m.nav.row = {Row::Fx, 1};
    m.nav.toggleBypass();
    EXPECT_FALSE(empty.bypass);
    m.nav.row = {Row::Pan, 0};
    m.nav.toggleBypass();
    EXPECT_FALSE(used.bypass);
}

// An empty answer means the name may be used. Case is ignored, whole names are compared, and a
// strip never clashes with itself. A default name counts as taken only while its owner has no
// other: "return 2" is refused, but "Return 1" is free since that return became Verb.
TEST(MixerNav, NamesTakenElsewhereAreRefused) {
    Mixer m;
    Sequence& s = m.sequenceOf(2);
    s.tracks[1].name = "Lead";
    m.project.returns[0].name = "Verb";
    m.project.buses[5].name = "Keys";
    struct Case {
        Strip strip;
        char const* name;
        char const* want;
    } const cases[] = {
        {{Strip::Return, 1}, "bus 3", "Name already in use."},
        {{Strip::Return, 1}, "track 01", "A track has that name."},
        {{Strip::Return, 1}, "LEAD", "A track has that name."},
        {{Strip::Return, 1}, "Track 02", ""},  // the second track has a name of its own
        {{Strip::Bus, 0}, "Track 01", ""},      // only returns are kept apart from tracks
        {{Strip::Bus, 0}, "verb", "Name already in use."},
        {{Strip::Bus, 0}, "Return 1", ""},  // return 1 is called Verb now
        {{Strip::Bus, 0}, "return 2", "Name already in use."},
        {{Strip::Bus, 0}, "Bus 1", ""},  // its own default name
        {{Strip::Bus, 5}, "keys", ""},
        {{Strip::Bus, 0}, "keys", "Name already in use."},
        {{Strip::Return, 0}, "Verb", ""},
        {{Strip::Return, 1}, "Bus", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(m.nav.nameRefusal(c.strip, c.name), c.want) << c.strip.kind << " " << c.name;
}

}  // namespace
}  // namespace orvl
