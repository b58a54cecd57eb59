#pragma once
// The filter of every sample voice: 30 types over one state-variable stage,
// one-pole stages, two saturating ladders and three formant band passes. The
// voice sets the coefficients every 32 frames; process() runs per sample and
// costs a few multiply-adds per stage (tan/pow/log2 stay in set()). run() is
// the same arithmetic over a run of frames of both channels, and
// runFilterLanes the same again for up to eight voices of one type side by
// side, one lane per channel: a filter's chain of dependent operations is
// long, and only other voices give the machine independent work meanwhile.
// Every form gives the bits process() gives.

#include <cstdint>

namespace orvl {

inline constexpr std::uint32_t kFilterTypeCount = 31;  // 0 "Off" to 30

// Display name of a filter type; "Off" for anything out of range.
char const* filterTypeName(std::uint32_t type);

// The coefficients a filter runs with (T: a float, or one value per lane).
template <class T>
struct FilterCoefsOf {
    T g{};
    T cutoff{};
    T resonance{};
    T rate{};
    T boost{1.0f};
    T k{}, a1{}, a2{}, a3{};
    T k2{}, b1{}, b2{}, b3{};
    T g1{}, g2{}, g3{};
};

// A filter's coefficients and type apart from its running state: what a
// voice keeps of each update when its filter runs after the rest of its block.
struct PadFilterCoefs : FilterCoefsOf<float> {
    std::uint32_t type = 0;
};

struct PadFilter : PadFilterCoefs {
    template <class T>
    struct SvfOf {
        T s1{};
        T s2{};
    };
    using Svf = SvfOf<float>;
    enum Out : int { Low = 0, High = 1, Band = 2, Notch = 3, BandBoost = 4 };
    template <class T>
    struct ChannelOf {
        SvfOf<T> stage[4];
        T pole[4] = {};
        SvfOf<T> formant[3];
        T fb{};  // ladder feedback
    };
    using Channel = ChannelOf<float>;

    Channel state[2];

    // Coefficients for a cutoff in hertz (the caller keeps it within 16 ..
    // 0.49 x rate), a resonance 0..1, a type and a rate. Type 0 stores only the type.
    void set(std::uint32_t filterType, float cutoffHz, float res, float sampleRate) noexcept;
    // The filter's set-up for any caller: the cutoff limited to 16 Hz ..
    // 0.49 x rate and the resonance to 0..1 (NaN gives the lower limit),
    // then set(). Type 0, or a rate that is not above 0, stores type 0 only.
    void setUp(std::uint32_t filterType, float cutoffHz, float res, float sampleRate) noexcept;
    // The three formant tans of the vocal types from the cutoff and type.
    void setVocal() noexcept;
    // Clears both channels' state (a voice does it when it starts).
    void clearState() { state[0] = Channel{}; state[1] = Channel{}; }

    // One sample of channel (lowest bit: 0 left, 1 right).
    float process(int channel, float x) noexcept;
    // n frames of both channels in place: what process() gives sample by
    // sample, left then right.
    void run(float* left, float* right, int n) noexcept;
    // One state-variable stage with this filter's g and damping kk.
    float svf(Svf& s, float x, float kk, Out out) const noexcept;
};

// One voice's share of runFilterLanes: its filter, both channels of its run
// (filtered in place) and the coefficients it takes on along the run,
// segment s from frame segAt[s] on (segAt[0] is 0).
struct FilterLane {
    PadFilter* filter = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    int frames = 0;
    int segments = 0;
    int const* segAt = nullptr;
    PadFilterCoefs const* coefs = nullptr;
};

inline constexpr int kFilterLaneVoices = 8;
inline constexpr int kFilterLaneFrames = 256;

// The voices of a type worth filtering side by side at once: four for the
// kernels whose state and coefficients at eight voices would not stay near
// the registers (the vocal formants, the six- and eight-pole high passes),
// kFilterLaneVoices for the rest.
int filterLaneVoices(std::uint32_t type) noexcept;

// Up to kFilterLaneVoices voices whose coefficients are all of `type`, each
// at most kFilterLaneFrames frames, filtered side by side: each voice's
// frames and final state are what its own process() calls give. The
// filters' coefficients are left as the last segment of each has them.
void runFilterLanes(std::uint32_t type, FilterLane const* voices, int count) noexcept;

}  // namespace orvl
