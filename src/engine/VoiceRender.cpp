// A voice by runs of frames: the same rules as the per-frame steps in
// Voice.cpp, stage by stage over plain arrays. Positions and interpolation
// first, then the envelopes, the fades and the mute ramp, the filter, and the
// gains into the bus. Every value comes out of the same operations in the
// same order as the per-frame steps, so the output is the same bit for bit;
// what changes is that each stage runs as a tight loop, the filter with its
// coefficients worked out once per run. Runs on the audio thread or an audio
// worker: nothing allocates.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/dsp/Float4.h"
#include "engine/Voice.h"
#include "engine/WarpStretch.h"

namespace orvl {

// ---- envelope by runs ----

template <bool Curved, bool Values>
int AmpEnv::runStage(float* out, int n) noexcept {
    // One stage of attack, decay or release until it ends or the run does;
    // the frames done. The shape is that of shape(): linear or by the curve.
    // The clock and the stage's settings sit in locals, the clock written
    // back on the way out: out could alias the members as far as the
    // compiler knows, and a store and reload per frame would lengthen each
    // chain of additions and products. Without Values only the last frame's
    // value is worked out: the one next() would leave.
    double t = elapsed, c = curveValue, ph = phase;
    double const cf = curveFactor;
    float const dt = frameTime, ps = phaseStep;
    auto const shapeOf = [&](float norm) {
        if constexpr (Curved)
            return std::min((c - 1.0) * norm, 1e30);
        else
            return std::min(ph, 1.0);
    };
    // The frames until the stage ends (negative: it ended on the last of them) or the run does.
    auto const stageRun = [&](auto const& valueAt, float limit) {
        int k = 0;
        float v = value;
        bool ended = false;
        for (; k < n; ++k) {
            if (Values || k == n - 1)
                v = valueAt();
            t += dt;  // advanceClock
            c *= cf;
            ph += ps;
            if (t >= limit) {
                ended = true;
                ++k;
                break;
            }
            if constexpr (Values)
                out[k] = std::max(v, 0.0f);
        }
        value = v;
        elapsed = t;
        curveValue = c;
        phase = ph;
        return ended ? -k : k;
    };
    // The stage that follows with its value, on the frame that ended this one.
    auto const ends = [&](int k, std::int32_t next, float v) {
        stage = next;
        value = v;
        if constexpr (Values)
            out[-k - 1] = std::max(v, 0.0f);
        return -k;
    };
    switch (stage) {
    case Attack: {
        float const a = attack, norm = attackNorm;
        int const k = stageRun([&] { return a <= 0.0f ? 1.0f : static_cast<float>(shapeOf(norm)); }, a);
        if (k >= 0)
            return k;
        elapsed = 0.0;
        return ends(k, Hold, 1.0f);
    }
    case Decay: {
        float const d = decay, norm = decayNorm, depth = 1.0f - sustain;
        int const k = stageRun([&] { return 1.0f - depth * (d <= 0.0f ? 1.0f : static_cast<float>(shapeOf(norm))); }, d);
        return k >= 0 ? k : ends(k, Sustain, sustain);
    }
    case Release: {
        float const r = release, norm = releaseNorm, from = releaseLevel;
        int const k = stageRun([&] { return r <= 0.0f ? 0.0f : from * (1.0f - static_cast<float>(shapeOf(norm))); }, r);
        return k >= 0 ? k : ends(k, Idle, 0.0f);
    }
    default: return 0;
    }
}

template <bool Values>
int AmpEnv::runAs(float* out, int n) noexcept {
    int k = 0;
    while (k < n) {
        switch (stage) {
        case Idle:
            value = 0.0f;
            if constexpr (Values)
                out[k] = 0.0f;
            return k + 1;
        case Sustain: {
            value = sustain;
            if constexpr (Values)
                std::fill(out + k, out + n, std::max(value, 0.0f));
            return n;
        }
        case Hold:
            for (; k < n; ++k) {
                value = 1.0f;
                elapsed += frameTime;
                if constexpr (Values)
                    out[k] = 1.0f;
                if (elapsed >= hold) {
                    stage = Decay;
                    enterStage(decay, decayCurve);
                    ++k;
                    break;
                }
            }
            break;
        case Attack: case Decay: case Release: {
            float const curve = stage == Attack ? attackCurve : stage == Decay ? decayCurve : releaseCurve;
            int const m = curve == 0.0f ? runStage<false, Values>(out + k, n - k) : runStage<true, Values>(out + k, n - k);
            k += m;
            if (stage == Idle)
                return k;
            break;
        }
        default:
            if constexpr (Values)
                std::fill(out + k, out + n, std::max(value, 0.0f));
            return n;
        }
    }
    return n;
}

int AmpEnv::run(float* out, int n) noexcept { return runAs<true>(out, n); }

void AmpEnv::skip(int n) noexcept {
    if (n > 0)
        runAs<false>(nullptr, n);
}

// ---- the frame-at-a-time reference ----

int Voice::renderFrames(float* left, float* right, int frames, float gainLeft, float gainRight) noexcept {
    int done = 0;
    for (int i = 0; i < frames; ++i) {
        float in[2];
        readAt(in);
        bool const ok = emit(left, right, i, in[0], in[1], gainLeft, gainRight);
        done = i + 1;
        if (!advance(step)) {
            active = false;
            break;
        }
        glide();
        if (!ok) {
            active = false;
            break;
        }
    }
    return done;
}

int Voice::emitFrames(float* left, float* right, int from, float const* inLeft, float const* inRight, int n,
                      float gainLeft, float gainRight) noexcept {
    int i = 0;
    for (; i < n; ++i)
        if (!emit(left, right, from + i, inLeft[i], inRight[i], gainLeft, gainRight)) {
            active = false;
            return i + 1;
        }
    return i;
}

// ---- positions by runs ----

void Voice::holdFade(VoiceRun& run, int at, float gain, float step) noexcept {
    run.fadeAt = at;
    run.fadeGain = fadeGain;
    run.fadeStep = fadeStep;
    fadeGain = gain;
    fadeStep = step;
}

template <int Channels, bool Glide>
int Voice::readRunAs(VoiceRun& run, int n) noexcept {
    // The sample's frames as readFrame reads them where both frames lie in
    // the data (almost always), readFrame itself elsewhere; the loop
    // crossfade as readAt blends it; the move as advance makes it, kept in
    // locals while no boundary is crossed. Channels 0: the count read at run time.
    float* const outLeft = run.in[0];
    float* const outRight = run.in[1];
    float const* const data = audio->data.data();
    std::uint64_t const size = audio->data.size();
    std::uint64_t const channels = Channels > 0 ? static_cast<std::uint64_t>(Channels) : audio->channels;
    std::uint64_t const right = channels > 1 ? 1 : 0;
    float const gain0 = fadeGain, step0 = fadeStep;
    double const upper = tailReverse ? tailEnd : end;
    double const lower = loopMode ? loopPoint : start;
    double const fadeFrom = end - xfade;
    double const loopSpan = end - loopPoint;
    // Frames at positions 0 <= at < readable have both their frames in the data.
    std::uint64_t const pairs = channels > 0 && size > right + channels ? (size - 1 - right) / channels : 0;
    double const readable = static_cast<double>(pairs);
    double at = pos;
    double by = step;
    bool ahead = forward;
    bool blend = ahead && !(xfade <= 0.0);
    // The stretch a run of frames may cover without a boundary, a frame
    // outside the data or the crossfade: below `until` going forward, from
    // `from` on going back (NaN anywhere leaves it empty). Inside it a frame
    // reads without checks and moves with one compare.
    double until = 0.0, from = 0.0;
    bool fast = false;
    auto const bounds = [&] {
        fast = !Glide && by >= 0.0 && (ahead ? at >= 0.0 : at < readable);
        until = readable;
        if (!(upper >= until))
            until = upper;
        if (blend && !(fadeFrom >= until))
            until = fadeFrom;
        from = 0.0;
        if (!(lower <= from))
            from = lower;
    };
    bounds();
    auto const lerp = [&](int k) {
        auto const i = static_cast<std::int64_t>(at);  // 0 <= at < 2^53: the cut is the floor
        auto const t = static_cast<float>(at - static_cast<double>(i));
        float const* a = data + static_cast<std::uint64_t>(i) * channels;
        float const* b = a + channels;
        outLeft[k] = a[0] + t * (b[0] - a[0]);
        outRight[k] = a[right] + t * (b[right] - a[right]);
    };
    // Positions on their grid: from one power of two to the next, every
    // double is a whole multiple of one unit, at = A x unit with A in
    // [2^52, 2^53), and a step rounds A +- by / unit to the nearest whole
    // number. Unless by / unit ends in exactly one half (a tie, which rounds
    // by A's parity), each step moves A by the same whole number m while the
    // position stays between the two powers: the positions the additions
    // one by one give, counted at once and read without a chain of
    // additions. The frames read from k on (at most `most`), at moved past
    // them; -1 when the step cannot go by the grid.
    auto const gridRun = [&](int k, int most) -> int {
        constexpr std::uint64_t kTop = std::uint64_t{1} << 52;
        constexpr double kTwo53 = 9007199254740992.0;
        if (!(at >= 1.0))
            return 0;  // below 1 a unit is finer than a frame's fraction can hold
        std::uint64_t const bits = std::bit_cast<std::uint64_t>(at);
        int const biased = static_cast<int>(bits >> 52);
        int const shift = 1075 - biased;  // at = A x 2^-shift, 0 <= shift <= 52 below `readable`
        if (shift < 0)
            return -1;
        auto const pos0 = static_cast<std::int64_t>((bits & (kTop - 1)) | kTop);
        double const unit = std::bit_cast<double>(static_cast<std::uint64_t>(biased - 52) << 52);
        double const scale = std::bit_cast<double>(static_cast<std::uint64_t>(2098 - biased) << 52);
        double const b = by * scale;  // a power of two: exact
        if (!(b < 4503599627370496.0))
            return -1;
        auto const whole = static_cast<std::int64_t>(b);
        double const part = b - static_cast<double>(whole);
        if (part == 0.5)
            return -1;
        std::int64_t const m = whole + (part > 0.5 ? 1 : 0);
        std::int64_t room = 0;  // how far A may move and stay inside
        if (ahead) {
            if (!(until >= 0.0))
                return 0;
            double const lim = std::min(until * scale, kTwo53);
            auto top = static_cast<std::int64_t>(lim);  // the positions below lim: up to ceil(lim) - 1
            if (static_cast<double>(top) < lim)
                ++top;
            room = top - 1 - pos0;
        } else {
            double const lim = from * scale;
            if (!(lim <= kTwo53))
                return 0;
            auto bottom = static_cast<std::int64_t>(lim);  // the positions from lim on, above the power of two
            if (static_cast<double>(bottom) < lim)
                ++bottom;
            room = pos0 - std::max<std::int64_t>(bottom, static_cast<std::int64_t>(kTop) + 1);
        }
        if (room < 0)
            return 0;
        int const count = static_cast<int>(m > 0 ? std::min<std::int64_t>(room / m, most) : most);
        std::uint64_t const mask = (std::uint64_t{1} << shift) - 1;
        std::int64_t const move = ahead ? m : -m;
        std::int64_t p = pos0;
        int j = 0;
        if constexpr (Channels == 2) {
            // Four frames at a time: each frame's pair of stereo frames in one
            // load, the interpolation on four lanes (left and right of two
            // frames), the float operations of the frame by frame form.
            for (; j + 4 <= count; j += 4) {
                std::uint64_t u[4];
                Float4 f[4];
                float t[4];
                for (int q = 0; q < 4; ++q) {
                    u[q] = static_cast<std::uint64_t>(p);
                    p += move;
                    f[q] = load4(data + (u[q] >> shift) * 2);
                    t[q] = static_cast<float>(static_cast<double>(static_cast<std::int64_t>(u[q] & mask)) * unit);
                }
                Float4 const a01 = __builtin_shufflevector(f[0], f[1], 0, 1, 4, 5);
                Float4 const b01 = __builtin_shufflevector(f[0], f[1], 2, 3, 6, 7);
                Float4 const a23 = __builtin_shufflevector(f[2], f[3], 0, 1, 4, 5);
                Float4 const b23 = __builtin_shufflevector(f[2], f[3], 2, 3, 6, 7);
                Float4 const t01{t[0], t[0], t[1], t[1]}, t23{t[2], t[2], t[3], t[3]};
                Float4 const r01 = a01 + t01 * (b01 - a01);  // l0 r0 l1 r1
                Float4 const r23 = a23 + t23 * (b23 - a23);
                store4(outLeft + k + j, evens4(r01, r23));
                store4(outRight + k + j, odds4(r01, r23));
            }
        } else if constexpr (Channels == 1) {
            // Four frames at a time, both sides the one channel.
            typedef float Float2 __attribute__((vector_size(8)));
            for (; j + 4 <= count; j += 4) {
                Float2 f[4];
                Float4 t;
                for (int q = 0; q < 4; ++q) {
                    auto const u = static_cast<std::uint64_t>(p);
                    p += move;
                    std::memcpy(&f[q], data + (u >> shift), sizeof f[q]);
                    t[q] = static_cast<float>(static_cast<double>(static_cast<std::int64_t>(u & mask)) * unit);
                }
                Float4 const ab01 = __builtin_shufflevector(f[0], f[1], 0, 1, 2, 3);  // a0 b0 a1 b1
                Float4 const ab23 = __builtin_shufflevector(f[2], f[3], 0, 1, 2, 3);
                Float4 const a = evens4(ab01, ab23), b = odds4(ab01, ab23);
                Float4 const r = a + t * (b - a);
                store4(outLeft + k + j, r);
                store4(outRight + k + j, r);
            }
        }
        for (; j < count; ++j, p += move) {
            auto const u = static_cast<std::uint64_t>(p);
            // at - floor(at), exactly as the double subtraction gives it
            auto const t = static_cast<float>(static_cast<double>(static_cast<std::int64_t>(u & mask)) * unit);
            float const* a = data + (u >> shift) * channels;
            float const* b1 = a + channels;
            outLeft[k + j] = a[0] + t * (b1[0] - a[0]);
            outRight[k + j] = a[right] + t * (b1[right] - a[right]);
        }
        at = static_cast<double>(p) * unit;
        return count;
    };
    bool grid = true;
    for (int k = 0; k < n; ++k) {
        if (fast) {
            while (k < n) {
                if (grid) {
                    int const c = gridRun(k, n - k);
                    if (c < 0)
                        grid = false;
                    else
                        k += c;
                    if (k == n)
                        break;
                }
                // One frame by the addition: a power of two or a bound comes, or the step has no grid.
                double const next = ahead ? at + by : at - by;
                if (!(ahead ? next < until : next >= from))
                    break;
                lerp(k++);
                at = next;
            }
            if (k == n)
                break;
        }
        float l = 0.0f, r = 0.0f;
        bool read = false;
        if (std::fabs(at) < 9.0e15) {
            auto i = static_cast<std::int64_t>(at);
            if (static_cast<double>(i) > at)
                --i;
            if (i >= 0 && (static_cast<std::uint64_t>(i) + 1) * channels + right < size) {
                auto const t = static_cast<float>(at - static_cast<double>(i));
                float const* a = data + static_cast<std::uint64_t>(i) * channels;
                float const* b = a + channels;
                l = a[0] + t * (b[0] - a[0]);
                r = a[right] + t * (b[right] - a[right]);
                read = true;
            }
        }
        if (!read) {
            float frame[2];
            readFrame(at, frame);
            l = frame[0];
            r = frame[1];
        }
        if (blend) {
            double const mirror = at - loopSpan;
            if (!(at < fadeFrom || mirror < 0.0)) {
                auto w = static_cast<float>(std::clamp((end - at) / xfade, 0.0, 1.0));
                if (xfadeSCurve)
                    w = w * w * (3.0f - 2.0f * w);
                float other[2];
                readFrame(mirror, other);
                l = w * l + (1.0f - w) * other[0];
                r = w * r + (1.0f - w) * other[1];
            }
        }
        outLeft[k] = l;
        outRight[k] = r;
        double const next = ahead ? at + by : at - by;
        bool const inside = ahead ? next < upper : next >= lower;
        if (inside && next > -9.0e15 && next < 9.0e15) {
            at = next;
        } else {
            pos = at;
            bool const armed = tailArmed;
            if (move(by) == Move::RanOut) {
                run.ranOut = true;
                return k + 1;
            }
            at = pos;
            ahead = forward;
            blend = ahead && !(xfade <= 0.0);
            bounds();
            grid = true;
            if (armed && !tailArmed)
                holdFade(run, k + 1, gain0, step0);  // emit sees it from the next frame on
        }
        if constexpr (Glide) {
            pos = at;
            glide();
            by = step;
        }
    }
    pos = at;
    return n;
}

int Voice::readRun(VoiceRun& run, int n) noexcept {
    n = std::clamp(n, 0, kRun);
    run.ranOut = false;
    run.fadeAt = -1;
    if (!audio) {
        float const gain0 = fadeGain, step0 = fadeStep;
        for (int k = 0; k < n; ++k) {
            run.in[0][k] = run.in[1][k] = 0.0f;
            bool const armed = tailArmed;
            if (!advance(step)) {
                run.ranOut = true;
                return k + 1;
            }
            if (armed && !tailArmed)
                holdFade(run, k + 1, gain0, step0);
            glide();
        }
        return n;
    }
    bool const gliding = glideStep != 0.0;
    switch (audio->channels) {
    case 1: return gliding ? readRunAs<1, true>(run, n) : readRunAs<1, false>(run, n);
    case 2: return gliding ? readRunAs<2, true>(run, n) : readRunAs<2, false>(run, n);
    default: return gliding ? readRunAs<0, true>(run, n) : readRunAs<0, false>(run, n);
    }
}

// ---- envelopes, fades and mute by runs ----

namespace {

// The same type, cutoff, resonance and rate: the set-up that keeps every
// coefficient as it is.
bool sameSetUp(PadFilterCoefs const& a, PadFilterCoefs const& b) {
    return a.type == b.type && std::bit_cast<std::uint32_t>(a.cutoff) == std::bit_cast<std::uint32_t>(b.cutoff) &&
           std::bit_cast<std::uint32_t>(a.resonance) == std::bit_cast<std::uint32_t>(b.resonance) &&
           std::bit_cast<std::uint32_t>(a.rate) == std::bit_cast<std::uint32_t>(b.rate);
}

}  // namespace

void Voice::blockEvents(int index) noexcept {
    if (keyUpAt >= 0 && index >= keyUpAt) {
        held = false;
        keyUpAt = -1;
        if (trigger == 2)
            release();
    }
    if (releaseAt >= 0 && index >= releaseAt) {
        releaseAt = -1;
        release();
    }
    if (chokeAt >= 0 && index >= chokeAt) {
        chokeAt = -1;
        if (fadeLeft < 0) {
            fadeLeft = static_cast<std::int32_t>(chokeLen);
            fadeLen = static_cast<std::int32_t>(chokeLen);
        }
    }
}

void Voice::shapeRun(VoiceRun& run, int from, int n) noexcept {
    n = std::clamp(n, 0, kRun);
    bool const filtered = filterType != 0;
    run.segments = 0;
    run.unity = true;
    if (filtered) {
        run.segAt[0] = 0;
        run.coefs[0] = filter;
        run.segments = 1;
    }
    // Steady: an update read the filter envelope holding its sustain, so
    // every later update of the run works out the same coefficients, until
    // a block event (a release) moves the envelope on.
    bool steady = false;
    // Ahead: the filter envelope went on through frame j already, the frame
    // of its update: the span before took that frame into its skip.
    bool ahead = false;
    int j = 0;
    while (j < n) {
        // Frame j starts a span in which nothing but the frame count changes:
        // no block event, no filter update that changes anything, no start
        // of the tail fade.
        if (run.fadeAt == j) {
            fadeGain = run.fadeGain;
            fadeStep = run.fadeStep;
        }
        blockEvents(from + j);
        int e = n;
        for (std::int32_t const at : {keyUpAt, releaseAt, chokeAt})
            if (at >= 0)
                e = std::min(e, at - from);
        if (run.fadeAt > j)
            e = std::min(e, run.fadeAt);
        bool update = false;
        int untilUpdate = 0;
        if (filtered) {
            steady = steady && filterEnv.stage == AmpEnv::Sustain && filterCount >= 0 && filterCount <= 31;
            untilUpdate = std::max(0, 31 - filterCount);
            update = !steady && untilUpdate == 0;
            if (!steady)
                e = std::min(e, j + (update ? 32 : untilUpdate));
        }
        int const m = e - j;
        float* const amp = run.amp + j;
        float* const factor = run.factor + j;

        // Amplitude envelope: the frames through the one it goes idle in.
        int stop = ampEnv.run(amp, m);
        bool ends = ampEnv.stage == AmpEnv::Idle;
        int silentEnd = 0;  // 1 when the voice ends on a frame that adds nothing
        if (fadeStep > 0.0f) {
            for (int i = 0; i < stop; ++i) {
                fadeGain -= fadeStep;
                if (fadeGain <= 0.0f) {
                    stop = i;
                    ends = true;
                    silentEnd = 1;
                    break;
                }
                amp[i] *= fadeGain;
            }
        }
        if (filtered && steady) {
            // The updates in the span change nothing: the frame count goes
            // round them (it starts over after 31) and the envelope holds.
            filterEnv.skip(m);
            filterCount = (filterCount + m) % 32;
        } else if (filtered) {
            // Only the envelope's value at an update counts: the frames between go by skip.
            int skip = m;
            if (update) {
                if (!ahead)
                    filterEnv.next();
                ahead = false;
                filterCount = 0;
                updateFilter();
                // Coefficients that stayed (the set-up of a held envelope) go on in the segment before.
                if (!sameSetUp(run.coefs[run.segments - 1], filter)) {
                    run.segAt[run.segments] = j;
                    run.coefs[run.segments] = filter;
                    ++run.segments;
                }
                steady = filterEnv.stage == AmpEnv::Sustain;  // this update read the sustain level
                --skip;
            }
            // A span that ends on the next update's frame takes that frame
            // along, unless a release comes there first: skip works out the
            // value of its last frame, the one the update reads.
            ahead = !update && e == j + untilUpdate && e < n && keyUpAt - from != e && releaseAt - from != e;
            if (skip + (ahead ? 1 : 0) > 0)
                filterEnv.skip(skip + (ahead ? 1 : 0));
            filterCount += skip;
        }
        // Hard fade and mute ramp. A factor of 1 on every frame so far is
        // not written: mixRun leaves it out (x times 1 is x).
        bool const steadyGain = fadeLeft < 0 && muteGain == muteTarget;
        if (run.unity && !(steadyGain && muteGain == 1.0f)) {
            std::fill(run.factor, run.factor + j, 1.0f);
            run.unity = false;
        }
        if (steadyGain) {
            if (!run.unity)
                std::fill(factor, factor + stop, 1.0f * muteGain);
        } else {
            for (int i = 0; i < stop; ++i) {
                factor[i] = gainStep();
                if (!active) {
                    stop = i + 1;
                    ends = true;
                    silentEnd = 0;
                    break;
                }
            }
        }
        if (ends) {
            active = false;
            run.frames = j + stop;
            run.done = j + stop + silentEnd;
            return;
        }
        j = e;
    }
    if (run.fadeAt >= n) {
        fadeGain = run.fadeGain;
        fadeStep = run.fadeStep;
    }
    run.frames = run.done = n;
}

// ---- filter and mix by runs ----

void Voice::filterRun(VoiceRun& run) noexcept {
    for (int s = 0; s < run.segments; ++s) {
        int const at = run.segAt[s];
        int const to = std::min(s + 1 < run.segments ? run.segAt[s + 1] : run.frames, run.frames);
        static_cast<PadFilterCoefs&>(filter) = run.coefs[s];
        if (to > at)
            filter.run(run.in[0] + at, run.in[1] + at, to - at);
    }
    if (run.segments > 0)
        static_cast<PadFilterCoefs&>(filter) = run.coefs[run.segments - 1];
}

namespace {

// Four frames at a time with a peak per lane: a maximum is one of its
// inputs, so the lanes' maximum is the frame by frame one. Unity: the
// factor is 1 on every frame and left out.
template <bool Unity>
float mixFrames(VoiceRun const& run, float* outL, float* outR, float gainLeft, float gainRight, float peak) {
    float const* const inL = run.in[0];
    float const* const inR = run.in[1];
    int const n = run.frames;
    int i = 0;
    Float4 const gl = splat4(gainLeft), gr = splat4(gainRight);
    Float4 peaks = splat4(peak);
    // in x amp x factor x gain, in that order as emit forms it.
    auto const times = [&run](auto x, int at) {
        if constexpr (Unity)
            return x;
        else if constexpr (std::is_same_v<decltype(x), float>)
            return x * run.factor[at];
        else
            return x * load4(run.factor + at);
    };
    for (; i + 4 <= n; i += 4) {
        Float4 const a = load4(run.amp + i);
        Float4 const l = times(load4(inL + i) * a, i) * gl;
        Float4 const r = times(load4(inR + i) * a, i) * gr;
        store4(outL + i, load4(outL + i) + l);
        store4(outR + i, load4(outR + i) + r);
        peaks = max4(peaks, max4(abs4(l), abs4(r)));
    }
    float p = peak;
    for (int lane = 0; lane < 4; ++lane)
        p = std::max(p, peaks[lane]);
    for (; i < n; ++i) {
        float const l = times(inL[i] * run.amp[i], i) * gainLeft;
        float const r = times(inR[i] * run.amp[i], i) * gainRight;
        outL[i] += l;
        outR[i] += r;
        p = std::max(p, std::max(std::fabs(l), std::fabs(r)));
    }
    return p;
}

}  // namespace

int Voice::mixRun(VoiceRun const& run, float* left, float* right, int from, float gainLeft,
                  float gainRight) noexcept {
    peak = run.unity ? mixFrames<true>(run, left + from, right + from, gainLeft, gainRight, peak)
                     : mixFrames<false>(run, left + from, right + from, gainLeft, gainRight, peak);
    return run.done;
}

int Voice::emitRun(float* left, float* right, int from, float const* inLeft, float const* inRight, int n,
                   float gainLeft, float gainRight) noexcept {
    VoiceRun run;
    n = std::clamp(n, 0, kRun);
    std::copy(inLeft, inLeft + n, run.in[0]);
    std::copy(inRight, inRight + n, run.in[1]);
    shapeRun(run, from, n);
    filterRun(run);
    return mixRun(run, left, right, from, gainLeft, gainRight);
}

void Voice::beginRun(VoiceRun& run, int n) noexcept {
    n = std::clamp(n, 0, kRun);
    if (!stretcher) {
        run.chunk = 0;
        shapeRun(run, 0, readRun(run, n));
        return;
    }
    // The stretcher's input for n output frames at the warp ratio, the fraction carried to the next block.
    WarpStretch& unit = *stretcher;
    run.chunk = n;
    run.ranOut = false;
    run.fadeAt = -1;
    double const in = n / warpRatio + warpCarry;
    int const count = std::min(static_cast<int>(in), WarpStretch::kInputFrames);
    warpCarry = in - count;
    bool const wasIn = !exhausted;
    readIn(unit.inputs, count);
    if (wasIn && exhausted)
        drainFrames = unit.drainFrames(warpRatio);
    unit.process(count, n);
    std::copy(unit.outputs[0].begin(), unit.outputs[0].begin() + n, run.in[0]);
    std::copy(unit.outputs[1].begin(), unit.outputs[1].begin() + n, run.in[1]);
    shapeRun(run, 0, n);
}

int Voice::endRun(VoiceRun const& run, float* left, float* right, float gainLeft, float gainRight) noexcept {
    int const done = mixRun(run, left, right, 0, gainLeft, gainRight);
    if (run.ranOut)
        active = false;
    if (run.chunk > 0 && stretcher) {
        if (active && exhausted) {
            drainFrames -= run.chunk;
            if (drainFrames < 1)
                active = false;
        }
        if (!active) {
            stretcher->inUse = false;  // back to the pool at once
            stretcher = nullptr;
        }
    }
    return done;
}

int Voice::render(float* left, float* right, int frames, float gainLeft, float gainRight) noexcept {
    VoiceRun run;
    int done = 0;
    while (done < frames && active) {
        int const got = readRun(run, std::min(frames - done, kRun));
        shapeRun(run, done, got);
        filterRun(run);
        done += mixRun(run, left, right, done, gainLeft, gainRight);
        if (run.ranOut)
            active = false;
    }
    return done;
}

}  // namespace orvl
