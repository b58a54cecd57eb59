/*
 * Runs small pieces of work on a ScreenJob and checks what they leave behind. A test hands start()
 * a lambda that writes into an Outcome, then reads the same fields through the reference join()
 * returns. Progress and the cancel flag sit on the job, so the work reaches them through its first
 * argument and the test through the job. Results written by the work are read only after a join or
 * after the destructor, so plain variables captured by reference need no lock.
 */
#include "screens/ScreenJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace orvl {
namespace {

TEST(ScreenJob, TheOutcomeAndProgressAreTheWorksOnceJoined) {
    ScreenJob job;
    EXPECT_FALSE(job.started());
    job.start("test job", [](ScreenJob& j, ScreenJob::Outcome& outcome) {
        j.progress().store(0.5f);
        outcome.ok = true;
        outcome.reason = "done here";
    });
    ScreenJob::Outcome const& outcome = job.join();
    EXPECT_TRUE(job.finished());
    EXPECT_TRUE(outcome.ok);
    EXPECT_FALSE(outcome.threw);
    EXPECT_EQ(outcome.reason, "done here");
    EXPECT_EQ(job.progressNow(), 0.5f);
    EXPECT_FALSE(job.cancelled());
}

TEST(ScreenJob, AThrowFailsTheJobAndKeepsTheReasonWrittenBeforeIt) {
    for (bool reasonFirst : {false, true}) {
        ScreenJob job;
        job.start(
            "test job",
            [reasonFirst](ScreenJob&, ScreenJob::Outcome& outcome) {
                // Set before the throw on purpose: the failed outcome below then shows that a
                // throw overrides a success the work had already claimed.
                outcome.ok = true;
                if (reasonFirst)
                    outcome.reason = "half written";
                throw std::runtime_error("broken file");
            },
            ScreenJob::Priority::inherited);
        ScreenJob::Outcome const& outcome = job.join();
        EXPECT_TRUE(job.finished()) << reasonFirst;
        EXPECT_FALSE(outcome.ok) << reasonFirst;
        EXPECT_TRUE(outcome.threw) << reasonFirst;
        EXPECT_EQ(outcome.reason, reasonFirst ? "half written" : "") << reasonFirst;
    }
}

TEST(ScreenJob, GoingAwayCancelsTheWorkAndWaitsForIt) {
    // Declared outside the block so that they outlive the job, whose work writes to them until the
    // destructor has returned.
    std::atomic<bool> running{false}, sawCancel{false};
    {
        auto job = std::make_unique<ScreenJob>();
        job->start("test job", [&](ScreenJob& j, ScreenJob::Outcome&) {
            running.store(true);
            while (!j.cancelled())
                std::this_thread::yield();
            sawCancel.store(true);
        });
        // Without this wait the block could end before the work had begun, and the cancel would
        // not be met by a running loop.
        while (!running.load())
            std::this_thread::yield();
        EXPECT_FALSE(job->finished());
    }  // the destructor returns only after the work has seen the cancel
    EXPECT_TRUE(sawCancel.load());
}

TEST(ScreenJob, ASecondRunStartsAfreshAfterTheFirst) {
    ScreenJob job;
    job.start("test job", [](ScreenJob& j, ScreenJob::Outcome& outcome) {
        j.progress().store(1.0f);
        outcome.reason = "first";
        throw std::runtime_error("first run");
    });
    // The first run is not joined here, so the second start() has to cope with a run that left a
    // throw, a reason, full progress and a cancel behind.
    job.cancel();
    int runs = 0;
    job.start("test job", [&runs](ScreenJob& j, ScreenJob::Outcome& outcome) {
        ++runs;
        // Looks at the flag and the progress from inside the second run, before anything there
        // could have changed them.
        outcome.ok = !j.cancelled() && j.progressNow() == 0.0f;
    });
    ScreenJob::Outcome const& outcome = job.join();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(outcome.ok) << "neither the cancel nor the progress of the first run is left";
    EXPECT_FALSE(outcome.threw);
    EXPECT_EQ(outcome.reason, "");
}

TEST(ScreenJob, JoiningAJobThatNeverStartedGivesAFailedOutcome) {
    ScreenJob job;
    ScreenJob::Outcome const& outcome = job.join();
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(job.finished());
}

}  // namespace
}  // namespace orvl
