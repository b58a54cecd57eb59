#pragma once
// Tempo and key of a sample's audio: a decimated mono analysis signal near
// 11 kHz, the tempo from its spectral flux by autocorrelation, and a 12-bin
// pitch-class profile matched against the major and minor key profiles.
// Pure computation on float audio: no state, safe on several threads at once
// (the program screen and the sample editor each run them on a thread of
// their own). Each call allocates its buffers once.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace orvl {

struct SampleAudio;

namespace detect {

// The analysis signal; an empty one has rate 0.
struct Mono {
    std::vector<float> samples;
    double rate = 0.0;  // the source rate over the decimation factor
};

// The tonic names of key indices mod 12 (sharps only).
inline constexpr std::array<char const*, 12> keyName{"C", "C#", "D", "D#", "E", "F",
                                                     "F#", "G", "G#", "A", "A#", "B"};

// "C maj" .. "B maj" for 0..11, "C min" .. "B min" for 12..23; empty for any other index.
std::string keyText(int key);

// The decimation factor for a source rate: rate / 11025 rounded, at least 1.
int decimation(double rate);
// The low-pass taps for a factor m: 8m + 1 of them, adding up to 1.
std::vector<float> lowpass(int factor);

// Frames [from, min(to, frames)) mixed to mono, low-passed and decimated.
Mono mono(SampleAudio const& audio, std::size_t from, std::size_t to);
// Beats per minute rounded to 0.1, or 0 when the signal shows none.
double bpm(Mono const& signal);
// The pitch-class profile, index 0 = C; all zeros for a signal under 4096 samples.
std::array<double, 12> chroma(Mono const& signal);
// The key index (0..11 major, 12..23 minor) that best fits a profile, -1 for none.
int keyOf(std::array<double, 12> const& profile);
// The key of a signal at least one second long, else -1.
int key(Mono const& signal);

}  // namespace detect
}  // namespace orvl
