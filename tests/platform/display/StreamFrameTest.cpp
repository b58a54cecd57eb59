/*
 * Feeds packed RGB bytes to encodeStreamFrame and decodes the JPEG it returns, to check that
 * scaling doubles pixels in place. A second test passes sizes that do not fit the buffer or make
 * no sense and expects an empty string.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "platform/display/StreamFrame.h"

namespace orvl::test {
namespace {

TEST(StreamFrame, ScaleTwoDoublesEveryPixel) {
    int const w = 320, h = 240;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    // Quadrants of four colours, and one white column and row that must come out two pixels wide.
    auto colourAt = [&](int x, int y) -> juce::Colour {
        if (x == 100 || y == 60)
            return juce::Colours::white;
        static juce::Colour const q[4] = {juce::Colour(0xFFC00000), juce::Colour(0xFF00C000),
                                          juce::Colour(0xFF0000C0), juce::Colour(0xFF808000)};
        // The right half adds 1 and the lower half adds 2, so (200, 30) takes entry 1 and (30,
        // 200) entry 2.
        return q[(x >= w / 2) + 2 * (y >= h / 2)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            juce::Colour const c = colourAt(x, y);
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            p[0] = c.getRed(), p[1] = c.getGreen(), p[2] = c.getBlue();
        }
    std::string const jpeg = encodeStreamFrame(rgb, w, h, 2);
    ASSERT_GT(jpeg.size(), 4u);
    // A JPEG stream begins with the bytes FF D8.
    EXPECT_EQ(static_cast<unsigned char>(jpeg[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(jpeg[1]), 0xD8);
    juce::Image const out = juce::ImageFileFormat::loadFrom(jpeg.data(), jpeg.size());
    ASSERT_TRUE(out.isValid());
    ASSERT_EQ(out.getWidth(), 640);
    ASSERT_EQ(out.getHeight(), 480);
    // JPEG is lossy, so each channel may differ by up to 39.
    auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) < 40 && std::abs(a.getGreen() - b.getGreen()) < 40 &&
               std::abs(a.getBlue() - b.getBlue()) < 40;
    };
    // Output columns 200 and 201 both halve to source column 100, and row 121 halves to row 60, so
    // these points hit the white lines. The others lie inside the quadrants.
    for (auto [x, y] : {std::pair{20, 20}, std::pair{200, 21}, std::pair{201, 300}, std::pair{600, 121},
                        std::pair{400, 400}, std::pair{620, 470}, std::pair{30, 400}})
        EXPECT_TRUE(near(out.getPixelAt(x, y), colourAt(x / 2, y / 2))) << x << "," << y;
}

TEST(StreamFrame, BadSizesGiveNothing) {
    std::vector<std::uint8_t> const rgb(4 * 4 * 3, 0x40);
    struct Case {
        // The buffer holds 48 bytes, while 5x4 would need 60. In the last case 0x40000000 times 4
        // is 2^32, which no longer fits in 32 bits.
        int w, h, scale;
    } const cases[] = {{4, 4, 0}, {0, 4, 1}, {4, -1, 1}, {5, 4, 1}, {4, 4, 100000}, {0x40000000, 0x40000000, 4}};
    for (auto const& c : cases)
        EXPECT_TRUE(encodeStreamFrame(rgb, c.w, c.h, c.scale).empty()) << c.w << "x" << c.h << "*" << c.scale;
    // The same buffer is accepted at its true size, so the refusals above come from the sizes
    // alone.
    EXPECT_FALSE(encodeStreamFrame(rgb, 4, 4, 1).empty());
}

}  // namespace
}  // namespace orvl::test
