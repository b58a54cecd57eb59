/*
 * Turns raw RGB rows into a JPEG string, first blowing each pixel up into a square of scale by
 * scale. The sizes are checked before the image is made, then the image is filled row by row and
 * handed to JUCE's encoder; a failed check or a failed encode gives an empty string.
 */
#include "platform/display/StreamFrame.h"

#include <cstring>

#include <juce_graphics/juce_graphics.h>

namespace orvl {

std::string encodeStreamFrame(std::vector<std::uint8_t> const& rgb, int width, int height, int scale) {
    constexpr long long kLargest = 8192;  // per side, after scaling
    if (width <= 0 || height <= 0 || scale < 1)
        return {};
    // Widened before the multiply, so a large width times scale can't wrap an int and slip under
    // the limit.
    long long const outW = static_cast<long long>(width) * scale;
    long long const outH = static_cast<long long>(height) * scale;
    if (outW > kLargest || outH > kLargest ||
        rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        return {};
    juce::Image image(juce::Image::RGB, static_cast<int>(outW), static_cast<int>(outH), false);
    {
        juce::Image::BitmapData bits(image, juce::Image::BitmapData::writeOnly);
        std::size_t const rowBytes = static_cast<std::size_t>(bits.pixelStride) * static_cast<std::size_t>(outW);
        for (int i = 0; i < image.getHeight(); ++i) {
            std::uint8_t* to = bits.getLinePointer(i);
            // With scale 3, row 3 is built from input row 1, and rows 4 and 5 each copy the row
            // above.
            if (i % scale != 0) {  // the rows of one input row are alike
                std::memcpy(to, bits.getLinePointer(i - 1), rowBytes);
                continue;
            }
            std::uint8_t const* row = rgb.data() + static_cast<std::size_t>(i / scale) * static_cast<std::size_t>(width) * 3;
            for (int j = 0; j < image.getWidth(); ++j) {
                std::uint8_t const* px = row + static_cast<std::size_t>(j / scale) * 3;
                reinterpret_cast<juce::PixelRGB*>(to + j * bits.pixelStride)->setARGB(255, px[0], px[1], px[2]);
            }
        }
    }
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(0.92f);
    juce::MemoryOutputStream out(256);
    if (!jpeg.writeImageToStream(image, out))
        return {};
    return std::string(static_cast<char const*>(out.getData()), out.getDataSize());
}

}  // namespace orvl
