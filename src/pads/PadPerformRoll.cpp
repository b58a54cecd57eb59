/*
 * Turns one press into timed notes: orders them, derives the strum step from the velocity, then
 * walks the list giving out velocity and delay. Random choices draw from the caller's state in a
 * fixed sequence, so adding or moving a draw changes the results for a given seed.
 */
#include "pads/PadPerformRoll.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace orvl {

double ppNextRandom(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits over 2^24 stay below 1.
    return static_cast<double>(state >> 8) / 16777216.0;
}

std::vector<RolledNote> ppRoll(std::vector<int> notes, PadPerformSettings const& settings, unsigned char velocity,
                               std::uint32_t& random) {
    switch (settings.order) {
        case PPOrder::Up: std::sort(notes.begin(), notes.end()); break;
        case PPOrder::Down: std::sort(notes.begin(), notes.end(), std::greater<>()); break;
        case PPOrder::Random:
            for (std::size_t i = notes.size(); i >= 2; --i) {
                auto const j = static_cast<std::size_t>(ppNextRandom(random) * static_cast<double>(i));
                std::swap(notes[i - 1], notes[std::min(j, i - 1)]);
            }
            break;
        default: break;
    }
    double const roll = std::max(settings.roll, 0);
    double const v = velocity;
    double step = roll;
    if (settings.rollVelocity == PPRollVel::HigherSlower)
        step = roll * v / 127.0;
    else if (settings.rollVelocity == PPRollVel::LowerSlower)
        step = roll * (1.0 - v / 254.0);
    double const spread = std::trunc(static_cast<double>(settings.velocityRandom) * 127.0);
    std::vector<RolledNote> out;
    out.reserve(notes.size());
    double sum = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        long vel = velocity;
        if (settings.velocityRandom > 0)
            vel += std::lround((2.0 * ppNextRandom(random) - 1.0) * spread);
        RolledNote n;
        n.note = notes[i];
        n.velocity = static_cast<std::uint8_t>(std::clamp(vel, 1L, 127L));
        n.delay = std::max(sum, 0.0);
        out.push_back(n);
        // The delay is a running sum, so the first note gets 0, and no draw is made after the
        // last.
        if (i + 1 < notes.size())
            sum += step * (1.0 - static_cast<double>(settings.rollRandom) * ppNextRandom(random));
    }
    return out;
}

}  // namespace orvl
