// The MIDI configuration page's pictures: the plain list, and the start time
// being edited with its minutes marked, scrolled to the bottom.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/browse/orvl_test_screens_browse --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <string>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "screens/browse/MidiConfigScreen.h"

namespace orvl::test {
namespace {

// The App's record, kept here.
struct ConfigCalls final : MidiConfigCalls {
    MidiConfig config;
    MidiConfig midiConfig() override { return config; }
    void setMidiConfig(MidiConfig const& c) override { config = c; }
};

TEST(MidiConfigPage, PicturesMatchTheirGoldens) {
    FakeScreenHost host;
    ConfigCalls calls;
    MidiConfig& config = calls.config;
    config.syncOut = 2;
    config.mtcRate = 2;
    config.mtcStartH = 1;
    config.mtcStartM = 23;
    config.mtcStartS = 45;
    config.mtcStartF = 12;
    MidiConfigScreenA page(host, host, &calls);

    struct Case {
        char const* name;
        int row;
        int part;
        bool editing;
    };
    Case const cases[] = {{"midi-config", 2, 0, false}, {"midi-config-start", MidiConfig::kStartRow, 1, true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        page.nav.row = c.row;
        page.nav.part = c.part;
        page.nav.scroll(config);
        juce::Image image(juce::Image::RGB, 320, 240, true);
        {
            juce::Graphics g(image);
            page.draw(g, 320, 240, false, c.editing);
        }
        EXPECT_TRUE(matchesGolden(image, c.name));
    }
    EXPECT_EQ(page.nav.first, 2) << "the start row is the ninth of eleven";
}

}  // namespace
}  // namespace orvl::test
