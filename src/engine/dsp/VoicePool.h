#pragma once
// How a note is given its voice, for the built-in instruments and the sampler.
//
// chooseVoice: the order in which a note takes one of a run of voices: the voice that already plays its key (the last one, were
// there two), else the first free voice, else a steal, tried step by step
// (each instrument names its own steps, most take the oldest released
// voice), else the oldest voice of all; a steal's ties go to the lower
// index. What a chosen voice does (a fade-out of what it played, a pending
// note) stays with its user.
//
// VoicePool: the polyphonic instruments' fixed voices, their stamps and the
// choice over them, with the oldest voice of all as the last steal. Stamps
// are whole numbers: a float counter stops growing after 2^24 notes and
// would age every later voice alike.
//
// HeldKeys: the mono instruments' keys held down, oldest first, for their
// last-note priority.
//
// Both run on the audio thread on fixed storage.

#include <algorithm>
#include <cstdint>

namespace orvl {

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

enum class VoiceHow : std::uint8_t { kSameKey, kFree, kStolen };
struct VoiceChoice {
    int index;  // -1: no step took a voice
    VoiceHow how;
};

namespace voice_choice {

template <class V, class Is>
int first(V const* voices, int count, Is is) {
    for (int i = 0; i < count; ++i)
        if (is(voices[i]))
            return i;
    return -1;
}
template <class V, class Is>
int last(V const* voices, int count, Is is) {
    for (int i = count - 1; i >= 0; --i)
        if (is(voices[i]))
            return i;
    return -1;
}
// The lowest value stays in hand: read again through the index, it would
// chain every comparison to a load.
template <class V, class Is, class Measure>
int lowest(V const* voices, int count, Is is, Measure measure) {
    int best = -1;
    decltype(measure(voices[0])) low{};
    for (int i = 0; i < count; ++i) {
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

}  // namespace voice_choice

// The voice a note goes to among voices[0..count); `same` tells a voice that
// plays the note's key, `free` an unused one; each steal step is a Lowest,
// tried in turn.
template <class V, class Same, class Free, class... Steps>
VoiceChoice chooseVoice(V const* voices, int count, Same same, Free free, Steps const&... steps) {
    int i = voice_choice::last(voices, count, same);
    if (i >= 0)
        return {i, VoiceHow::kSameKey};
    i = voice_choice::first(voices, count, free);
    if (i >= 0)
        return {i, VoiceHow::kFree};
    ((i = i < 0 ? voice_choice::lowest(voices, count, steps.eligible, steps.measure) : i), ...);
    return {i, VoiceHow::kStolen};
}

// V needs a `std::uint64_t stamp`, which the pool sets.
template <class V, int N>
struct VoicePool {
    using Voice = V;
    using How = VoiceHow;
    using Choice = VoiceChoice;

    Voice voices[N];
    std::uint64_t noteCounter = 0;  // notes given a voice; the newest voice's stamp

    // The voice a note goes to, as chooseVoice, the oldest voice of all
    // when no step takes one.
    template <class Same, class Free, class... Steps>
    Choice choose(Same same, Free free, Steps const&... steps) const {
        return chooseVoice(voices, N, same, free, steps..., oldestOf([](Voice const&) { return true; }));
    }

    // Voice i as the newest.
    Voice& give(int i) {
        voices[i].stamp = ++noteCounter;
        return voices[i];
    }

    template <class Is>
    bool any(Is is) const {
        return voice_choice::first(voices, N, is) >= 0;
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

}  // namespace orvl
