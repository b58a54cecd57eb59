#include <gtest/gtest.h>

#include "files/ProjectPaths.h"

namespace orvl {
namespace {

TEST(CompanionPaths, AreBuiltBesideTheProjectFile) {
    struct Case {
        char const* project;
        char const* autoFolder;
        char const* autoFile;
        char const* preview;
    } const cases[] = {
        {"Songs/Beat.xpj", "Songs/Beat_[AutoSave]", "Songs/Beat_[AutoSave]/Beat.xpj", "Songs/[Previews]/Beat.xpj.wav"},
        {"Beat.xpj", "Beat_[AutoSave]", "Beat_[AutoSave]/Beat.xpj", "[Previews]/Beat.xpj.wav"},
        {"/a/b.c/Two.Dots.xpj", "/a/b.c/Two.Dots_[AutoSave]", "/a/b.c/Two.Dots_[AutoSave]/Two.Dots.xpj",
         "/a/b.c/[Previews]/Two.Dots.xpj.wav"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(autoSaveFolder(c.project), c.autoFolder) << c.project;
        EXPECT_EQ(autoSaveFile(c.project), c.autoFile) << c.project;
        EXPECT_EQ(projectPreviewPath(c.project), c.preview) << c.project;
    }
}

}  // namespace
}  // namespace orvl
