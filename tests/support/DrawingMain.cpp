// The main of every test program that draws. Pictures must not depend on
// what ran before them in the process, so the bundled typefaces are installed
// before the first test (and JUCE forgets any face it looked up earlier), and
// every test starts with pixel mode off and the first theme, whatever the
// test before it left.

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace {

void drawingDefaults() {
    orvl::fonts::applyPixelMode(false);
    orvl::theme() = orvl::themeByIndex(0);
}

class DrawingEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        orvl::fonts::installBundledFonts();
        juce::Typeface::clearTypefaceCache();
        drawingDefaults();
    }
};

class DrawingDefaults : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(::testing::TestInfo const&) override { drawingDefaults(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DrawingEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new DrawingDefaults);
    return RUN_ALL_TESTS();
}
