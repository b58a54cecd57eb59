#pragma once
// The metronome and track-mute settings as values. The settings files
// (SettingsFiles.h) read and write them; the sequencer and the sampler keep
// copies and only read them.

#include <cstdint>
#include <string>

namespace orvl {

// The metronome ("metronome.txt"); levels are 0 to 1, stored in percent.
struct MetroSettings {
    int playMode = 0;  // click: 0 Off, 1 Play, 2 Record, 3 Rec+Play
    int countIn = 1;   // 0 Off, 1 Record, 2 Rec+Play
    int rate = 0;      // 0 1/4, 1 1/8, 2 1/16, 3 1/4T, 4 1/8T
    int spare = 0;     // carried in copies, never stored nor read
    float level = 0.5f;
    float accentLevel = 0.7f;
    int countBars = 1;  // 1 to 8

    // Writes the file through a temporary ".part" file; false (and no
    // temporary left) on any failure. Does not create the folder.
    bool save(std::string const& path) const;
    bool operator==(MetroSettings const&) const = default;
};

// The Track Mute setting: 1 holds back the notes of muted tracks, any other
// value leaves muting to the sampler (audio).
using TrackMuteType = std::uint8_t;
inline constexpr TrackMuteType kMuteEvents = 1;

}  // namespace orvl
