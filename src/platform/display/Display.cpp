/*
 * Chooses the display for the run and turns a drawn image into the 32-bit rows that a display
 * buffer holds. The conversion picks one of three pixel loops by image format, then blacks out
 * whatever the image does not cover. It writes every visible pixel of the target, so nothing of an
 * older frame remains in a reused buffer.
 */
#include "platform/display/Display.h"

#include "platform/display/DrmDisplay.h"
#include "platform/display/MemoryDisplay.h"
#include "platform/SysRoot.h"

#include <algorithm>
#include <cstring>

#include <juce_graphics/juce_graphics.h>

namespace orvl {

// The display comes back closed: until open() succeeds, present() returns without drawing.
std::unique_ptr<Display> makeDisplay() {
    if (sys::headless())
        return std::make_unique<MemoryDisplay>();
    return std::make_unique<DrmDisplay>();
}

void convertFrame(juce::Image const& image, std::uint8_t* dst, std::uint32_t pitch, int width, int height) {
    juce::Image::BitmapData const bits(image, juce::Image::BitmapData::readOnly);
    int const rows = std::min(height, image.getHeight());
    // Clamped at zero so that the fill after the pixel loops never gets a length beyond the row.
    int const cols = std::max(0, std::min(width, image.getWidth()));
    bool const rgb = image.getFormat() == juce::Image::RGB;
    for (int y = 0; y < height; ++y) {
        // Rows are found by pitch, which may be larger than width * 4; the padding bytes are left
        // untouched.
        std::uint8_t* out = dst + static_cast<std::size_t>(y) * pitch;
        if (y >= rows) {
            std::memset(out, 0, static_cast<std::size_t>(width) * 4);
            continue;
        }
        if (rgb) {
            std::uint8_t const* in = bits.getLinePointer(y);
            int const stride = bits.pixelStride;
            for (int x = 0; x < cols; ++x, in += stride, out += 4) {
                out[0] = in[0];  // blue
                out[1] = in[1];  // green
                out[2] = in[2];  // red
                out[3] = 0;
            }
        } else if (image.getFormat() == juce::Image::ARGB) {
            // The colour as getPixelColour gives it (unpremultiplied), without its per-pixel dispatch.
            std::uint8_t const* in = bits.getLinePointer(y);
            int const stride = bits.pixelStride;
            for (int x = 0; x < cols; ++x, in += stride, out += 4) {
                // A copy, since unpremultiply changes the pixel in place and the image is only
                // being read. Alpha is then dropped: red stored as 64 at alpha 128 goes out as
                // about 127, not darkened.
                juce::PixelARGB p = *reinterpret_cast<juce::PixelARGB const*>(in);
                p.unpremultiply();
                out[0] = p.getBlue();
                out[1] = p.getGreen();
                out[2] = p.getRed();
                out[3] = 0;
            }
        } else {
            for (int x = 0; x < cols; ++x, out += 4) {
                std::uint32_t const argb = bits.getPixelColour(x, y).getARGB();
                out[0] = static_cast<std::uint8_t>(argb);
                out[1] = static_cast<std::uint8_t>(argb >> 8);
                out[2] = static_cast<std::uint8_t>(argb >> 16);
                out[3] = 0;
            }
        }
        // Each loop leaves out just past the last copied pixel. With width 320 and an image 300
        // wide, this clears 80 bytes; at equal widths it clears none.
        std::memset(out, 0, static_cast<std::size_t>(width - cols) * 4);
    }
}

}  // namespace orvl
