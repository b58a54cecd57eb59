// The sequence family's small windows and SAVE SEQ on a fake host: no App and
// no engine behind them, only what the host interface offers.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "screens/sequence/MainSave.h"
#include "screens/sequence/SequenceScreens.h"
#include "screens/sequence/TempoScreen.h"

namespace orvl::test {
namespace {

class SequenceWindows : public ::testing::Test {
protected:
    void SetUp() override {
        Sequence& s = host.projectValue.addSequence("Verse");
        s.tracks.emplace_back().name = "Drums";
        s.bars = 4;
        s.loopStart = 0;
        s.loopEnd = 4;
        host.sequenceId = s.id;
        addSequenceWindows(host.registry);
    }
    Sequence& seq() { return *host.projectValue.findSequence(host.sequenceId); }

    FakeScreenHost host;
};

TEST(TempoSteps, WholeOrHundredthsCutAndLimited) {
    struct Case {
        double bpm;
        int d;
        bool fine;
        double want;
    } const cases[] = {{120.0, -1, true, 119.99}, {120.0, -1, false, 119.0}, {999.5, 1, false, 999.0},
                       {20.0, -1, true, 20.0},    {120.295, 0, true, 120.29}, {90.0, 3, true, 90.03}};
    for (Case const& c : cases)
        EXPECT_DOUBLE_EQ(TempoScreenA::stepped(c.bpm, c.d, c.fine), c.want) << c.bpm << " " << c.d;
}

TEST_F(SequenceWindows, EachOpensOverTheScreenBelowAndOnlyFilledKindsOpen) {
    for (ScreenId id : {ScreenId::tempo, ScreenId::metronome, ScreenId::nextSequence, ScreenId::sequenceLoop}) {
        SCOPED_TRACE(static_cast<int>(id));
        ASSERT_TRUE(host.open(id));
        ASSERT_EQ(host.stack.size(), 1u);
        EXPECT_EQ(host.topScreen()->id(), id);
        host.popScreen();
    }
    for (ScreenId id : {ScreenId::sequenceBrowse, ScreenId::programSave, ScreenId::mixer}) {
        EXPECT_FALSE(host.open(id));
        EXPECT_TRUE(host.stack.empty());
    }
}

TEST_F(SequenceWindows, TheTempoWindowStepsTheTempoAndClosesAsItWasOpened) {
    host.openTempoWindow(false);
    IScreen* const t = host.topScreen();
    ASSERT_NE(t, nullptr);
    t->encoder(-1);
    t->push();  // hundredths
    t->shiftEncoder(-1);
    host.shift = true;
    EXPECT_TRUE(t->step(5));  // SHIFT + STEP: nothing, and no encoder turn
    host.shift = false;
    EXPECT_TRUE(t->step(1));
    EXPECT_EQ(host.log, (std::vector<std::string>{"tempo 119.00", "tempo 118.99", "tempo 119.00"}));
    t->softKeyUp(0);  // opened to stay
    EXPECT_EQ(host.topScreen(), t);
    t->softKey(0, false);
    EXPECT_TRUE(host.stack.empty());

    host.openTempoWindow(true);  // held from the Main screen: the release closes it
    host.topScreen()->softKeyUp(1);
    EXPECT_EQ(host.stack.size(), 1u);
    host.topScreen()->softKeyUp(0);
    EXPECT_TRUE(host.stack.empty());
}

TEST_F(SequenceWindows, TheLoopWindowMovesTheBarsOfTheCurrentSequence) {
    struct Case {
        int focus, turn;
        std::uint32_t start, end;
    } const cases[] = {
        {0, 2, 2, 4},   // the first bar moves on
        {1, -5, 2, 3},  // the last bar stops after the first
        {0, 9, 3, 4},   // the first bar stops at the last one; the end follows it
        {1, 0, 3, 4},   // no turn, no edit
    };
    ASSERT_TRUE(host.open(ScreenId::sequenceLoop));
    auto& loop = dynamic_cast<SequenceLoopScreenA&>(*host.topScreen());
    int edits = 0;
    for (Case const& c : cases) {
        loop.focus = c.focus;
        loop.encoder(c.turn);
        EXPECT_EQ(std::make_pair(seq().loopStart, seq().loopEnd), std::make_pair(c.start, c.end)) << c.turn;
        edits += c.turn != 0;
        EXPECT_EQ(host.edits, edits);
        EXPECT_EQ(host.uiDepth, 0);
    }
}

TEST_F(SequenceWindows, SaveSeqHandsTheSaveScreenARequestAndItsJobReports) {
    std::optional<SequenceSaveRequest> request;
    host.registry.add(kOpenSequenceSave, [&request](ScreenHost& h, OpenArgs const&, SequenceSaveRequest const& asked) {
        request = asked;
        h.pushScreen(std::make_unique<SequenceLoopScreenA>(h, h, h));  // stands in for the save screen
    });
    std::vector<std::string> written;
    host.kept<SequenceFiles>().write = [&written](Project const&, Sequence const& s, std::string const& path,
                                                 SeqFormat) {
        written.push_back(s.name + " " + std::filesystem::path(path).filename().string());
        return SeqSaveResult{true, "", 0};
    };
    host.kept<SequenceFiles>().lastFolder = "/cards/Seqs";

    openSequenceSave(host);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->name, "Verse");
    EXPECT_EQ(request->startFolder, sequenceStartDir(host));
    ASSERT_TRUE(request->save);

    host.log.clear();
    host.stack.clear();
    request->save("/cards/Beats/Verse.SEQ", 2);
    EXPECT_EQ(written, std::vector<std::string>{"Verse Verse.SEQ"});
    EXPECT_EQ(host.log, (std::vector<std::string>{"job Saving sequence", "notice Sequence saved / Verse"}));
    EXPECT_EQ(host.kept<SequenceFiles>().lastFolder, "/cards/Beats");

    host.log.clear();
    host.sequenceId = 0;  // none
    request.reset();
    openSequenceSave(host);
    EXPECT_FALSE(request);
    EXPECT_EQ(host.log, std::vector<std::string>{"message SAVE / There is no sequence."});
}

}  // namespace
}  // namespace orvl::test
