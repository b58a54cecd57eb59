// Track edit, the next-sequence pad window and the loop bars over the fake host.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "../FakeScreenHost.h"
#include "screens/sequence/MainScreen.h"
#include "screens/sequence/SequenceScreens.h"

namespace orvl::test {
namespace {

class SequenceScreensTest : public ::testing::Test {
protected:
    SequenceScreensTest() {
        Sequence& s = host.projectValue.addSequence("Seq");
        for (char const* name : {"Drums", "Bass"}) {
            Track& t = s.tracks.emplace_back();
            t.id = host.projectValue.newId();
            t.name = name;
        }
        host.sequenceId = s.id;
    }
    Sequence& seq() { return *host.projectValue.findSequence(host.sequenceId); }

    FakeScreenHost host;
};

TEST_F(SequenceScreensTest, LoopBarsFollowTheirTurns) {
    seq().bars = 4;
    seq().loopStart = 0;
    seq().loopEnd = 4;
    SequenceLoopScreenA loop(host, host, host);
    loop.encoder(2);
    EXPECT_EQ(std::make_pair(seq().loopStart, seq().loopEnd), std::make_pair(2u, 4u));
    loop.shiftEncoder(1);
    loop.encoder(-5);
    EXPECT_EQ(std::make_pair(seq().loopStart, seq().loopEnd), std::make_pair(2u, 3u));
    loop.shiftEncoder(-1);
    loop.encoder(9);  // the start never passes the last bar; the end follows it
    EXPECT_EQ(std::make_pair(seq().loopStart, seq().loopEnd), std::make_pair(3u, 4u));
}

TEST_F(SequenceScreensTest, NextSequencePadsPickOnlyOtherExistingSequences) {
    host.projectValue.addSequence("B").tracks.emplace_back();
    auto kept = std::make_unique<MainScreenA>(host.projectValue, &host);
    MainScreenA& main = *kept;
    host.bases[ScreenId::main] = std::move(kept);  // the pads pick on the Main screen kept under its kind
    std::vector<int> armed;
    main.nav.armHook = [&](std::uint32_t, int) { armed.push_back(main.nav.seqIndex); };
    NextSequenceScreenA next(&main, &host);
    EXPECT_TRUE(next.ownsPads());
    next.pad(0);  // the current one
    next.pad(5);  // past the last
    EXPECT_TRUE(armed.empty());
    next.pad(1);
    EXPECT_EQ(armed, std::vector<int>{1});
    EXPECT_EQ(main.nav.trackIndex, 0);
}

TEST_F(SequenceScreensTest, TrackEditRowsEditTheCurrentTrack) {
    host.armTrack(host.sequenceId, 1);
    TrackEditScreenA edit(host);
    Track& t = seq().tracks[1];
    EXPECT_EQ(edit.nav.title(), "Bass");
    edit.encoder(-1);  // MIDI OUT: Off
    EXPECT_EQ(t.midiPort, -1);
    edit.shiftEncoder(1);
    t.midiAll = true;
    edit.encoder(20);
    EXPECT_EQ(t.midiCh, 16);
    EXPECT_FALSE(t.midiAll);
    edit.shiftEncoder(2);
    edit.encoder(1);  // LENGTH: from following to one beat
    EXPECT_FALSE(t.lenFollows);
    EXPECT_EQ(t.len, 960u);
    host.editingFlag = true;
    EXPECT_TRUE(edit.step(1));  // a step key while editing: a whole bar
    EXPECT_EQ(t.len, 960u + 3840u);
    edit.encoder(-5);
    edit.encoder(-1);
    EXPECT_TRUE(t.lenFollows);
    edit.shiftEncoder(1);
    edit.encoder(1);
    EXPECT_TRUE(t.midiLastPad);

    host.armTrack(host.sequenceId, 7);  // no such track: nothing happens
    edit.encoder(1);
    EXPECT_EQ(edit.nav.title(), "");
}

TEST_F(SequenceScreensTest, NextSequenceBlinksTheQueuedSequenceGreen) {
    constexpr PadColor kBlue{0, 90, 255}, kGreen{0, 255, 0}, kOff{0, 0, 0};
    host.projectValue.addSequence("Two");
    host.projectValue.addSequence("Three");
    addSequenceWindows(host.registry);
    ASSERT_TRUE(host.open(ScreenId::nextSequence));
    ASSERT_EQ(host.topScreen()->id(), ScreenId::nextSequence);
    auto const& seqs = host.projectValue.sequences;
    host.engineStatus.currentSequenceId = seqs[0].id;
    host.engineStatus.nextSequenceId = seqs[2].id;
    auto lit = [&] {
        std::array<PadColor, 16> out{};
        EXPECT_TRUE(host.topScreen()->padLeds(out, 0));
        return out;
    };
    std::array<PadColor, 16> want{};
    want.fill(kOff);
    want[0] = kBlue;
    want[1] = kGreen;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "blink on" : "blink off");
        host.nowMs = 500000 + (on ? 249 : 250);  // the blink's last on millisecond, its first off one
        want[2] = on ? kGreen : kOff;
        EXPECT_EQ(lit(), want);
    }
    // Nothing queued, the engine on no sequence: the current one is blue.
    host.engineStatus.currentSequenceId = 0;
    host.engineStatus.nextSequenceId = 0;
    host.sequenceId = seqs[1].id;
    want[0] = want[2] = kGreen;
    want[1] = kBlue;
    EXPECT_EQ(lit(), want);
}

}  // namespace
}  // namespace orvl::test
