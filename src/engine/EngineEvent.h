#pragma once
// One record of the engine-to-UI ring: what the audio side changed in the
// music, applied to the UI's project when the UI drains the ring.

#include <cstdint>

namespace orvl {

struct EngineEvent {
    enum Kind : std::uint32_t { kNote = 0, kAutomation = 1, kReplaced = 2, kErased = 3 };

    std::uint32_t kind = kNote;
    std::uint32_t trackId = 0;
    std::uint32_t t = 0;  // the note's tick; a replaced range's first tick
    std::uint32_t d = 0;  // the note's length; a replaced range's length
    std::uint16_t n = 0;
    std::uint8_t v = 0;
    std::int16_t sl = -1;
    float tu = -1000.0f;
    float co = -1.0f;
    float at = -1.0f;
    float de = -1.0f;
    std::uint64_t serial = 0;  // automation: the engine's serial of the change
    std::uint32_t autoT = 0;
    std::uint32_t autoP = 0;
    std::int16_t autoTg = -1;
    std::uint8_t autoTy = 1;
    float autoV = 0.0f;
};

// Automation the engine applied to its copy, replayed into the next copy it gets.
struct JournalRecord {
    std::uint64_t serial = 0;
    std::uint32_t trackId = 0;
    std::uint32_t t = 0;
    std::uint32_t p = 0;
    std::int16_t tg = -1;
    std::int8_t ty = 1;
    float v = 0.0f;
};

}  // namespace orvl
