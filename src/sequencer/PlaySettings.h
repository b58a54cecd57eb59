#pragma once
// The engine's copies of the metronome and track-mute settings. The App reads
// and stores the settings files; the sequencer and the sampler only read these.

#include <cstdint>

namespace orvl {

struct MetroSettings {
    std::int32_t playMode = 0;  // click: 0 Off, 1 Play, 2 Record, 3 Rec+Play
    std::int32_t countIn = 1;   // 0 Off, 1 Record, 2 Rec+Play
    std::int32_t rate = 0;      // 0 1/4, 1 1/8, 2 1/16, 3 1/4T, 4 1/8T
    std::int32_t reserved = 0;  // carried in copies, neither stored nor read
    float level = 0.5f;
    float accentLevel = 0.7f;
    std::int32_t countBars = 1;  // 1 to 8

    bool operator==(MetroSettings const&) const = default;
};

// The Track Mute setting: 1 holds back the notes of muted tracks, any other
// value leaves muting to the sampler (audio).
using TrackMuteType = std::uint8_t;
inline constexpr TrackMuteType kMuteEvents = 1;

}  // namespace orvl
