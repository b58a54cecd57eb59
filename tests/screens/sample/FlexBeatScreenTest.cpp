// The Flex Beat screen on a fake host: its soft keys, pads, knobs, cells and
// names, and its pages against PNG goldens.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sample/orvl_test_screens_sample --gtest_filter='*FlexBeat*Golden*'

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "screens/sample/FlexBeatScreen.h"

namespace orvl::test {
namespace {

// The stock bank's names in their slots.
char const* const kStockNames[16] = {"Empty",     "3 Snare a", "Srct Patt 2", "1 Bt Br Scrt", "Complex 3",  "Snare roll c",
                                     "Trance Gt 3", "Backspin",  "Repeat 1",    "Repeat 2",     "Repeat 3",   "Repeat 4",
                                     "Scratch 1",   "Scratch 2", "Reverse 1",   "Gate 1"};

// Plays the part of the pattern player with plain fields. A request is only logged and does not
// change what plays, so a test that needs another pattern playing sets playingNow itself.
class FakeFlex final : public FlexBeatHost {
public:
    FakeFlex() {
        for (int i = 0; i < 16; ++i)
            stock[static_cast<std::size_t>(i)].name = kStockNames[i];
    }
    void loadBank() override {}
    // A null bank stands for a unit without patterns; the screen has to cope with it.
    Bank const* bank() const override { return hasBank ? &stock : nullptr; }
    bool timeCorrect() const override { return tc; }
    bool loop() const override { return loopOn; }
    float amount() const override { return mix; }
    int playing() const override { return playingNow; }
    int queued() const override { return queuedNow; }
    // The three settings arrive together, so a control that changes one must hand back the other
    // two as they were. The call count also tells a write of equal values from no write at all.
    void setSettings(bool t, bool l, float a) override {
        tc = t;
        loopOn = l;
        mix = a;
        ++settingsCalls;
    }
    void requestPattern(int p) override { requested.push_back(p); }
    void recordAutomation(int code, float value, float previous) override {
        records.push_back({code, value, previous});
    }

    struct Record {
        int code;
        float value, previous;
    };
    Bank stock;
    bool hasBank = true;
    bool tc = false, loopOn = true;
    float mix = 1.0f;
    // A queued pattern of -1 means that none is waiting.
    int playingNow = 0, queuedNow = -1;
    int settingsCalls = 0;
    std::vector<int> requested;
    std::vector<Record> records;
};

struct FlexRig {
    FlexRig() {
        Sequence& s = host.projectValue.addSequence("Seq");
        // Twenty tracks fill one bank of sixteen and leave the second with tracks 17 to 20, so
        // both present and absent tracks can be tried on one page.
        for (int i = 0; i < 20; ++i) {
            Track& t = s.tracks.emplace_back();
            // The second track stays unnamed to bring out the numbered fallback name.
            if (i != 1)
                t.name.append("T").append(std::to_string(i + 1));
        }
        host.sequenceId = s.id;
        host.pushScreen(std::make_unique<FlexBeatScreenA>(host, flex));
    }
    // Valid only while the Flex Beat screen is on top of the stack; after the key that goes back,
    // the stack is empty and this must not be called.
    FlexBeatScreenA& screen() { return static_cast<FlexBeatScreenA&>(*host.stack.back()); }
    Sequence& seq() { return host.projectValue.sequences.front(); }

