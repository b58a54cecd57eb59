#pragma once
// The low end of a stretch of a sample, filtered without phase shift, and the
// frames where it crosses zero: the material of a short looping bass tone.

#include <cstdint>
#include <string>
#include <vector>

#include "model/AudioPool.h"

namespace orvl {

struct BassTone {
    SampleAudio tone;                     // low-passed mono of the analysed range
    std::vector<std::uint64_t> crossings;  // frames of tone where the sign changes, ascending

    // Fills tone and crossings from frames start to end of audio (end 0 = the end).
    void analyse(SampleAudio const& audio, std::uint64_t start, std::uint64_t end, float cutoff);

    // The tone of `oscillations` cycles from crossing `startCrossing`: frames a to b,
    // b exclusive. False when the crossings do not hold such a span.
    bool span(int startCrossing, int oscillations, std::uint64_t& a, std::uint64_t& b) const;
    // Pitch of that span in Hz; 0 when there is no span.
    double pitch(int startCrossing, int oscillations) const;
    // How many crossings a tone of `oscillations` cycles can start on (0 or less: none).
    long long startCount(int oscillations) const;

    // "A2" for 110 Hz; "-" for 0 Hz or less.
    static std::string noteName(double hz);
};

}  // namespace orvl
