#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/FileKinds.h"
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

// Where an older auto-save is kept: beside the project under a name no
// program takes for its auto-save, within 255 bytes and never cutting a
// character in two.
TEST(CompanionPaths, TheKeptAutoSaveFolderIsANameOfItsOwn) {
    std::string const longStem = std::string(226, 'a') + "\xc3\xa9\xc3\xa9" + "bbbb";  // two two-byte letters in it
    struct Case {
        std::string project;
        int n;
        std::string want;
    } const cases[] = {
        {"Songs/Beat.xpj", 1, "Songs/Beat (AutoSave 2026-12-31 23.36)"},
        {"Songs/Beat.xpj", 2, "Songs/Beat (AutoSave 2026-12-31 23.36 2)"},
        {"Two.Dots.xpj", 1, "Two.Dots (AutoSave 2026-12-31 23.36)"},
        // 234 + 28 bytes would pass 255: 227 fit, which would cut the first é in two.
        {"/c/" + longStem + ".xpj", 1, "/c/" + std::string(226, 'a') + " (AutoSave 2026-12-31 23.36)"},
        {"/c/" + longStem + ".xpj", 12, "/c/" + std::string(224, 'a') + " (AutoSave 2026-12-31 23.36 12)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.project + " " + std::to_string(c.n));
        std::string const kept = keptAutoSaveFolder(c.project, "2026-12-31 23.36", c.n);
        EXPECT_EQ(kept, c.want);
        std::string const name = std::filesystem::path(kept).filename().string();
        EXPECT_LE(name.size(), 255u);
        EXPECT_FALSE(isSystemFolder(kept, {})) << "the browsers list it";
        EXPECT_NE(kept, autoSaveFolder(c.project));
    }
}

}  // namespace
}  // namespace orvl
