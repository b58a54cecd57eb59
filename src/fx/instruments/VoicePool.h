#pragma once
// How the built-in instruments give a note its voice.
//
// VoicePool: the polyphonic ones' fixed voices and the order in which a
// note takes one: the voice that already plays its key (the last one, were
// there two), else the first free voice, else a steal, tried step by step
// (each instrument names its own steps, most take the oldest released
// voice), else the oldest voice of all; a steal's ties go to the lower
// index. Stamps are whole numbers: a float counter stops growing after 2^24
// notes and would age every later voice alike. What a chosen voice does (a
// fade-out of what it played, a pending note) stays with the instrument.
//
// HeldKeys: the mono instruments' keys held down, oldest first, for their
// last-note priority.
//
// Both run on the audio thread on fixed storage.

#include <algorithm>
#include <cstdint>

namespace orvl::fx {

// The length of a voice's fade-out before its next note: `seconds` at
// `rate` in whole frames, at least one.
inline std::int32_t fadeFrames(float rate, float seconds) { return std::max(1, static_cast<int>(rate * seconds)); }

// A steal step: among the voices `eligible` accepts, the one `measure`
// puts lowest.
template <class Eligible, class Measure>
struct Lowest {
    Eligible eligible;
    Measure measure;
};
template <class Eligible, class Measure>
Lowest(Eligible, Measure) -> Lowest<Eligible, Measure>;

inline constexpr auto stampOf = [](auto const& v) { return v.stamp; };

// The steal step that takes the oldest of the voices `eligible` accepts.
template <class Eligible>
constexpr auto oldestOf(Eligible eligible) {
    return Lowest{eligible, stampOf};
}

// V needs a `std::uint64_t stamp`, which the pool sets.
template <class V, int N>
struct VoicePool {
    using Voice = V;
    enum class How : std::uint8_t { kSameKey, kFree, kStolen };
    struct Choice {
        int index;
        How how;
    };

    Voice voices[N];
    std::uint64_t noteCounter = 0;  // notes given a voice; the newest voice's stamp

    // The voice a note goes to; `same` tells a voice that plays the note's
    // key, `free` an unused one; each steal step is a Lowest.
    template <class Same, class Free, class... Steps>
    Choice choose(Same same, Free free, Steps const&... steps) const {
        int i = last(same);
        if (i >= 0)
            return {i, How::kSameKey};
        i = first(free);
        if (i >= 0)
            return {i, How::kFree};
        ((i = i < 0 ? lowest(steps.eligible, steps.measure) : i), ...);
        if (i < 0)
            i = lowest([](Voice const&) { return true; }, stampOf);
        return {i, How::kStolen};
    }

    // Voice i as the newest.
    Voice& give(int i) {
        voices[i].stamp = ++noteCounter;
        return voices[i];
    }

    template <class Is>
    bool any(Is is) const {
        return first(is) >= 0;
    }

private:
    template <class Is>
    int first(Is is) const {
        for (int i = 0; i < N; ++i)
            if (is(voices[i]))
                return i;
        return -1;
    }
    template <class Is>
    int last(Is is) const {
        for (int i = N - 1; i >= 0; --i)
            if (is(voices[i]))
                return i;
        return -1;
    }
    // The lowest value stays in hand: read again through the index, it
    // would chain every comparison to a load.
    template <class Is, class Measure>
    int lowest(Is is, Measure measure) const {
        int best = -1;
        decltype(measure(voices[0])) low{};
        for (int i = 0; i < N; ++i) {
            if (!is(voices[i]))
                continue;
            auto const m = measure(voices[i]);
            if (best < 0 || m < low) {
                best = i;
                low = m;
            }
        }
        return best;
    }
};

struct HeldKeys {
    static constexpr int kMax = 128;

    std::int32_t keys[kMax]{};
    std::int32_t count = 0;

    // Key becomes the newest; a key held again moves up, and with kMax held
    // the oldest gives way.
    void press(int key) {
        release(key);
        if (count == kMax)
            drop(0);
        keys[count++] = key;
    }
    // Takes key out wherever it stands.
    void release(int key) {
        for (std::int32_t i = 0; i < count; ++i) {
            if (keys[i] == key) {
                drop(i);
                return;
            }
        }
    }
    bool empty() const { return count == 0; }
    // The newest key; only while one is held.
    int top() const { return keys[count - 1]; }
    void clear() { count = 0; }

private:
    void drop(std::int32_t i) {
        for (std::int32_t j = i + 1; j < count; ++j)
            keys[j - 1] = keys[j];
        --count;
    }
};

}  // namespace orvl::fx
