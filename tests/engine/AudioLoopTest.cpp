/*
 * Drives AudioLoop::pass() by hand, one period at a time, and checks what a pass writes, reads,
 * counts and logs. ScriptedPcm plays the sound device from queues of return codes and ScriptedHost
 * plays the renderer; the fixture wires them into the loop, calls begin() before a test body and
 * end() after it. A test sets fields of the fakes between passes, then reads back their counters
 * and those of the loop. The AudioLoad tests leave the loop out and feed timings straight to
 * fold(), which also updates process-wide figures behind res::coreShare() and res::loadWindows().
 */
#include "engine/AudioLoop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "AllocGuard.h"
#include "plugins/Notices.h"
#include "platform/SystemProbes.h"

namespace orvl {
namespace {

// A device that answers as told and keeps what was written to it.
class ScriptedPcm final : public Pcm {
public:
    // Room is taken up front so that last.assign() during a pass, 256 samples for a stereo period
    // of 128, doesn't allocate; APassAllocatesNothing counts on it.
    ScriptedPcm() { last.reserve(16 * 1024); }
    long readFrames(std::int16_t* frames, unsigned long count) override {
        ++reads;
        if (!readResults.empty()) {
            long const r = readResults.front();
            readResults.pop_front();
            // Zero or an error code is returned with the buffer untouched. A positive result
            // replaces the count asked for, so a scripted one must fit the caller's buffer.
            if (r <= 0)
                return r;
            count = static_cast<unsigned long>(r);
        }
        for (unsigned long i = 0; i < 2 * count; ++i)
            frames[i] = captureValue;
        return static_cast<long>(count);
    }
    long writeFrames(std::int16_t const* frames, unsigned long count) override {
        long r = static_cast<long>(count);
        if (!writeResults.empty()) {
            r = writeResults.front();
            writeResults.pop_front();
        }
        // A failed write leaves last as it was. A scripted short write still stores the whole
        // count, since r just decides whether to store.
        if (r >= 0)
            last.assign(frames, frames + count * channels);
        ++writes;
        return r;
    }
    long avail() override { return availFrames; }
    int delay(long& frames) override {
        frames = delayFrames;
        return 0;
    }
    long forward(unsigned long count) override {
        forwarded += count;
        // Skipping frames lowers the level but reading doesn't, so once the loop has corrected it
        // the level stays put in later passes.
        availFrames -= static_cast<long>(count);
        return static_cast<long>(count);
    }
    long rewind(unsigned long count) override {
        rewound += count;
        // Writes don't add to the delay, so a rewound stream keeps its new level however many
        // passes follow.
        delayFrames -= static_cast<long>(count);
        return static_cast<long>(count);
    }
    int recover(int) override {
        ++recoveries;
        return recoverResult;
    }
    int start() override { return 0; }

    // Results are used up from the front, one per call; with its queue empty a call succeeds in
    // full.
    std::deque<long> readResults, writeResults;
    std::vector<std::int16_t> last;
    unsigned channels = 2;
    std::int16_t captureValue = 16384;
    long availFrames = 0, delayFrames = 0;
    unsigned long forwarded = 0, rewound = 0;
    int writes = 0, reads = 0, recoveries = 0, recoverResult = 0;
};

// Renders a fixed value per frame and notes what the loop handed it.
class ScriptedHost final : public PeriodHost {
public:
    // Reserved because feedInput() runs inside the passes whose allocations are counted.
    ScriptedHost() { fedFrom.reserve(1024); }
    std::uint8_t recordSource() override { return source; }
    void feedInput(std::uint8_t from, float const* left, float const*, int frames) override {
        fedFrom.push_back(from);
        fedFirst = frames > 0 ? left[0] : 0.0f;
    }
    void setLatency(long outDelay, long in) override {
        delay = outDelay;
        inLatency = in;
    }
    void advance(unsigned frames, unsigned) override { advanced += frames; }
    void renderPeriod(float* left, float* right, int frames, float* const* usb) override {
        for (int i = 0; i < frames; ++i) {
            left[i] = value;
            right[i] = -value;
            // Of the USB channels just number 4 is filled, so a test can tell a silent channel
            // from a sounding one.
            usb[4][i] = value;
        }
    }
    int activeVoices() override { return 3; }
    LockFigures takeLockFigures() override { return {}; }
    double tempo() override { return 120.0; }

