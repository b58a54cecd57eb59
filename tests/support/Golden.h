#pragma once
// PNG goldens of drawn screens. A pixel is off when a channel differs from
// the golden by more than kGoldenLevels; a picture matches with at most
// kGoldenPixels pixels off, room for antialiasing only: a changed digit moves
// far more (the drawing tests plant one to pin it). A mismatch writes the
// picture and its difference next to the test run (golden-failures/). The
// fonts, pixel mode and theme come from the drawing programs' main
// (DrawingMain.cpp), so a picture is the same whatever ran before it. Remake
// the goldens, then look at every changed one before committing:
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sequence/orvl_test_screens_sequence --gtest_filter='*Golden*'
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/app/orvl_test_app --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <juce_graphics/juce_graphics.h>

namespace orvl::test {

inline constexpr int kGoldenLevels = 16;
inline constexpr int kGoldenPixels = 8;

inline bool writePng(juce::Image const& image, juce::File const& file) {
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out);
}

inline juce::File goldenFile(std::string const& name) {
    return juce::File(ORVL_GOLDEN_DIR).getChildFile(name + ".png");
}

// The pixels of `image` off from `want` (-1 when the sizes differ), marked
// white in `diff` when given.
inline int pixelsOff(juce::Image const& image, juce::Image const& want, juce::Image* diff = nullptr) {
    if (want.getWidth() != image.getWidth() || want.getHeight() != image.getHeight())
        return -1;
    if (diff)
        *diff = juce::Image(juce::Image::RGB, image.getWidth(), image.getHeight(), true);
    int off = 0;
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            juce::Colour const a = image.getPixelAt(x, y), b = want.getPixelAt(x, y);
            int const d = std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                    std::abs(a.getBlue() - b.getBlue())});
            if (d > kGoldenLevels) {
                ++off;
                if (diff)
                    diff->setPixelAt(x, y, juce::Colours::white);
            }
        }
    }
    return off;
}

inline ::testing::AssertionResult matchesGolden(juce::Image const& image, std::string const& name) {
    juce::File const golden = goldenFile(name);
    char const* remake = std::getenv("ORVL_REMAKE_GOLDENS");
    if (remake && *remake == '1') {
        if (!writePng(image, golden))
            return ::testing::AssertionFailure() << "cannot write " << golden.getFullPathName();
        return ::testing::AssertionSuccess();
    }
    juce::Image const want = juce::ImageFileFormat::loadFrom(golden);
    if (!want.isValid())
        return ::testing::AssertionFailure() << "no golden " << golden.getFullPathName();
    juce::Image diff;
    int const off = pixelsOff(image, want, &diff);
    if (off < 0)
        return ::testing::AssertionFailure() << name << ": size differs from the golden";
    if (off <= kGoldenPixels)
        return ::testing::AssertionSuccess();
    juce::File const dir = juce::File::getCurrentWorkingDirectory().getChildFile("golden-failures");
    writePng(image, dir.getChildFile(name + ".png"));
    writePng(diff, dir.getChildFile(name + "-diff.png"));
    return ::testing::AssertionFailure() << name << ": " << off << " pixels off (at most " << kGoldenPixels
                                         << "); see " << dir.getFullPathName();
}

}  // namespace orvl::test
