#pragma once
// The project's 80 Q-Link assignments: 10 banks of 8 controls. Slot 8b + s
// serves bank b and control s: 0 the slider, 1 to 3 the knobs, 4 to 7 the
// same with SHIFT held.

#include <array>
#include <cstdint>

#include "model/FieldDefaults.h"

namespace orvl {

// What a Q-Link drives; the same codes name the target of a packed automation
// address. Stored as their numbers in QLinkSlot::t and in documents.
enum class QLinkTarget : std::uint8_t {
    Off = 0,
    PadLevel = 1,
    PadPan = 2,
    PadTune = 3,
    PadCutoff = 4,
    PadResonance = 5,
    PadFilterEnv = 6,
    PadAttack = 7,
    PadDecay = 8,
    PadRelease = 9,
    PadSend = 10,
    PadStretch = 11,
    PadReverse = 12,
    PadEffect = 13,
    ProgramEffect = 14,
    TrackVolume = 15,
    TrackPan = 16,
    TrackSend = 17,
    TrackEffect = 18,
    TrackMute = 19,
    BusVolume = 20,
    BusEffect = 21,
    ReturnVolume = 22,
    ReturnEffect = 23,
    MainVolume = 24,
    MainEffect = 25,
    Tempo = 26,
    FlexMix = 27,
    MidiCc = 28,
    ProgramLevel = 29,
    ProgramPan = 30,
};

inline constexpr int kQLinkTargetCount = 31;
inline constexpr unsigned kQLinkLastTarget = kQLinkTargetCount - 1;

// The target a stored code names; codes past the last read as the last.
constexpr QLinkTarget qlinkTarget(unsigned code) {
    return static_cast<QLinkTarget>(code < kQLinkLastTarget ? code : kQLinkLastTarget);
}
constexpr std::uint8_t code(QLinkTarget target) { return static_cast<std::uint8_t>(target); }

struct QLinkSlot {
    std::uint8_t t = kT.def;       // the QLinkTarget code
    bool on = kOn.def;             // relative mode
    std::int16_t pad = kPad.def;   // -1 = not fixed
    std::int16_t trk = kTrk.def;   // -1 = not fixed
    std::uint8_t idx = kIdx.def;
    std::uint8_t fx = kFx.def;     // effect slot
    std::uint16_t set = kSet.def;  // setting (parameter) number
    float lo = kLo.def;
    float hi = kHi.def;

    bool operator==(QLinkSlot const&) const = default;

    static constexpr FieldSpec<std::uint8_t> kT{code(QLinkTarget::Off), 0, kQLinkLastTarget};
    static constexpr FieldSpec<bool> kOn{false};
    static constexpr FieldSpec<std::int16_t> kPad{-1, -1, 127};
    static constexpr FieldSpec<std::int16_t> kTrk{-1, -1, 127};
    static constexpr FieldSpec<std::uint8_t> kIdx{0, 0, 127};
    static constexpr FieldSpec<std::uint8_t> kFx{0, 0, 3};
    static constexpr FieldSpec<std::uint16_t> kSet{0, 0, 4095};
    static constexpr FieldSpec<float> kLo{0.0f, 0.0f, 1.0f};
    static constexpr FieldSpec<float> kHi{1.0f, 0.0f, 1.0f};
};

inline constexpr int kQLinkSlots = 80;
inline constexpr int kQLinkBanks = 10;

using QLinkSlots = std::array<QLinkSlot, kQLinkSlots>;

// The slider's light for its Q-Link (0xRRGGBB, 0 dark) at a value 0..1
// (below 0: the target has nothing to show): pans and tune bright at the
// ends and dark at the centre, the others by their value.
std::uint32_t qlinkSliderColour(QLinkSlot const& slot, double value);

// The assignments of a new project: pad level on every bank's slider, track
// volume on its slider with SHIFT, effect settings 0 to 5 on the first bank's knobs.
QLinkSlots defaultQLinks();

}  // namespace orvl
