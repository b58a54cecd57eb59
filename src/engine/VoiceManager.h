#pragma once
// The sampler's voice choice: which of its voices a new layer takes, and the
// chokes that end sounding voices early (a pad's or a program's voice limit,
// a mute group, a pad's cuts, a mono program's previous note). It works on
// the sampler's voices in place, on the audio thread, and allocates nothing:
// its scratch is sized with the voices.

#include <cstdint>
#include <vector>

#include "engine/Voice.h"

namespace orvl {

struct Pad;

class VoiceManager {
public:
    static constexpr std::uint32_t kChokeFrames = 192;

    // `eventFrame` is the sampler's frame of the event being played.
    VoiceManager(std::vector<Voice>& voices, std::uint32_t const& eventFrame);

    // A free voice, else the oldest dying one, else the oldest; -1 with no voices.
    int chooseSlot() const noexcept;
    // A 192-frame fade from the event's frame (at once for frame 0).
    void choke(Voice& v) const noexcept;
    // Chokes the oldest note of owner's program (with sameNote, of that
    // note and tag alone) until fewer than `limit` notes sound.
    void limitPolyphony(std::uint32_t owner, std::uint32_t programId, int limit, bool sameNote, unsigned short note,
                        std::uint16_t tag) noexcept;
    // A pad's note silences the other notes of its mute group and the pads it cuts.
    void chokeGroups(std::uint32_t owner, std::uint32_t programId, Pad const& pad, unsigned short note) noexcept;
    // Every voice of owner's program: a mono program's new note ends the last.
    void chokeProgram(std::uint32_t owner, std::uint32_t programId) noexcept;

    std::size_t scratchCapacity() const { return scratch_.capacity(); }

private:
    std::vector<Voice>& voices_;
    std::uint32_t const& eventFrame_;
    std::vector<std::uint64_t> scratch_;  // the serials of the notes a limit counts
};

}  // namespace orvl
