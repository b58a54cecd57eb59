// A simulated audio thread feeds the input while the UI thread records from
// it and recalls it: the hand-offs of the sample recorder's ring and of the
// input history.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "screens/sample/SampleRecordScreen.h"

namespace orvl::test {
namespace {

constexpr unsigned kRate = 8000;
constexpr int kPeriod = 256;
// Comes out even, 256,000,000 / 8000 = 32,000, so the clock keeps exact step with the frames
// however many periods run.
constexpr std::uint64_t kPeriodUs = 1'000'000ull * kPeriod / kRate;  // 32 ms

float genL(std::uint64_t f) { return static_cast<float>(f % 1000000) / 1048576.0f; }
// Undoes genL() exactly, as the divisor is a power of two. It holds for left samples below frame
// 1,000,000, where genL() wraps.
std::uint64_t frameOf(float left) { return static_cast<std::uint64_t>(left * 1048576.0f); }

class AppSampleRecordThreads : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Set before sizeInputHistory(), which takes the length of the history from it.
        app->engine().engineRate = kRate;
        app->engine().sizeInputHistory();
        app->sampling.recorder().setRate(kRate);
        app->prefs.sampleRecord.input = 0;
        app->prefs.sampleRecord.monitor = 0;
        app->play.armTrack(seqId(), 0);
        applyRecordSettings(app->sampling.recorder(), app->prefs.sampleRecord);
        app->sendParams();
    }
    // The audio thread: `periods` periods of generated audio, the clock moving with them.
    std::thread audioThread(std::uint64_t periods, std::atomic<std::uint64_t>& done) {
        // The counter is captured by reference, so it has to outlive the thread: callers declare
        // it first and join before they return.
        return std::thread([this, periods, &done] {
            // Set ahead of the first engine call, so that the whole run counts as the audio
            // thread's.
            tAudioThread = true;
            std::vector<float> l(kPeriod), r(kPeriod);
            for (std::uint64_t p = 0; p < periods; ++p) {
                for (int i = 0; i < kPeriod; ++i) {
                    std::uint64_t const f = p * kPeriod + static_cast<std::uint64_t>(i);
                    l[static_cast<std::size_t>(i)] = genL(f);
                    r[static_cast<std::size_t>(i)] = -genL(f);
                }
                clock.advanceMicros(kPeriodUs);
                app->engine().feedInput(0, l.data(), r.data(), kPeriod);
                // Stored with release after the feed, so a reader that loads p + 1 with acquire
                // also sees that period's audio in place.
                done.store(p + 1, std::memory_order_release);
            }
        });
    }
};

TEST_F(AppSampleRecordThreads, TheTakeIsTheFedFramesWithMarksFromStampedHits) {
    std::uint64_t const t0 = clock.nowMicros();
    SampleRecorder& rec = app->sampling.recorder();
    {
        App::ReadLock hold(app->locks());
        rec.thresholdOn = true;
        rec.thresholdDb = -96.0f;  // starts with the first frame
        rec.arm(2, 0, false);
    }
    app->sampleRecArmed = true;
    // 24,000 / 256 is rounded down to 93 periods, 23,808 frames, which still covers the last hit
    // at 16,000.
    constexpr std::uint64_t kPeriods = 3 * kRate / kPeriod;  // three seconds
    std::atomic<std::uint64_t> done{0};
    std::thread audio = audioThread(kPeriods, done);
    // Hits at frames 8000, 8400 (50 ms later: no mark) and 16000, each made once the audio passed it.
    struct Hit {
        std::uint64_t frame;
        bool added;
    } const hits[] = {{8000, true}, {8400, false}, {16000, true}};
    for (Hit const& h : hits) {
        // The hit's time follows from its frame: 8000 at this rate is exactly one second after t0.
        std::uint64_t const at = t0 + h.frame * 1'000'000 / kRate;
        // Waits one period beyond the hit, so its frame has been fed by the time it is marked.
        // Draining meanwhile keeps the ring from filling, and the lock is taken anew each turn.
        while (clock.nowMicros() < at + kPeriodUs) {
            App::ReadLock hold(app->locks());
            rec.drain();
            std::this_thread::yield();
        }
        app->ui.padUi.lastPadHitUs = at;
        EXPECT_EQ(app->sampling.addMark(), h.added) << h.frame;
    }
    // Goes on draining until the last period is in; the take must end up with no frames dropped.
    while (done.load(std::memory_order_acquire) < kPeriods) {
        App::ReadLock hold(app->locks());
        rec.drain();
        std::this_thread::yield();
    }
    audio.join();
    SampleAudio take;
    {
        App::ReadLock hold(app->locks());
        EXPECT_EQ(rec.stop(), SampleRecorder::kStopped);
        take = rec.takeAudio();
    }
    EXPECT_EQ(rec.dropped(), 0u);
    ASSERT_EQ(take.frames(), kPeriods * kPeriod);
    ASSERT_EQ(take.channels, 2);
    for (std::uint64_t f = 0; f < take.frames(); ++f) {
        ASSERT_EQ(take.data[2 * f], genL(f)) << f;
        ASSERT_EQ(take.data[2 * f + 1], -genL(f)) << f;
    }
    // The first mark has the pad given to arm(); the added ones count up from 1. The hit at 8400
    // is missing here and in the slice starts, which follow the marks.
    std::vector<SampleRecorder::Mark> const marks{{0, 2, 0}, {8000, 1, 0}, {16000, 2, 0}};
    EXPECT_EQ(rec.marks, marks);
    EXPECT_EQ(take.fileSliceStarts, (std::vector<std::uint64_t>{0, 8000, 16000}));
}

TEST_F(AppSampleRecordThreads, RecallAfterAMinuteIsTheLast25SecondsWhileTheFeedRuns) {
    constexpr std::uint64_t kMinute = 60 * kRate / kPeriod;
    // 156 further periods, so frames keep arriving while the recall copies. All 2031 periods make
    // 519,936 frames, below the point where genL() wraps, so each value names one frame.
    constexpr std::uint64_t kMore = 5 * kRate / kPeriod;  // the feed runs on during the copy
    std::atomic<std::uint64_t> done{0};
    std::thread audio = audioThread(kMinute + kMore, done);
    while (done.load(std::memory_order_acquire) < kMinute)
        std::this_thread::yield();
    // Read on both sides of the recall: the copy was made somewhere between, so its end has to lie
    // between the two counts.
    std::uint64_t const before = app->inputTaps().inputHistoryWritten();
    app->sampling.recall();
    std::uint64_t const after = app->inputTaps().inputHistoryWritten();
    audio.join();
    // Held to the end of the test, as the pointer from the pool is read throughout the checks.
    App::ReadLock hold(app->locks());
    ASSERT_FALSE(app->stack.overlay);
    SampleAudio const* a = app->pool().get(app->project().samples.back().id);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->channels, 2);
    ASSERT_EQ(a->frames(), 25u * kRate);
    std::uint64_t const first = frameOf(a->data[0]);
    // A frame overwritten during the copy would break the run of consecutive values.
    for (std::uint64_t f = 0; f < a->frames(); ++f)
        ASSERT_EQ(a->data[2 * f], genL(first + f)) << f;  // one unbroken stretch
    std::uint64_t const last = first + a->frames() - 1;
    EXPECT_GE(last + 1, before);  // ends with the newest frame of the copy's time
    EXPECT_LE(last + 1, after);
}

}  // namespace
}  // namespace orvl::test
