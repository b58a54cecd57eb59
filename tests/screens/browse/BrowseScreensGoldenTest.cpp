// The four browsers as their screens draw them, against PNG goldens: seven
// entries with the second file selected, the SHIFT keys, and an empty folder.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/browse/orvl_test_screens_browse --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "TempRoots.h"
#include "screens/browse/BrowseScreens.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// One browser of the table: the name goes into the golden's file name, the extension is what its
// files must end in to be listed, and make builds the screen on a given host.
struct Kind {
    char const* name;
    char const* extension;
    std::function<std::unique_ptr<IScreen>(ScreenHost&)> make;
};

// Finds the navigation state behind either browser base. The pointer cast gives null when it
// doesn't fit, so the second base is tried; the reference cast then throws std::bad_cast if that
// doesn't fit either.
SampleSelectNav& navOf(IScreen& screen) {
    if (auto* p = dynamic_cast<PreviewBrowser*>(&screen))
        return p->nav;
    return dynamic_cast<FolderBrowser&>(screen).nav;
}

TEST(BrowserScreens, EachBrowserMatchesItsGoldens) {
    Kind const kinds[] = {
        {"samples", ".wav", [](ScreenHost& h) { return std::make_unique<SampleSelectScreenA>(h); }},
        {"projects", ".xpj", [](ScreenHost& h) { return makeProjectBrowser(h, false); }},
        {"programs", ".xpm", [](ScreenHost& h) { return std::make_unique<ProgramBrowseScreenA>(h, ""); }},
        {"sequences", ".sxq", [](ScreenHost& h) { return std::make_unique<SequenceBrowseScreenA>(h, ""); }},
    };
    for (Kind const& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // New folders for each browser, so files with another kind's extension are never in the
        // list. Declared before the host and the screen, they are also removed after both.
        TempRoots roots;
        for (char const* folder : {"Drums", "Loops"})
            fs::create_directories(roots.internal() / folder);
        for (char const* file : {"Kick", "Snare", "Hat", "Clap", "Tom"})
            std::ofstream(roots.internal() / (std::string(file) + kind.extension)) << "x";
        FakeScreenHost host;
        std::unique_ptr<IScreen> screen = kind.make(host);
        SampleSelectNav& nav = navOf(*screen);
        // Reads the folder again now that the files exist, so the list doesn't depend on what the
        // constructor read.
        nav.reload();
        // Two folders and five files; a wrong count would make the index below point at something
        // else.
        ASSERT_EQ(nav.entries.size(), 7u);
        // The folders hold places 0 and 1, so the files begin at 2.
        nav.selected = 3;  // the second file
        for (bool shift : {false, true}) {
            juce::Image image(juce::Image::RGB, 320, 240, true);
            {
                juce::Graphics g(image);
                screen->draw(g, 320, 240, shift, false);
            }
            // Gives names such as "browser-samples" and "browser-samples-shift".
            EXPECT_TRUE(matchesGolden(image, std::string("browser-") + kind.name + (shift ? "-shift" : "")));
        }
        // Nothing was written to the external root, so the same screen now shows its empty state.
        nav.openFolderOn(roots.external().string(), true);  // the empty card
        ASSERT_TRUE(nav.entries.empty());
        juce::Image image(juce::Image::RGB, 320, 240, true);
        {
            juce::Graphics g(image);
            screen->draw(g, 320, 240, false, false);
        }
        EXPECT_TRUE(matchesGolden(image, std::string("browser-") + kind.name + "-empty"));
    }
}

}  // namespace
}  // namespace orvl::test
