#pragma once
// A WAV file cut short inside its audio, as a copy that stopped on its way to
// the card leaves it: the header still declares the whole data chunk.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace orvl::test {

// Cuts the file halfway into its data chunk; false when it has no data chunk
// of at least 4 bytes, or the cut failed.
inline bool cutInsideData(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    std::string const b((std::istreambuf_iterator<char>(in)), {});
    auto le32 = [&b](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v |= std::uint32_t{static_cast<unsigned char>(b[at + i])} << (8 * i);
        return v;
    };
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::uint32_t const size = le32(at + 4);
        if (b.compare(at, 4, "data") == 0) {
            if (size < 4 || at + 8 + size > b.size())
                return false;
            std::error_code ec;
            std::filesystem::resize_file(path, at + 8 + size / 2, ec);
            return !ec;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

}  // namespace orvl::test
