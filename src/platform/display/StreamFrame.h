#pragma once
// The frames of the remote screen stream as JPEG.

#include <cstdint>
#include <string>
#include <vector>

namespace orvl {

// RGB rows from the top, each pixel enlarged scale times in both directions,
// as JPEG at quality 0.92; empty when the sizes do not fit the bytes.
std::string encodeStreamFrame(std::vector<std::uint8_t> const& rgb, int width, int height, int scale);

}  // namespace orvl
