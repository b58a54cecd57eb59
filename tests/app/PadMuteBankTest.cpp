// Pad mute and solo from the pads in Pad Mute mode (recorded as automation
// while the sequencer records), SHIFT + PAD BANK, and a program change that
// must pass the MIDI input's channel filter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PadsFixture.h"
#include "ui/Theme.h"
#include "ui/ThemeFiles.h"

namespace orvl::test {
namespace {

// Checks what a pad tap does to mute and solo, what the sequencer stores of it while recording,
// how SHIFT on the bank button steps back or picks a theme, and which program changes get past the
// channel filter. The tests drive the App's input calls, then read the kit's pads and the drum
// track's automation list. For recorded moves, record() starts the transport first and at() then
// writes the sequencer's tick directly, so each tap lands on an exact position. The program change
// test stands on a plainer fixture and talks to the engine itself.
class PadMuteBank : public PadsTest {
protected:
    void SetUp() override {
        PadsTest::SetUp();
        app->play.armTrack(seqId(), 0);
        app->ui.padUi.muteMode = 2;
        clock.advanceMillis(2000);
    }
    // SHIFT stays down through both the press and the release and is cleared afterwards, so a solo
    // tap cannot turn the next plain tap into a solo.
    void tap(int pad, bool solo = false) {
        app->setShift(solo);
        press(pad);
        release(pad);
        app->setShift(false);
    }
    // A failed ASSERT here leaves only this helper, and the calling test runs on. State 2 is what
    // the status must report once record is armed and the transport started.
    void record(int countIn = 0) {
        app->sequencer().metro.countIn = countIn;
        app->play.onSeqRecordButton();
        app->play.transportPlay();
        ASSERT_EQ(app->status().state, 2);
    }
    void at(double tick) { app->sequencer().tick = tick; }
    // A comparable copy of one event. The member order matters, because the expected lists fill it
    // by position: tick, pad, code, value.
    struct Auto {
        std::uint32_t t;
        int pad;
        std::uint32_t code;
        float v;
        bool operator==(Auto const&) const = default;
    };
    std::vector<Auto> automation() {
        std::vector<Auto> out;
        for (AutoEvent const& e : drums().automation) {
            EXPECT_EQ(e.ty, 2);
            out.push_back({e.t, e.tg, e.p, e.v});
        }
        return out;
    }
    // Walks all 128 pads, not just the bank shown, so a solo left behind in another bank would be
    // caught. The result is in ascending pad order.
    std::vector<int> soloed() {
        std::vector<int> out;
        for (int i = 0; i < 128; ++i)
            if (kit().pads[static_cast<std::size_t>(i)].solo) out.push_back(i);
        return out;
    }
};

constexpr std::uint32_t kMute = autotarget::kPadMute;
constexpr std::uint32_t kSolo = autotarget::kPadSolo;

TEST_F(PadMuteBank, MuteTogglesAndASoloMovesOrEnds) {
    tap(2);
    EXPECT_TRUE(kit().pads[2].mute);
    tap(2);
    EXPECT_FALSE(kit().pads[2].mute);
    kit().pads[7].mute = true;
    tap(5, true);
    EXPECT_EQ(soloed(), std::vector<int>{5});
    tap(3, true);
    EXPECT_EQ(soloed(), std::vector<int>{3}) << "a solo clears the others";
    EXPECT_TRUE(kit().pads[7].mute) << "soloing leaves the mutes alone";
    EXPECT_FALSE(kit().pads[3].mute);
    tap(3, true);
    EXPECT_TRUE(soloed().empty()) << "soloing the soloed pad ends the solo";
    app->ui.padBank = 2;
    // Bank 2 of 16 pads puts tap 1 on pad 2 * 16 + 1 = 33.
    tap(1);
    EXPECT_TRUE(kit().pads[33].mute) << "the pad of the bank shown";
    EXPECT_TRUE(drums().automation.empty()) << "nothing recorded while stopped";
    clock.advanceMillis(2000);
    app->undo();
    EXPECT_FALSE(kit().pads[33].mute);
}

TEST_F(PadMuteBank, NothingIsRecordedDuringTheCountIn) {
    record(1);
    ASSERT_TRUE(app->status().countIn);
    tap(2);
    EXPECT_TRUE(kit().pads[2].mute);
    EXPECT_TRUE(drums().automation.empty());
}

TEST_F(PadMuteBank, WhileRecordingTheChangesBecomeAutomation) {
    record();
    at(0);
    // This tap falls on the loop start itself, so its own event at tick 0 is the only one there
    // and no separate starting value is expected.
    tap(2);
    at(487);  // rounded down to 10 ticks
    tap(2);
    EXPECT_FALSE(kit().pads[2].mute);
    EXPECT_EQ(automation(), (std::vector<Auto>{{0, 2, kMute, 1.0f}, {480, 2, kMute, 0.0f}}));

    // An empty list makes the next tap write the starting values again. Pad 5 is soloed directly
    // on the kit, so the tap on pad 3 has to change two pads at once.
    drums().automation.clear();
    kit().pads[5].solo = true;
    at(965);
    tap(3, true);  // pad 3 on, pad 5 off, in pad order, each with its previous value at the loop start
    EXPECT_EQ(automation(), (std::vector<Auto>{{0, 3, kSolo, 0.0f},
                                               {0, 5, kSolo, 1.0f},
                                               {960, 3, kSolo, 1.0f},
                                               {960, 5, kSolo, 0.0f}}));
    tap(3, true);  // the same tick, pad and code: replaced
    EXPECT_EQ(automation(), (std::vector<Auto>{{0, 3, kSolo, 0.0f},
                                               {0, 5, kSolo, 1.0f},
                                               {960, 3, kSolo, 0.0f},
                                               {960, 5, kSolo, 0.0f}}));
}

// Each case mutes pad 4 once and expects two events: the old value at the loop start (tick 0
// without a loop) and the new value at the rounded tick. With a track length of 960, tick 1500
// wraps to 1500 - 960 = 540.
TEST_F(PadMuteBank, RecordedMovesKeepToTheLoopAndTheTracksLength) {
    struct Case {
        char const* what;
        std::uint32_t loopStart;
        bool loop;
        std::uint64_t ownLength;  // 0: follows the sequence
        double tick;
        std::vector<Auto> expected;
    };
    std::uint32_t const bar = barTicks(4, 4);
    std::vector<Case> const cases{
        {"the loop's start", 1, true, 0, 2.0 * bar + 15, {{bar, 4, kMute, 0.0f}, {2 * bar + 10, 4, kMute, 1.0f}}},
        {"no loop: tick 0", 1, false, 0, 2.0 * bar + 15, {{0, 4, kMute, 0.0f}, {2 * bar + 10, 4, kMute, 1.0f}}},
        {"a track's own length", 0, true, 960, 1500, {{0, 4, kMute, 0.0f}, {540, 4, kMute, 1.0f}}},
    };
    record();
    for (Case const& c : cases) {
        drums().automation.clear();
        // The tap toggles, so without this reset the second case would record an unmute.
        kit().pads[4].mute = false;
        seq().loopStart = c.loopStart;
        seq().loop = c.loop;
        drums().lenFollows = c.ownLength == 0;
        drums().len = c.ownLength;
        at(c.tick);
        tap(4);
        EXPECT_EQ(automation(), c.expected) << c.what;
    }
}

TEST_F(PadMuteBank, ShiftPadBankStepsBackUnlessAThemeWasPicked) {
    app->padKeys.onPadBank();
    app->onPadBankUp();
    EXPECT_EQ(app->ui.padBank, 1) << "without SHIFT the press steps forward, the release nothing";
    app->ui.padBank = 0;
    app->setShift(true);
    app->padKeys.onPadBank();
    app->onPadBankUp();
    app->setShift(false);
    EXPECT_EQ(app->ui.padBank, 7) << "from A to H";

    std::vector<themes::Entry> const all = themes::list();
    ASSERT_GT(all.size(), 2u);
    std::string const inUse = themes::inUse();
    Theme const before = theme();
    struct Case {
        char const* what;
        std::vector<int> turns;
        int offset;  // from the theme in use
    } const cases[] = {{"a turn", {1}, 1}, {"a turn and back", {1, -1}, 0}};
    int start = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].name == inUse) start = static_cast<int>(i);
    // Needed for the wrap below: if the theme in use is the last one, a turn of 1 must land on the
    // first.
    int const n = static_cast<int>(all.size());
    for (Case const& c : cases) {
        themes::setInUse(inUse);
        theme() = before;
        app->ui.padBank = 3;
        app->setShift(true);
        app->padKeys.onPadBank();
        app->setShift(false);
        for (int d : c.turns)
            app->onEncoder(d);
        // The 10 ms between the last turn and the release show where the 1500 ms of themePickUntil
        // start: at the release.
        clock.advanceMillis(10);
        app->onPadBankUp();
        std::string const want = all[static_cast<std::size_t>((start + c.offset + n) % n)].name;
        EXPECT_EQ(app->ui.padBank, 3) << c.what << ": a pick steps no bank";
        EXPECT_FALSE(app->ui.themePick.themePicking) << c.what;
        EXPECT_EQ(themes::inUse(), want) << c.what;
        EXPECT_EQ(app->ui.themePick.themePickName, want) << c.what;
        EXPECT_EQ(app->ui.themePick.themePickUntil, app->millis() + 1500) << c.what;
        EXPECT_EQ(app->prefs.padColors.color, theme().pads) << c.what;
    }
    // The theme and its name live outside the App, so they are put back for the tests that follow.
    themes::setInUse(inUse);
    theme() = before;
}

