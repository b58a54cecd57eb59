#pragma once
// The filter of every sample voice: 30 types over one state-variable stage,
// one-pole stages, two saturating ladders and three formant band passes. The
// voice sets the coefficients every 32 frames; process() runs per sample and
// costs a few multiply-adds per stage (tan/pow/log2 stay in set()).

#include <cstdint>

namespace orvl {

inline constexpr std::uint32_t kFilterTypeCount = 31;  // 0 "Off" to 30

// Display name of a filter type; "Off" for anything out of range.
char const* filterTypeName(std::uint32_t type);

struct PadFilter {
    struct Svf {
        float s1 = 0.0f;
        float s2 = 0.0f;
    };
    enum Out : int { Low = 0, High = 1, Band = 2, Notch = 3, BandBoost = 4 };
    struct Channel {
        Svf stage[4];
        float pole[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        Svf formant[3];
        float fb = 0.0f;  // ladder feedback
    };

    std::uint32_t type = 0;
    float g = 0.0f;
    float cutoff = 0.0f;
    float resonance = 0.0f;
    float rate = 0.0f;
    float boost = 1.0f;
    float k = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float k2 = 0.0f, b1 = 0.0f, b2 = 0.0f, b3 = 0.0f;
    float g1 = 0.0f, g2 = 0.0f, g3 = 0.0f;
    Channel state[2];

    // Coefficients for a cutoff in hertz (the caller keeps it within 16 ..
    // 0.49 x rate), a resonance 0..1, a type and a rate. Type 0 stores only the type.
    void set(std::uint32_t filterType, float cutoffHz, float res, float sampleRate);
    // The filter's set-up for any caller: the cutoff limited to 16 Hz ..
    // 0.49 x rate and the resonance to 0..1 (NaN gives the lower limit),
    // then set(). Type 0, or a rate that is not above 0, stores type 0 only.
    void setUp(std::uint32_t filterType, float cutoffHz, float res, float sampleRate);
    // The three formant tans of the vocal types from the cutoff and type.
    void setVocal();
    // Clears both channels' state (a voice does it when it starts).
    void clearState() { state[0] = Channel{}; state[1] = Channel{}; }

    // One sample of channel (lowest bit: 0 left, 1 right).
    float process(int channel, float x);
    // One state-variable stage with this filter's g and damping kk.
    float svf(Svf& s, float x, float kk, Out out) const;
};

}  // namespace orvl
