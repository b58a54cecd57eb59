// The stems worker handing its stems back to the UI thread, with a scripted
// separator behind the App's factory: a whole run, CANCEL while it reports
// progress, and the screen closed while it still runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "ProcessFixture.h"
#include "ScriptedSeparator.h"
#include "screens/sample/StemCalls.h"

namespace orvl::test {
namespace {

class ProcessStemsThreads : public ProcessKeys {
protected:
    void SetUp() override {
        ProcessKeys::SetUp();
        app->stems.make = ScriptedSeparator::factory(state);
        std::filesystem::path const path = stemWeightsPath(StemModel::Spleeter);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "weights";
    }
    ProcessScreenA* startSeparation() {
        ProcessScreenA* s = open();
        if (!s)
            return nullptr;
        choose("Separate Stems");
        soft(2);
        return s;
    }
    std::shared_ptr<ScriptedSeparator::State> state = std::make_shared<ScriptedSeparator::State>();
};

TEST_F(ProcessStemsThreads, ARunHandsItsStemsToTheUiThread) {
    ASSERT_NE(startSeparation(), nullptr);
    ASSERT_TRUE(finish());
    EXPECT_EQ(screen(), nullptr);
    ASSERT_EQ(app->project().samples.size(), 5u);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(app->project().samples[i].frames, kFrames);
}

TEST_F(ProcessStemsThreads, CancelStopsTheSeparationAtItsNextReport) {
    state->holdAt = 1;
    ProcessScreenA* s = startSeparation();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(waitUntil([&] { return state->held.load(); }, [&] { frame(); }));
    soft(0);
    ASSERT_TRUE(finish());
    EXPECT_EQ(screen(), s);
    EXPECT_EQ(app->project().samples.size(), 1u);
    EXPECT_TRUE(app->stems.kept()->loaded());
}

TEST_F(ProcessStemsThreads, ClosingTheScreenMidRunJoinsItsWorker) {
    state->holdAt = 1;
    ASSERT_NE(startSeparation(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return state->held.load(); }, [&] { frame(); }));
    {
        App::Lock edit(app->locks());
        app->host().popScreen();  // the destructor cancels and joins
    }
    EXPECT_EQ(screen(), nullptr);
    EXPECT_EQ(app->project().samples.size(), 1u);
    EXPECT_EQ(state->runs.load(), 1);
    frame();
}

}  // namespace
}  // namespace orvl::test
