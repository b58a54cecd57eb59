#pragma once
// The mixer records the project holds: returns, channels, buses, USB outputs,
// the main compressor and the stem map.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/FxSlot.h"

namespace orvl {

struct FxReturn {
    std::array<FxSlot, 2> fx;
    float level = 1.0f;
    float pan = 0.0f;
    bool mute = false;
    bool solo = false;
    std::uint8_t outDest = 2;  // the main output
    std::uint8_t outSub = 0;
    std::uint8_t outBits = 3;
    std::string name;  // empty shows the default return name

    bool operator==(FxReturn const&) const = default;
};

// Mixer channel n is the channel of track number n.
struct MixChannel {
    float level = 1.0f;
    float pan = 0.0f;
    std::array<FxSlot, 4> fx;
    std::array<float, 4> sends{};
    std::uint8_t outDest = 2;
    std::uint8_t outSub = 0;
    std::uint8_t outBits = 3;

    bool operator==(MixChannel const&) const = default;
};

struct MixBus {
    float level = 1.0f;
    float pan = 0.0f;
    std::array<FxSlot, 4> fx;
    std::uint8_t outSub = 0;  // a bus always feeds an output
    std::uint8_t outBits = 3;
    bool mute = false;
    bool solo = false;
    std::string name;  // empty shows the default bus name

    bool operator==(MixBus const&) const = default;
};

// One stereo USB output pair.
struct MixOut {
    float level = 1.0f;
    float pan = 0.0f;
    std::array<FxSlot, 4> fx;

    bool operator==(MixOut const&) const = default;
};

// Knob positions, each 0 to 1; color and bypass count as on at 0.5 and above.
struct MainComp {
    float attack = 0.69f;
    float release = 0.41f;
    float amount = 0.11f;
    float inBoost = 0.0f;
    float color = 0.0f;
    float bypass = 1.0f;

    bool operator==(MainComp const&) const = default;
};

// The tracks and returns whose mix forms one stem when resampling with stems.
struct Stem {
    std::string name;
    std::vector<std::int32_t> tracks;
    std::vector<std::int32_t> returns;

    bool operator==(Stem const&) const = default;
};

}  // namespace orvl
