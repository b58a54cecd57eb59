// Where a separator's weights file is found: the kind's environment variable
// or default name, the card's Models folder only while ORVL_EXTERNAL is set
// and something is there, else the internal one; a path stands as it is.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ScopedEnv.h"
#include "TempRoots.h"
#include "screens/sample/StemCalls.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

void touch(fs::path const& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "w";
}

TEST(StemWeights, TheKindsVariableOrDefaultOnTheCardOnlyWithExternalElseInternal) {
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
        EXPECT_EQ(stemWeightsPath(c.model), want);
    }
}

}  // namespace
}  // namespace orvl::test