    std::uint8_t source = 0;
    float value = 0.0f;
    std::vector<std::uint8_t> fedFrom;
    float fedFirst = 0.0f;
    long delay = -1, inLatency = -1;
    unsigned advanced = 0;
};

// Stands for a device that can't be opened again: open() counts the tries and returns null, so the
// loop has to go on with the device it had.
class FailingOpener final : public PcmOpener {
public:
    Pcm* open() override {
        ++opens;
        return nullptr;
    }
    bool setParams(Pcm&, unsigned&) override { return true; }
    void close(Pcm*) override {}
    char const* errorText(int) override { return "Broken pipe"; }
    int opens = 0;
};

class AudioLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop.host = &host;
        loop.out = &out;
        loop.opener = &opener;
        loop.periodFrames = kPeriod;
        loop.rate = 48000;
        loop.load = &load;
        // begin() comes after the wiring because it already writes to out.
        loop.begin();
    }
    void TearDown() override { loop.end(); }
    // Empties the ring, so a second call would return just the lines logged since the first.
    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        char text[LogRing::kChars];
        while (loop.log.take(text))
            lines.emplace_back(text);
        return lines;
    }

    static constexpr unsigned kPeriod = 128;
    ScriptedPcm out;
    ScriptedHost host;
    FailingOpener opener;
    AudioLoad load;
    AudioLoop loop;
};

TEST_F(AudioLoopTest, StartsWithTwoSilentPeriodsThenOnePassPerPeriod) {
    EXPECT_EQ(out.writes, 2);
    EXPECT_TRUE(loop.threadAlive.load());
    host.value = 0.5f;
    loop.pass();
    EXPECT_EQ(host.advanced, kPeriod);
    EXPECT_EQ(out.writes, 3);
    ASSERT_EQ(out.last.size(), 2u * kPeriod);
    EXPECT_EQ(out.last[0], static_cast<std::int16_t>(0.5f * 32767.0f));
    EXPECT_EQ(loop.passes.load(), 1u);
    EXPECT_EQ(loop.stats.voicesMax, 3);
}

// Values past full scale clip to 32767 on both sides, and fractions are cut rather than rounded:
// 0.5 * 32767 = 16383.5 becomes 16383.
TEST_F(AudioLoopTest, SamplesConvertToSixteenBits) {
    struct Case {
        float in;
        std::int16_t codec, usb;
    };
    float const nan = std::numeric_limits<float>::quiet_NaN();
    for (Case c : {Case{1.0f, 32767, 32767}, Case{1.5f, 32767, 32767}, Case{-1.0f, -32767, -32767},
                   Case{-1.5f, -32767, -32767}, Case{0.5f, 16383, 16383}, Case{nan, 0, 0}}) {
        // NaN alone is unequal to itself. toPcm() isn't asked about it here; the pass below checks
        // that it reaches the codec as 0.
        if (c.in == c.in) {
            EXPECT_EQ(AudioLoop::toPcm(c.in), c.codec) << c.in;
        }
        EXPECT_EQ(AudioLoop::toUsbPcm(c.in), c.usb) << c.in;
    }
    host.value = nan;
    loop.pass();
    EXPECT_EQ(out.last[0], 0);
    // Left and right are counted separately: 2 * 128 = 256.
    EXPECT_EQ(loop.stats.nans, 2L * kPeriod);
}

TEST_F(AudioLoopTest, TheSpeakerGainGlidesToItsLevel) {
    loop.speakerOn = true;
    host.value = 1.0f;
    // 200 passes are 25600 frames, a little over half a second at 48000, which is enough for the
    // glide to arrive.
    for (int i = 0; i < 200; ++i)
        loop.pass();
    EXPECT_NEAR(loop.gain, AudioLoop::kSpeakerGain, 1e-4);
    EXPECT_NEAR(out.last[0], 0.5957 * 32767, 4);
}

