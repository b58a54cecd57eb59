// The App's stem separator and where its weights file is found: the kind's
// environment variable or default name, the card's Models folder only while
// ORVL_EXTERNAL is set and something is there, else the internal one; the
// separator kept while the kind stays, replaced when it changes, and a run
// that holds the old one keeps it alive.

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

TEST_F(AppStems, WeightsFileSearch) {
    struct Case {
        char const* what;
        StemModel model;
        char const* env;     // the kind's variable; null: unset
        bool external;       // ORVL_EXTERNAL set
        bool onCard;         // the file is in the card's Models folder
        char const* expect;  // "card/<name>", "internal/<name>" or a path as it stands
    };
    Case const cases[] = {
        {"Spleeter default, internal", StemModel::Spleeter, nullptr, true, false, "internal/spleeter-4stems.orvlnn"},
        {"Spleeter default, on the card", StemModel::Spleeter, nullptr, true, true, "card/spleeter-4stems.orvlnn"},
        {"card file ignored without ORVL_EXTERNAL", StemModel::Spleeter, nullptr, false, true,
         "internal/spleeter-4stems.orvlnn"},
        {"Demucs default", StemModel::Demucs, nullptr, true, false, "internal/htdemucs-4s.bin"},
        {"Demucs default, on the card", StemModel::Demucs, nullptr, true, true, "card/htdemucs-4s.bin"},
        {"empty variable is the default", StemModel::Demucs, "", true, false, "internal/htdemucs-4s.bin"},
        {"bare name searched", StemModel::Spleeter, "mine.orvlnn", true, true, "card/mine.orvlnn"},
        {"bare name, internal", StemModel::Demucs, "mine.bin", true, false, "internal/mine.bin"},
        {"a path stands", StemModel::Spleeter, "/models/mine.orvlnn", true, true, "/models/mine.orvlnn"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        TempRoots scratch;
        ScopedEnv env;
        char const* var = c.model == StemModel::Spleeter ? "ORVL_STEM_MODEL" : "ORVL_DEMUCS_MODEL";
        env.unset("ORVL_STEM_MODEL").unset("ORVL_DEMUCS_MODEL");
        if (c.env)
            env.set(var, c.env);
        std::string const expect = c.expect;
        std::string const name = expect.substr(expect.find('/') + 1);
        fs::path const card = scratch.external() / "Orvelin" / "Models";
        fs::path const internal = scratch.internal() / "Orvelin" / "Models";
        if (c.onCard)
            touch(card / name);
        if (!c.external)
            env.unset("ORVL_EXTERNAL");
        std::string want = expect;
        if (expect.rfind("card/", 0) == 0)
            want = (card / name).string();
        else if (expect.rfind("internal/", 0) == 0)
            want = (internal / name).string();
        EXPECT_EQ(App::stemWeightsPath(c.model), want);
        // The screen asks the same through the family's calls.
        ASSERT_NE(app->sampleFamily().stems, nullptr);
        EXPECT_EQ(app->sampleFamily().stems->weightsPath(c.model), want);
    }
}

TEST_F(AppStems, SeparatorKeptWhileTheKindStaysReplacedWhenItChanges) {
    auto state = std::make_shared<ScriptedSeparator::State>();
    app->makeStemSeparator = ScriptedSeparator::factory(state);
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
    EXPECT_EQ(app->stemSeparator(), demucs);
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
    std::shared_ptr<StemSeparator> s = app->stemSeparatorFor(StemModel::Spleeter);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->model(), StemModel::Spleeter);
    EXPECT_FALSE(s->loaded());
    std::shared_ptr<StemSeparator> d = app->stemSeparatorFor(StemModel::Demucs);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->model(), StemModel::Demucs);
}

TEST_F(AppStems, AFactoryThatMakesNothingLeavesNoSeparator) {
    app->makeStemSeparator = [](StemModel) { return std::unique_ptr<StemSeparator>(); };
    EXPECT_EQ(app->stemSeparatorFor(StemModel::Spleeter), nullptr);
    EXPECT_EQ(app->stemSeparator(), nullptr);
}

}  // namespace
}  // namespace orvl::test
