#pragma once
// One entry of the take: what the current recording wrote, kept from being
// cut again by the replace recording of the same pass.

#include <cstdint>

namespace orvl {

struct TakeEntry {
    std::uint32_t trackId = 0;
    std::uint32_t tick = 0;
    std::uint32_t what = 0;  // note number or target code
    bool automation = false;
};

}  // namespace orvl