TEST_F(AudioLoopTest, CapturesFeedTheHostAndNeverLagFar) {
    ScriptedPcm codec, usb;
    loop.captureLive = &codec;
    loop.usbCaptureLive = &usb;
    // 640 and 1152 frames wait. The loop skips 512 and 896 of them before reading, leaving 128 for
    // the codec and 256 for USB.
    codec.availFrames = 5 * kPeriod;
    usb.availFrames = 9 * kPeriod;
    loop.pass();
    EXPECT_EQ(host.fedFrom, (std::vector<std::uint8_t>{0, 1}));
    EXPECT_FLOAT_EQ(host.fedFirst, 0.5f);
    EXPECT_EQ(codec.forwarded, 4u * kPeriod);  // down to one period
    EXPECT_EQ(usb.forwarded, 7u * kPeriod);    // down to two
    EXPECT_EQ(loop.usbInWaiting, 2.0 * kPeriod);
    EXPECT_EQ(host.inLatency, static_cast<long>(kPeriod));

    // -EAGAIN means no data yet and needs no recovery; -EPIPE is an overrun and gets the single
    // one expected.
    codec.readResults = {-EAGAIN, -EPIPE};
    loop.pass();
    loop.pass();
    EXPECT_EQ(codec.recoveries, 1);
}

TEST_F(AudioLoopTest, AUsbOutputRunningAheadIsRewoundAndLeftToSettle) {
    ScriptedPcm usb;
    usb.channels = 2;
    loop.usbOut = &usb;
    loop.usbOutActive = true;
    loop.usbOutPitchControl = true;
    // 640 frames are queued against a target of two periods, 256, so 384 are taken back.
    usb.delayFrames = 5 * kPeriod;
    host.value = 0.25f;
    loop.pass();
    EXPECT_EQ(usb.rewound, 3u * kPeriod);
    EXPECT_EQ(loop.usbOutResets, 1u);
    // 48000 / 128 = 375 passes, one second in which the pitch is left alone after the jump.
    EXPECT_EQ(loop.usbOutSettle, static_cast<std::int32_t>(48000 / kPeriod));
    EXPECT_EQ(usb.last[0], 0);  // channel 0 silent, 4 is beyond the two sent
    for (int i = 0; i < 400; ++i)
        loop.pass();
    EXPECT_EQ(loop.usbOutPitchWanted.load(), 0);  // settling, then on target: nothing to change

    // A full device costs one dropped period and no recovery, while an underrun is counted apart
    // and recovered.
    usb.writeResults = {-EAGAIN, -EPIPE};
    loop.pass();
    loop.pass();
    EXPECT_EQ(loop.usbOutDropped, 1u);
    EXPECT_EQ(loop.usbOutUnderruns, 1u);
    EXPECT_EQ(usb.recoveries, 1);
}

TEST_F(AudioLoopTest, FailedRecoveriesBackOffAndReopenEveryTenth) {
    // Each of the twenty passes meets a failing write and a failing recovery. Reopening is tried
    // at the 10th and 20th, every failure counts as a dropout, and the log gets a line for the
    // first alone.
    out.recoverResult = -1;
    for (int i = 0; i < 20; ++i)
        out.writeResults.push_back(-EPIPE);
    for (int i = 0; i < 20; ++i)
        loop.pass();
    EXPECT_EQ(opener.opens, 2);
    EXPECT_EQ(loop.stats.failedRecoveries, 20);
    EXPECT_EQ(load.dropouts.load(), 20);
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("won't recover (Broken pipe; 1 in a row)"), std::string::npos);
    loop.pass();  // a good write ends the run
    EXPECT_EQ(loop.stats.failedRecoveries, 0);
}