class ProgramChangeFilter : public AppTest {};

// A filter of 0 lets each channel through, and 1 to 16 names one channel. The status byte's low
// four bits count from 0, so 0xC9 is channel 10 and passes filter 10, while 0xCE is channel 15 and
// is stopped by filter 16.
TEST_F(ProgramChangeFilter, AProgramChangePassesTheChannelFilterFirst) {
    struct Case {
        int filter;
        std::uint8_t status;
        int expected;
    } const cases[] = {{10, 0xC0, -1}, {10, 0xC9, 5}, {0, 0xC3, 5}, {1, 0xC0, 5}, {16, 0xCE, -1}};
    app->startAsyncEngine();
    for (Case const& c : cases) {
        {
            App::Lock edit(app->locks());
            app->prefs.midiConfig.programChange = 1;
            app->prefs.midiConfig.inChannel = c.filter;
        }
        app->sendParams();
        app->engine().advance(256, 48000);
        // Reset to -1 after the first advance, so a program of 5 from an earlier case cannot pass
        // for this one's result.
        app->engine().programChangeRequest.store(-1);
        std::uint8_t const change[] = {c.status, 5};
        app->engine().pushMidiIn(1, change, 2, 100);
        app->engine().advance(256, 48000);
        EXPECT_EQ(app->engine().programChangeRequest.load(), c.expected) << c.filter << " " << int(c.status);
    }
}

}  // namespace
}  // namespace orvl::test
