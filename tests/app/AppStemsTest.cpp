// The App's stem separator: its calls find the weights file where the search
// finds it; the separator kept while the kind stays, replaced when it changes,
// and a run that holds the old one keeps it alive.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AppFixture.h"
#include "ScopedEnv.h"
#include "ScriptedSeparator.h"
#include "screens/sample/Install.h"
#include "screens/sample/StemCalls.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

void touch(fs::path const& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "w";
}

class AppStems : public AppTest {};

TEST_F(AppStems, TheFamilysCallsAnswerWithTheWeightsFileSearch) {
    for (StemModel const model : {StemModel::Spleeter, StemModel::Demucs}) {
        TempRoots scratch;
        ScopedEnv env;
        env.unset("ORVL_STEM_MODEL").unset("ORVL_DEMUCS_MODEL");
        touch(scratch.external() / "Orvelin" / "Models" / (model == StemModel::Spleeter ? "spleeter-4stems.orvlnn"
                                                                                         : "htdemucs-4s.bin"));
        ASSERT_NE(app->sampleFamily().stems, nullptr);
        EXPECT_EQ(app->sampleFamily().stems->weightsPath(model), stemWeightsPath(model));
    }
}

TEST_F(AppStems, SeparatorKeptWhileTheKindStaysReplacedWhenItChanges) {
    auto state = std::make_shared<ScriptedSeparator::State>();
    app->stems.make = ScriptedSeparator::factory(state);
    ASSERT_NE(app->sampleFamily().stems, nullptr);
    StemCalls& calls = *app->sampleFamily().stems;

    std::shared_ptr<StemSeparator> first = calls.separator(StemModel::Spleeter);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->model(), StemModel::Spleeter);
    EXPECT_EQ(calls.separator(StemModel::Spleeter), first);
    EXPECT_EQ(state->made.load(), 1);

    // Another kind replaces it; a run still holding the old one keeps it alive.
    std::shared_ptr<StemSeparator> demucs = calls.separator(StemModel::Demucs);
    EXPECT_NE(demucs, first);
    EXPECT_EQ(demucs->model(), StemModel::Demucs);
    EXPECT_EQ(app->stems.kept(), demucs);
    EXPECT_EQ(state->made.load(), 2);
    EXPECT_EQ(state->destroyed.load(), 0);
    first.reset();
    EXPECT_EQ(state->destroyed.load(), 1);

    // Back to the first kind: a new separator, loaded afresh.
    std::shared_ptr<StemSeparator> again = calls.separator(StemModel::Spleeter);
    EXPECT_EQ(state->made.load(), 3);
    EXPECT_FALSE(again->loaded());
}

TEST_F(AppStems, WithoutAFactoryTheRealSeparatorsAreMade) {
    std::shared_ptr<StemSeparator> s = app->stems.separator(StemModel::Spleeter);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->model(), StemModel::Spleeter);
    EXPECT_FALSE(s->loaded());
    std::shared_ptr<StemSeparator> d = app->stems.separator(StemModel::Demucs);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->model(), StemModel::Demucs);
}

TEST_F(AppStems, AFactoryThatMakesNothingLeavesNoSeparator) {
    app->stems.make = [](StemModel) { return std::unique_ptr<StemSeparator>(); };
    EXPECT_EQ(app->stems.separator(StemModel::Spleeter), nullptr);
    EXPECT_EQ(app->stems.kept(), nullptr);
}

}  // namespace
}  // namespace orvl::test