TEST_F(AudioLoopTest, APassAllocatesNothing) {
    ScriptedPcm usb;
    loop.usbOut = &usb;
    loop.usbOutActive = true;
    loop.captureLive = &usb;
    test::AllocGuard guard;
    for (int i = 0; i < 50; ++i)
        loop.pass();
    loop.log.line("[orvelin] audio: %d\n", 1);
    EXPECT_EQ(guard.count(), 0u);
}

TEST(AudioLoad, ACoreOverNinetyPercentForTwoSecondsIsOverloaded) {
    AudioLoad load;
    // This counter is shared by the whole process and other tests move it too, so the difference
    // is checked, not the value.
    std::int32_t const shared = res::loadWindows().load();
    int windows = 0;
    // One second of load in 100 passes of 10 ms. Five windows come out of it, so a window is 20
    // passes or 0.2 s.
    auto const second = [&](double busy) {
        for (int i = 0; i < 100; ++i)
            load.fold(busy * 0.01, busy * 0.01, 0.01, false);
        windows = load.windows.load();
    };
    second(0.95);
    EXPECT_EQ(windows, 5);
    EXPECT_EQ(res::loadWindows().load() - shared, 5) << "the plug-ins' shares age with the load's windows";
    // Five busy windows are not enough; the flag needs the second run of five, and one calmer
    // second clears it.
    EXPECT_EQ(load.overloaded[0].load(), 0);
    second(0.95);
    EXPECT_EQ(load.overloaded[0].load(), 1);
    EXPECT_EQ(res::coreShare(0).overloaded.load(), 1);  // what the plug-in host's guard reads
    EXPECT_NEAR(load.load[0], 0.95, 1e-6);
    second(0.5);
    EXPECT_EQ(load.overloaded[0].load(), 0);
    EXPECT_EQ(res::coreShare(0).overloaded.load(), 0);
    EXPECT_NEAR(load.peak[0], 0.95, 1e-6);
    load.resetAsked.fetch_add(1);
    load.fold(0.001, 0.001, 0.01, true);
    // The reset takes effect in the next fold, and the peak is per pass: 0.001 / 0.01 = 0.1 after
    // a single one.
    EXPECT_NEAR(load.peak[0], 0.1, 1e-6);
    EXPECT_EQ(load.dropouts.load(), 1);
}

// Of the 6 ms before output, 4 are waiting and 2 are samples, so nothing is left for Mix. The
// seventh millisecond is Io. The load is (7 - 4) / 10 = 0.3.
TEST(AudioLoad, WaitingForWorkersIsNotLoad) {
    AudioLoad load;
    for (int i = 0; i < 20; ++i) {
        load.waitSec = 0.004;
        load.pass[0][AudioLoad::Samples] = 0.002;
        load.fold(0.006, 0.007, 0.01, false);
    }
    EXPECT_NEAR(load.share[0][AudioLoad::Samples], 0.2, 1e-6);
    EXPECT_NEAR(load.share[0][AudioLoad::Io], 0.1, 1e-6);
    EXPECT_NEAR(load.share[0][AudioLoad::Mix], 0.0, 1e-6);
    EXPECT_NEAR(load.load[0], 0.3, 1e-6);
}

TEST(AudioLoad, TheEffectsSecondsOfTheHostAreTheFxPart) {
    AudioLoad load;
    // The effects seconds are process-wide, so what earlier tests left there is cleared first.
    res::coreShare(1).fxSeconds.exchange(0.0);
    for (int i = 0; i < 20; ++i) {
        res::coreShare(1).fxSeconds.fetch_add(0.001);
        load.busy[1] = 0.003;
        load.fold(0.001, 0.001, 0.01, false);
    }
    // The 1 ms of effects is part of the core's 3 ms busy, not added to it: Fx gets 0.1 and Mix
    // the other 0.2. fold() also empties the shared sum, or the time would count twice.
    EXPECT_NEAR(load.share[1][AudioLoad::Fx], 0.1, 1e-6);
    EXPECT_NEAR(load.share[1][AudioLoad::Mix], 0.2, 1e-6);
    EXPECT_EQ(res::coreShare(1).fxSeconds.load(), 0.0);
}

}  // namespace
}  // namespace orvl
