// FIFOs named like theme files on the card and in the theme folder: the list,
// the import and the theme in use pass them over without waiting on them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FifoWatch.h"
#include "TempRoots.h"
#include "ui/ThemeFiles.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

TEST(ThemeFifo, TheListTheImportAndTheThemeInUsePassOverFifos) {
    test::TempRoots roots;
    fs::path const mine = roots.internal() / "Orvelin" / "Themes";
    fs::path const card = roots.external() / "Orvelin" / "Themes";
    fs::create_directories(mine);
    fs::create_directories(card);
    std::vector<std::string> const fifos = {(mine / "Pipe.json").string(), (card / "Pipe.json").string(),
                                            (roots.internal() / "Orvelin" / "theme.txt").string()};
    for (std::string const& f : fifos)
        ASSERT_TRUE(test::makeFifo(f)) << f;
    std::size_t listed = 0;
    themes::ImportResult imported;
    std::string inUse;
    EXPECT_EQ(test::readersWhile(fifos,
                                 [&] {
                                     listed = themes::list().size();
                                     imported = themes::importFromSd();
                                     inUse = themes::inUse();
                                 }),
              0);
    EXPECT_EQ(listed, static_cast<std::size_t>(kBuiltinThemes));
    EXPECT_EQ(imported.added, 0);
    EXPECT_EQ(imported.notReadable, (std::vector<std::string>{"Pipe (not a theme)"}));
    EXPECT_EQ(inUse, "Orvelin");
}

}  // namespace
}  // namespace orvl
