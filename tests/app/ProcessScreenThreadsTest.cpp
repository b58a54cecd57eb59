// The process screen's worker handing its results back to the UI thread: a
// whole run, CANCEL while the worker reports progress, and the screen closed
// while its worker still runs.

#include <gtest/gtest.h>

#include "ProcessFixture.h"

namespace orvl::test {
namespace {

using ProcessThreads = ProcessKeys;

TEST_F(ProcessThreads, ARunHandsItsResultToTheUiThread) {
    ProcessScreenA* s = open();
    ASSERT_NE(s, nullptr);
    choose("Normalize");
    std::size_t const samples = app->project().samples.size();
    soft(2);
    ASSERT_TRUE(finish());
    EXPECT_EQ(screen(), nullptr);
    EXPECT_EQ(app->project().samples.size(), samples + 1);
    EXPECT_EQ(app->project().samples.back().frames, kFrames);
}

TEST_F(ProcessThreads, CancelStopsTheWorkerAtItsNextReport) {
    ListedPlugin held(HeldProcess::record("test.held", "Held", true), ListedPlugin::List::Processes);
    ProcessScreenA* s = open();
    ASSERT_NE(s, nullptr);
    choose("Held");
    soft(2);
    ASSERT_TRUE(waitUntil([] { return HeldProcess::started.load(); }));
    soft(0);
    ASSERT_TRUE(finish());
    EXPECT_TRUE(HeldProcess::cancelled.load());
    EXPECT_EQ(screen(), s);
    EXPECT_TRUE(s->results.empty());
}

TEST_F(ProcessThreads, ClosingTheScreenMidRunJoinsItsWorker) {
    ListedPlugin held(HeldProcess::record("test.held", "Held", true), ListedPlugin::List::Processes);
    std::size_t const samples = app->project().samples.size();
    ProcessScreenA* s = open();
    ASSERT_NE(s, nullptr);
    choose("Held");
    soft(1);
    ASSERT_TRUE(waitUntil([] { return HeldProcess::started.load(); }));
    {
        App::Lock edit(app->locks());
        app->host().popScreen();  // the destructor cancels and joins
    }
    EXPECT_TRUE(HeldProcess::cancelled.load());
    EXPECT_EQ(screen(), nullptr);
    EXPECT_EQ(app->pool().get(kProcessPreviewId), nullptr);
    EXPECT_EQ(app->project().samples.size(), samples);
    frame();
}

}  // namespace
}  // namespace orvl::test
