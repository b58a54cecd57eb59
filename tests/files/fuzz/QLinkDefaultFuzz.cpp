// The user's Q-Link default file over arbitrary text: a failed read leaves the
// slots and the mask exactly as they were; a read keeps every field inside its
// limits, bank 1 on and no bank past 10, and what it read writes and reads
// back to the same slots and mask.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/QLinkJson.h"

namespace {

using namespace orvl;

void require(bool ok, char const* what) {
    if (!ok) {
        std::fprintf(stderr, "broken rule: %s\n", what);
        std::abort();
    }
}

bool inLimits(QLinkSlot const& q) {
    return q.t <= kQLinkLastTarget && q.pad >= -1 && q.pad <= 127 && q.trk >= -1 && q.trk <= 127 && q.idx <= 127 &&
           q.fx <= 3 && q.set <= 4095 && std::isfinite(q.lo) && std::isfinite(q.hi) && q.lo >= 0 && q.lo <= 1 &&
           q.hi >= 0 && q.hi <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    std::string const text(reinterpret_cast<char const*>(data), size);
    QLinkSlots const before = defaultQLinks();
    QLinkSlots slots = before;
    std::uint16_t mask = 0xBEEF;
    if (!qlinkDefaultFromJsonText(text, slots, mask)) {
        require(slots == before && mask == 0xBEEF, "a failed read changes nothing");
        return 0;
    }
    require((mask & 1u) != 0 && mask <= 0x3FF, "bank 1 on, ten banks at most");
    for (QLinkSlot const& q : slots)
        require(inLimits(q), "every field inside its limits");
    QLinkSlots again = before;
    std::uint16_t againMask = 0;
    require(qlinkDefaultFromJsonText(qlinkDefaultToJsonText(slots, mask), again, againMask), "a written file reads");
    require(again == slots && againMask == mask, "a written file reads back the same");
    return 0;
}
