/*
 * Checks the guards that protect the App's shared state and the figures kept about them. Read and
 * edit holds may nest, and their depth decides when a change is passed on through the edited flag.
 * Render holds are timed with the manual clock, and takeReport() turns the collected figures into
 * one line and clears them.
 */
#include <gtest/gtest.h>

#include "Emulation.h"

#include <thread>

#include "ManualClock.h"
#include "app/AppLocks.h"

namespace orvl::test {
namespace {

class AppLocksTest : public ::testing::Test {
protected:
    ManualClock clock;
    AppLocks locks{clock};
};

TEST_F(AppLocksTest, OnlyTheOutermostReleaseMarksAnEdit) {
    locks.edited = false;
    {
        AppReadLock outer(locks);
        {
            AppReadLock inner(locks);
            // The change is only noted here; it moves to the edited flag, and the note is cleared,
            // when the depth is back at 0.
            tUiEdit = true;
        }
        EXPECT_FALSE(locks.edited);
        EXPECT_EQ(tUiDepth, 1u);
    }
    EXPECT_TRUE(locks.edited);
    EXPECT_FALSE(tUiEdit);
    EXPECT_EQ(tUiDepth, 0u);

    locks.edited = false;
    { AppReadLock plain(locks); }
    EXPECT_FALSE(locks.edited);
}

TEST_F(AppLocksTest, AnEditHoldMarksAnEditEvenWithoutChanges) {
    locks.edited = false;
    {
        std::optional<AppEditLock> hold;
        hold.emplace(locks);
        EXPECT_EQ(tEditOpen, 1);
        EXPECT_EQ(tUiDepth, 1u);
        // emplace destroys the old guard before it builds the new one, so the depth stays 1 and
        // the first release has already set edited.
        hold.emplace(locks);  // the first hold goes before the second is taken
        EXPECT_EQ(tEditOpen, 1);
        EXPECT_EQ(tUiDepth, 1u);
        EXPECT_TRUE(locks.edited);
        locks.edited = false;
    }
    EXPECT_TRUE(locks.edited);
    EXPECT_EQ(tEditOpen, 0);
    EXPECT_EQ(tUiDepth, 0u);
}

TEST_F(AppLocksTest, LongRenderHoldsAreCountedFromTwoMillisecondsOn) {
    struct Case {
        std::uint64_t heldUs;
        std::uint64_t counted;
    };
    // The limit itself is not counted: 2000 us leaves both figures at 0, while 2001 us counts once
    // and is kept as the longest.
    for (Case c : {Case{2000, 0}, Case{2001, 1}, Case{5000, 1}}) {
        locks.longHolds = 0;
        locks.longHoldMaxUs = 0;
        {
            AppRenderLock hold(locks);
            clock.advanceMicros(c.heldUs);
        }
        EXPECT_EQ(locks.longHolds.load(), c.counted) << c.heldUs;
        EXPECT_EQ(locks.longHoldMaxUs.load(), c.counted ? c.heldUs : 0) << c.heldUs;
    }
}

TEST_F(AppLocksTest, TheAudioThreadTakingTheUiLockIsReportedOnce) {
    ORVL_SKIP_UNDER_EMULATION();
    testing::internal::CaptureStderr();
    std::thread audio([&] {
        tAudioThread = true;
        { AppReadLock a(locks); }
        { AppReadLock b(locks); }
    });
    // Joined before the capture is read, so both holds are over and a second message would show
    // up.
    audio.join();
    std::string const err = testing::internal::GetCapturedStderr();
    std::string const line = "[orvelin] BUG: the audio thread took the UI lock\n";
    EXPECT_EQ(err, line);
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

TEST(AppLocksReport, TakesTheFiguresAndStartsThemAgain) {
    ManualClock clock;
    AppLocks locks{clock};
    // The figures are in microseconds and reported in milliseconds: 1250 becomes 1.25, the 3500
    // hold counts as one long hold of 3.5, and 80 becomes 0.08.
    locks.renderWaitMaxUs = 1250;
    {
        AppRenderLock hold(locks);
        clock.advanceMicros(3500);
    }
    locks.copies = 7;
    locks.copyMaxUs = 42000;
    locks.swapMaxUs = 80;
    EXPECT_EQ(locks.takeReport(),
              "render-wait<=1.25ms swap-holds>2ms=1 (max 3.5ms) copies=7 (copy<=42.0ms swap<=0.08ms)");
    EXPECT_EQ(locks.takeReport(),
              "render-wait<=0.00ms swap-holds>2ms=0 (max 0.0ms) copies=0 (copy<=0.0ms swap<=0.00ms)");
}

}  // namespace
}  // namespace orvl::test
