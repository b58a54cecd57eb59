#pragma once
// The ids of the sequences the engine's sequencer and sampler point into,
// noted before a project copy is swapped in and found again in the new one.

#include <cstdint>
#include <vector>

namespace orvl {

struct EngineIds {
    std::uint32_t current = 0;
    std::uint32_t next = 0;
    std::uint32_t samplerSequence = 0;
    std::vector<std::uint32_t> pending;  // per pending entry; 0 = none
    std::vector<std::uint32_t> repeats;
};

}  // namespace orvl
