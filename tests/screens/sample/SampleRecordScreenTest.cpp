// The record screen over a fake host and fake record calls: its soft keys and
// knobs change the settings, put them into the recorder and store them, the
// ranges the knob takeover matches, and what stays while a take runs.

#include <gtest/gtest.h>

#include <algorithm>

#include "../FakeScreenHost.h"
#include "screens/sample/SampleRecordScreen.h"

namespace orvl::test {
namespace {

// The App's side of the record screen: the recorder and the settings held
// here, each store a copy of the settings.
struct FakeRecordCalls final : SampleRecordCalls {
    SampleRecorder& recorder() override { return rec; }
    storage::SampleRecord& settings() override { return now; }
    void saveSettings() override { stored = now; }
    int pad() override { return recordPad; }
    void setPad(int p) override { recordPad = std::clamp(p, 0, 127); }
    bool addMark() override { return false; }
    void landLoopTake(SampleAudio, int) override {}
    bool& leaveAfterLanding() override { return leave; }
    unsigned engineRate() override { return 1000; }

    SampleRecorder rec;
    storage::SampleRecord now, stored;
    int recordPad = 0;
    bool leave = false;
};

TEST(SampleRecordScreen, SoftKeysAndKnobsChangeAndStoreTheSettings) {
    FakeScreenHost host;
    FakeRecordCalls calls;
    calls.now.threshold = false;
    calls.now.monitor = 0;
    calls.rec.setRate(calls.engineRate());
    applyRecordSettings(calls.rec, calls.now);
    SampleRecordScreenA screen(host, &calls);
    SampleRecorder& rec = calls.rec;
    storage::SampleRecord& settings = calls.now;

    screen.softKey(0, false);
    EXPECT_EQ(settings.monitor, 1);
    EXPECT_EQ(calls.stored, settings);
    screen.softKey(0, false);
    screen.softKey(0, false);
    EXPECT_EQ(settings.monitor, 0);
    for (int i = 0; i < 9; ++i)
        screen.softKey(1, false);
    EXPECT_EQ(settings.input, 9);
    EXPECT_EQ(rec.channelMode, 1);  // MIC records its one channel
    screen.softKey(1, false);
    EXPECT_EQ(settings.input, 0);
    EXPECT_EQ(rec.channelMode, 0);

    struct Case {
        int knob, value;
        bool on;
        float db;
        int length;
    } const cases[] = {
        {0, 64, true, -40, 0}, {1, 0, true, -96, 0}, {1, 127, true, 0, 0},  {1, 80, true, -36, 0},
        {2, 43, true, -36, 1}, {2, 86, true, -36, 2}, {2, 42, true, -36, 0}, {0, 63, false, -36, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.knob << " " << c.value);
        screen.knob({c.knob, 0, c.value, false});
        EXPECT_EQ(settings.threshold, c.on);
        EXPECT_EQ(settings.thresholdDb, c.db);
        EXPECT_EQ(settings.length, c.length);
        EXPECT_EQ(rec.thresholdDb, c.db);
        EXPECT_EQ(calls.stored, settings);
    }
    // The ranges the knob takeover matches against.
    int lo = 0, hi = 0;
    ASSERT_TRUE(screen.knobRange(1, false, lo, hi));
    EXPECT_EQ(lo, 78);  // -36 dB sits at 79.375
    EXPECT_EQ(hi, 81);
    ASSERT_TRUE(screen.knobRange(0, false, lo, hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 63);

    // While recording the input and the length stay.
    rec.start(0);
    screen.softKey(1, false);
    screen.knob({2, 0, 127, false});
    EXPECT_EQ(settings.input, 0);
    EXPECT_EQ(settings.length, 0);
}

TEST(SampleRecordScreen, WithoutCallsItDoesNothing) {
    FakeScreenHost host;
    SampleRecordScreenA screen(host);
    screen.softKey(2, false);
    screen.pad(0);
    screen.knob({0, 0, 127, false});
    screen.tick();
    int lo = 0, hi = 0;
    EXPECT_FALSE(screen.knobRange(0, false, lo, hi));
    EXPECT_TRUE(host.stack.empty());
    EXPECT_TRUE(host.log.empty());
}

}  // namespace
}  // namespace orvl::test