    FakeScreenHost host;
    FakeFlex flex;
};

TEST(FlexBeatNames, StockNamesShowAsTheUnitShowsThem) {
    struct Case {
        char const* bank;
        char const* shown;
    };
    // The lookup is exact and case sensitive, and a name outside the table passes through
    // unchanged. It must run once only: Srct Patt 2 shows as Scratch 1, which as a bank name would
    // in turn show as Scratch 3.
    for (Case const c : {Case{"Empty", "Empty"}, Case{"3 Snare a", "Snare Repeat"}, Case{"Srct Patt 2", "Scratch 1"},
                         Case{"Scratch 1", "Scratch 3"}, Case{"Backspin", "Rewind"}, Case{"Gate 1", "Gate"},
                         Case{"Reverse 1", "Rev Pattern"}, Case{"My Own", "My Own"}, Case{"gate 1", "gate 1"},
                         Case{"", ""}})
        EXPECT_EQ(flex::displayName(c.bank), c.shown) << c.bank;
}

// Soft key 1: a short tap flips MASTER and TRACKS; a hold, a pad or a bank turn during it never does.
TEST(FlexBeatScreen, SoftKeyOneTapFlipsTheTargetAndAHoldNever) {
    enum Act { kNone, kPad, kBank };
    struct Case {
        char const* name;
        int target;
        std::uint32_t upMs;
        Act during;
        int targetAfter;
    };
    // The limit is 500 ms: a release at 499 still flips the target, one at 500 does not. The last
    // two cases are short enough for a tap, but using the hold for something cancels the flip.
    Case const cases[] = {
        {"tap on master", 0, 499, kNone, 1},
        {"tap on tracks", 1, 120, kNone, 0},
        {"held 500 ms", 0, 500, kNone, 0},
        {"held long on tracks", 1, 2000, kNone, 1},
        {"pad during a short hold", 1, 100, kPad, 1},
        {"bank turn during a short hold", 1, 100, kBank, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        FlexRig rig;
        rig.host.projectValue.flexTarget = c.target;
        rig.host.nowMs = 0;  // the fake host's soft keys went down at 0
        rig.screen().softKey(1, false);
        EXPECT_TRUE(rig.screen().holding());
        if (c.during == kPad)
            rig.screen().pad(3);
        if (c.during == kBank) {
            // A true result means that the screen used the turn itself.
            EXPECT_TRUE(rig.screen().bankStep(1));
        }
        rig.host.nowMs = c.upMs;
        // The flip is decided here, on release, because only then are the length of the hold and
        // what happened during it known.
        rig.screen().softKeyUp(1);
        EXPECT_FALSE(rig.screen().holding());
        EXPECT_EQ(rig.host.projectValue.flexTarget, c.targetAfter);
    }
}

TEST(FlexBeatScreen, HeldKeyTurnsThePadsIntoTrackSwitchesOnTracksOnly) {
    FlexRig rig;
    rig.host.projectValue.flexTarget = 1;
    // The index counts from 0, so 17 lies in bank 17 / 16 = 1, the one that starts with track 17.
    rig.host.track = 17;  // the armed track's bank comes first
    rig.screen().softKey(1, false);
    EXPECT_EQ(rig.screen().trackBank(), 1);
    EXPECT_FALSE(rig.screen().trackPageShown());  // not yet 500 ms, nothing changed
    rig.host.nowMs = 500;
    EXPECT_TRUE(rig.screen().trackPageShown());
    EXPECT_EQ(rig.screen().title(), "Tracks");

    rig.screen().pad(2);   // track 19
    rig.screen().pad(4);   // track 21: beyond the sequence
    rig.screen().pad(16);  // not a pad of the page
    EXPECT_TRUE(rig.seq().tracks[18].flex);
    // Exactly one switch is on, so the pad beyond the sequence and the pad number outside the page
    // changed nothing.
    EXPECT_EQ(std::count_if(rig.seq().tracks.begin(), rig.seq().tracks.end(), [](Track const& t) { return t.flex; }),
              1);
    // While the track page has the pads, they must not start patterns as well.
    EXPECT_TRUE(rig.flex.requested.empty());

    std::array<GridCell, 16> cells = rig.screen().cells();
    EXPECT_EQ(cells[0].label, "17");
    EXPECT_EQ(cells[0].text, "T17");
    EXPECT_TRUE(cells[2].lit);
    EXPECT_FALSE(cells[3].lit);
    // A cell without a track keeps its number but has no name.
    EXPECT_EQ(cells[4].label, "21");
    EXPECT_EQ(cells[4].text, "");
    EXPECT_EQ(cells[2].colour, juce::Colour(FlexBeatScreenA::kBaseColour));

    // The bank wraps over the eight banks; the empty name is numbered.
    rig.screen().bankStep(-2);
    // From bank 1, two steps back give -1, which wraps to 7; the next step forward wraps to 0,
    // where cell 1 is the unnamed second track.
    EXPECT_EQ(rig.screen().trackBank(), 7);
    rig.screen().bankStep(1);
    EXPECT_EQ(rig.screen().cells()[1].text, "Track 02");
    rig.screen().softKeyUp(1);
    EXPECT_EQ(rig.host.projectValue.flexTarget, 1);
    EXPECT_FALSE(rig.screen().bankStep(1));  // no hold: the App's own pad bank moves

    // With target master a held key still leaves the pads to the patterns.
    rig.host.projectValue.flexTarget = 0;
    rig.screen().softKey(1, false);
    rig.host.nowMs = 5000;
    EXPECT_FALSE(rig.screen().trackPageShown());
    EXPECT_FALSE(rig.screen().bankStep(1));
    rig.screen().pad(5);
    // The pad went to the pattern player and left the switch of the track with the same index
    // alone.
    EXPECT_EQ(rig.flex.requested, std::vector<int>{5});
    EXPECT_FALSE(rig.seq().tracks[5].flex);
}

TEST(FlexBeatScreen, PadsChooseThePatternAndRecordIt) {
    FlexRig rig;
    rig.flex.playingNow = 3;
    rig.screen().pad(15);
    rig.screen().pad(0);
    ASSERT_EQ(rig.flex.records.size(), 2u);
    EXPECT_EQ(rig.flex.records[0].code, 0xF100);
    // The value is the pattern over 15, so pad 15 records 1 and pad 0 records 0. The previous
    // value is the pattern that was playing, here 3 / 15 = 0.2.
    EXPECT_FLOAT_EQ(rig.flex.records[0].value, 1.0f);
    EXPECT_FLOAT_EQ(rig.flex.records[0].previous, 3.0f / 15.0f);
    EXPECT_FLOAT_EQ(rig.flex.records[1].value, 0.0f);
    EXPECT_EQ(rig.flex.requested, (std::vector<int>{15, 0}));

    // Without a bank the pads choose nothing.
    FlexRig none;
    // With no bank a pad must neither request nor record, and the title explains the empty page.
    none.flex.hasBank = false;
    none.screen().pad(4);
    EXPECT_TRUE(none.flex.requested.empty());
    EXPECT_TRUE(none.flex.records.empty());
    EXPECT_EQ(none.screen().title(), "No Flex Beat patterns on this unit");
    EXPECT_EQ(none.screen().cells()[4].text, "");
}

TEST(FlexBeatScreen, KnobsSetModeAndMixWithinTheirRanges) {
    struct Case {
        int knob, value;
        bool loop;
        float mix;
        int calls;
    };
    // Knob 0 splits at 64: from there up the mode is loop, below it is not. Knob 2 is the mix as
    // value / 127, with 300 cut to 1 and -4 to 0. Knobs 1 and 3 do nothing, which the call count
    // of 0 proves.
    Case const cases[] = {
        {0, 64, true, 0.5f, 1},  {0, 63, false, 0.5f, 1}, {0, 0, false, 0.5f, 1},  {2, 127, true, 1.0f, 1},
        {2, 0, true, 0.0f, 1},   {2, 300, true, 1.0f, 1}, {2, -4, true, 0.0f, 1},  {1, 90, true, 0.5f, 0},
        {3, 90, true, 0.5f, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "knob " << c.knob << " at " << c.value);
        FlexRig rig;
        rig.flex.mix = 0.5f;
        // Time correct is switched away from its default, so a knob that failed to pass it on
        // unchanged would show.
        rig.flex.tc = true;
        rig.screen().knob({c.knob, 1, c.value, false});
        EXPECT_EQ(rig.flex.loopOn, c.loop);
        EXPECT_FLOAT_EQ(rig.flex.mix, c.mix);
        EXPECT_TRUE(rig.flex.tc);
        EXPECT_EQ(rig.flex.settingsCalls, c.calls);
    }

    FlexRig rig;
    int lo = -1, hi = -1;
    // The range holds the knob positions that agree with the present setting: the whole upper half
    // for loop, the lower half otherwise.
    EXPECT_TRUE(rig.screen().knobRange(0, false, lo, hi));
    EXPECT_EQ(lo, 64);
    EXPECT_EQ(hi, 127);
    rig.flex.loopOn = false;
    rig.screen().knobRange(0, false, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 63);
    rig.flex.mix = 0.5f;  // 63.5
    EXPECT_TRUE(rig.screen().knobRange(2, false, lo, hi));
    // A mix of 0.5 falls between two positions, so both neighbours, 63 and 64, agree with it. A
    // mix of 1 falls exactly on 127 and leaves one position.
    EXPECT_EQ(lo, 63);
    EXPECT_EQ(hi, 64);
    rig.flex.mix = 1.0f;
    rig.screen().knobRange(2, false, lo, hi);
    EXPECT_EQ(lo, 127);
    EXPECT_EQ(hi, 127);
    EXPECT_FALSE(rig.screen().knobRange(1, false, lo, hi));
}

TEST(FlexBeatScreen, SoftKeysSwitchTcAndGoBack) {
    FlexRig rig;
    // A mix other than the default shows that the time correct key hands the remaining settings
    // back untouched.
    rig.flex.mix = 0.25f;
    rig.screen().softKey(2, false);
    EXPECT_TRUE(rig.flex.tc);
    EXPECT_TRUE(rig.flex.loopOn);
    EXPECT_FLOAT_EQ(rig.flex.mix, 0.25f);
    rig.screen().softKey(2, false);
    EXPECT_FALSE(rig.flex.tc);
    rig.screen().softKey(0, false);
    // Going back removes the screen itself, so the rig's screen must not be used after this.
    EXPECT_TRUE(rig.host.stack.empty());
}

// Playing 2 and queued 5: cells 3 and 6 lit, the queued one at 60 % brightness.
TEST(FlexBeatScreen, PlayingAndQueuedPatternsAreLit) {
    FlexRig rig;
    rig.flex.playingNow = 2;
    rig.flex.queuedNow = 5;
    // The screen compares what plays and is queued with what its cells last showed. Reading the
    // cells stores the new state, so the checks of animating depend on the order of these calls.
    EXPECT_TRUE(rig.screen().animating());  // nothing drawn yet
    std::array<GridCell, 16> const cells = rig.screen().cells();
    juce::Colour const base(FlexBeatScreenA::kBaseColour);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        GridCell const& c = cells[static_cast<std::size_t>(i)];
        EXPECT_EQ(c.label, std::to_string(i + 1));
        EXPECT_EQ(c.lit, i == 2 || i == 5);
        EXPECT_EQ(c.colour, i == 5 ? base.withMultipliedBrightness(0.6f) : base);
    }
    // The cells show display names, not bank names: slot 2 holds Srct Patt 2 and slot 5 holds
    // Snare roll c.
    EXPECT_EQ(cells[2].text, "Scratch 1");
    EXPECT_EQ(cells[5].text, "Beat Roll");
    EXPECT_EQ(rig.screen().title(), "Scratch 1");
    EXPECT_FALSE(rig.screen().animating());
    rig.flex.playingNow = 5;
    rig.flex.queuedNow = -1;
    // The queued pattern took over, which differs from the cells read above, so a redraw is due
    // until they are read again.
    EXPECT_TRUE(rig.screen().animating());
    EXPECT_EQ(rig.screen().cells()[5].colour, base);  // playing now: full colour
    EXPECT_FALSE(rig.screen().animating());
    rig.screen().softKey(1, false);
    EXPECT_TRUE(rig.screen().animating());  // a hold redraws until the track page may show
}

juce::Image draw(FlexBeatScreenA& screen) {
    juce::Image image(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(image);
    screen.draw(g, 320, 240, false, false);
    return image;
}

TEST(FlexBeatScreen, PadsShowThePlayingAndQueuedPatternsOrTheTrackSwitches) {
    // One hue at three strengths: the queued colour is half of the playing one, and the others are
    // a fifth of it, 160 / 5 = 32 and 255 / 5 = 51.
    constexpr PadColor kPlays{160, 0, 255}, kQueued{80, 0, 128}, kOther{32, 0, 51};
    FlexRig rig;
    rig.flex.playingNow = 3;
    rig.flex.queuedNow = 5;
    auto lit = [&] {
        std::array<PadColor, 16> out{};
        EXPECT_TRUE(rig.screen().padPicture(out, 0));
        return out;
    };
    std::array<PadColor, 16> want{};
    want.fill(kOther);
    want[3] = kPlays;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "blink on" : "blink off");
        rig.host.nowMs = 500000 + (on ? 249 : 250);  // the blink's last on millisecond, its first off one
        // Only the queued pad blinks, and in its off phase it looks like any other pad; the
        // playing pad stays steady.
        want[5] = on ? kQueued : kOther;
        EXPECT_EQ(lit(), want);
    }
    // Soft key 2 held on tracks: once late, the tracks' switches.
    rig.host.projectValue.flexTarget = 1;
    rig.seq().tracks[1].flex = true;
    rig.host.nowMs = 250;  // blink off, 250 ms after the fake host's soft keys went down
    rig.screen().softKey(1, false);
    // The hold is only 250 ms old, so the pads still show patterns. The expected picture is the
    // one left by the loop's second pass, with the blink off.
    EXPECT_EQ(lit(), want);
    // This makes the hold 750 ms long, past the 500 ms after which the track page appears.
    rig.host.nowMs += 500;
    want.fill(kOther);
    // The second track's switch is on, and an active switch uses the same colour as a playing
    // pattern.
    want[1] = kPlays;
    EXPECT_EQ(lit(), want);
    rig.screen().softKeyUp(1);
}

TEST(FlexBeatScreen, PagesMatchTheirGoldens) {
    FlexRig rig;
    rig.flex.playingNow = 2;
    rig.flex.queuedNow = 5;
    rig.flex.loopOn = false;
    rig.flex.mix = 127.0f / 127.0f;
    EXPECT_TRUE(matchesGolden(draw(rig.screen()), "flex-beat-patterns"));

    // The target must be tracks before the key goes down, because with the target on master a held
    // key leaves the pads to the patterns.
    rig.host.projectValue.flexTarget = 1;
    rig.flex.tc = true;
    rig.flex.loopOn = true;
    rig.flex.mix = 0.42f;
    rig.seq().tracks[0].flex = true;
    rig.seq().tracks[3].flex = true;
    rig.screen().softKey(1, false);
    // This also switches the second track on, so the golden shows tracks 1, 2 and 4 active.
    rig.screen().pad(1);  // a change shows the page at once
    EXPECT_TRUE(matchesGolden(draw(rig.screen()), "flex-beat-tracks"));

    FlexRig none;
    none.flex.hasBank = false;
    EXPECT_TRUE(matchesGolden(draw(none.screen()), "flex-beat-none"));
}

}  // namespace
}  // namespace orvl::test
