// Feeds arbitrary text to the Flex Beat bank reader: whatever it accepts
// holds 16 presets of finite, in-range points.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/xpj/FlexBank.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size > (1u << 20))
        return 0;
    orvl::FlexBank bank;
    if (!orvl::flex::parseBank(std::string(reinterpret_cast<char const*>(data), size), bank))
        return 0;
    for (auto const& preset : bank)
        for (auto const* env : {&preset.time, &preset.gain})
            for (auto const& pt : env->points)
                if (!std::isfinite(pt.x) || !(pt.y >= 0 && pt.y <= 1) || !(pt.curve >= -1 && pt.curve <= 1)) {
                    std::fprintf(stderr, "[orvelin] flex bank fuzz: a point out of range\n");
                    std::abort();
                }
    return 0;
}
