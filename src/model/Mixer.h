#pragma once
// The mixer records the project holds: returns, channels, buses, USB outputs,
// the main compressor and the stem map.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/FieldDefaults.h"
#include "model/FxSlot.h"

namespace orvl {

struct FxReturn {
    std::array<FxSlot, 2> fx;
    float level = kLevel.def;
    float pan = kPan.def;
    bool mute = kMute.def;
    bool solo = kSolo.def;
    std::uint8_t outDest = kOutDest.def;  // 1 a bus, 2 an output (the main one by default)
    std::uint8_t outSub = kOutSub.def;
    std::uint8_t outBits = kOutBits.def;
    std::string name;  // empty shows the default return name

    bool operator==(FxReturn const&) const = default;

    static constexpr FieldSpec<float> kLevel{1.0f};
    static constexpr FieldSpec<float> kPan{0.0f};
    static constexpr FieldSpec<bool> kMute{false};
    static constexpr FieldSpec<bool> kSolo{false};
    static constexpr FieldSpec<std::uint8_t> kOutDest{2, 1, 2};
    static constexpr FieldSpec<std::uint8_t> kOutSub{0};
    static constexpr FieldSpec<std::uint8_t> kOutBits{3};
};

// Mixer channel n is the channel of track number n.
struct MixChannel {
    float level = kLevel.def;
    float pan = kPan.def;
    std::array<FxSlot, 4> fx;
    std::array<float, 4> sends{kSend.def, kSend.def, kSend.def, kSend.def};
    std::uint8_t outDest = kOutDest.def;  // 0 none, 1 a bus, 2 an output
    std::uint8_t outSub = kOutSub.def;
    std::uint8_t outBits = kOutBits.def;

    bool operator==(MixChannel const&) const = default;

    static constexpr FieldSpec<float> kLevel{1.0f};
    static constexpr FieldSpec<float> kPan{0.0f};
    static constexpr FieldSpec<float> kSend{0.0f};
    static constexpr FieldSpec<std::uint8_t> kOutDest{2, 0, 2};
    static constexpr FieldSpec<std::uint8_t> kOutSub{0};
    static constexpr FieldSpec<std::uint8_t> kOutBits{3};
};

struct MixBus {
    float level = kLevel.def;
    float pan = kPan.def;
    std::array<FxSlot, 4> fx;
    std::uint8_t outSub = kOutSub.def;  // a bus always feeds an output
    std::uint8_t outBits = kOutBits.def;
    bool mute = kMute.def;
    bool solo = kSolo.def;
    std::string name;  // empty shows the default bus name

    bool operator==(MixBus const&) const = default;

    static constexpr FieldSpec<float> kLevel{1.0f};
    static constexpr FieldSpec<float> kPan{0.0f};
    static constexpr FieldSpec<std::uint8_t> kOutSub{0};
    static constexpr FieldSpec<std::uint8_t> kOutBits{3};
    static constexpr FieldSpec<bool> kMute{false};
    static constexpr FieldSpec<bool> kSolo{false};
};

// One stereo USB output pair.
struct MixOut {
    float level = kLevel.def;
    float pan = kPan.def;
    std::array<FxSlot, 4> fx;

    bool operator==(MixOut const&) const = default;

    static constexpr FieldSpec<float> kLevel{1.0f};
    static constexpr FieldSpec<float> kPan{0.0f};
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
