#pragma once
// PNG goldens of drawn screens. A picture matches when at most 0.5 % of its
// pixels differ by more than 16 in a channel. A mismatch writes the picture
// and its difference next to the test run (golden-failures/). Remake the
// goldens, then look at every changed one before committing:
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sequence/orvl_test_screens_sequence --gtest_filter='*Golden*'
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/app/orvl_test_app --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <juce_graphics/juce_graphics.h>

namespace orvl::test {

inline bool writePng(juce::Image const& image, juce::File const& file) {
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out);
}

inline ::testing::AssertionResult matchesGolden(juce::Image const& image, std::string const& name) {
    juce::File const golden = juce::File(ORVL_GOLDEN_DIR).getChildFile(name + ".png");
    char const* remake = std::getenv("ORVL_REMAKE_GOLDENS");
    if (remake && *remake == '1') {
        if (!writePng(image, golden))
            return ::testing::AssertionFailure() << "cannot write " << golden.getFullPathName();
        return ::testing::AssertionSuccess();
    }
    juce::Image const want = juce::ImageFileFormat::loadFrom(golden);
    if (!want.isValid())
        return ::testing::AssertionFailure() << "no golden " << golden.getFullPathName();
    if (want.getWidth() != image.getWidth() || want.getHeight() != image.getHeight())
        return ::testing::AssertionFailure() << name << ": size differs from the golden";
    juce::Image diff(juce::Image::RGB, image.getWidth(), image.getHeight(), true);
    int off = 0;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            juce::Colour const a = image.getPixelAt(x, y), b = want.getPixelAt(x, y);
            int const d = std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                    std::abs(a.getBlue() - b.getBlue())});
            if (d > 16) {
                ++off;
                diff.setPixelAt(x, y, juce::Colours::white);
            }
        }
    }
    int const allowed = image.getWidth() * image.getHeight() / 200;
    if (off <= allowed)
        return ::testing::AssertionSuccess();
    juce::File const dir = juce::File::getCurrentWorkingDirectory().getChildFile("golden-failures");
    writePng(image, dir.getChildFile(name + ".png"));
    writePng(diff, dir.getChildFile(name + "-diff.png"));
    return ::testing::AssertionFailure() << name << ": " << off << " pixels off (at most " << allowed
                                         << "); see " << dir.getFullPathName();
}

}  // namespace orvl::test
