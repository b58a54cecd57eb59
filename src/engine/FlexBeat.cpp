/*
 * Records the mix into a ring and rebuilds each output frame from an earlier moment of it, at a
 * delay and gain set by the current pattern's envelopes. process first takes the UI's requests,
 * then either just records, when nothing could be heard, or goes frame by frame: switch patterns
 * at a four-beat boundary, write the input, read it back delayed, smooth jumps, blend with the dry
 * signal. setRate has to come first, as process leaves the buffers untouched while the ring is
 * empty. The running state is plain members, so setRate must not overlap a process call.
 */
#include "engine/FlexBeat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvl::flex {

void Processor::setRate(std::uint32_t sampleRate) {
    rate = sampleRate;
    // Rate 0 is sized like 44100. A power of two lets mask do the wrapping: 44100 * 24 = 1058400
    // frames becomes 2097152.
    std::uint64_t const need = sampleRate ? static_cast<std::uint64_t>(sampleRate) * 24u : 1058400u;
    std::uint64_t size = 1;
    while (size < need)
        size <<= 1;
    ring.assign(size, {0.0f, 0.0f});
    mask = size - 1;
    written = 0;
    resetRunning();
}

void Processor::resetRunning() {
    outLeft = outRight = 0.0f;
    xfadeWeight = 0.0f;
    gainStage1 = gainStage2 = 1.0f;
    lastDelay = 0.0;
    fresh = true;
}

void Processor::takeRequests() {
    std::int32_t const now = immediate.exchange(-1);
    if (now >= 0 && now < kPatterns) {
        current = now;
        shown.store(now);
        pending.store(-1);
    }
    std::int32_t const want = requested.exchange(-1);
    if (want < 0 || want >= kPatterns)
        return;
    // Asking for the pattern already running cancels a queued switch.
    if (want == current) {
        pending.store(-1);
    } else if (!timeCorrect.load()) {
        current = want;
        shown.store(want);
        pending.store(-1);
    } else {
        pending.store(want);
    }
}

void Processor::startRamp(float target, float& now, float& tgt, float& step, std::int32_t& steps) const {
    // process calls this every block, so an unchanged target must not restart the ramp. A new one
    // takes 10 ms, 480 steps at 48000.
    if (target == tgt)
        return;
    tgt = target;
    steps = std::max(static_cast<std::int32_t>(static_cast<double>(rate) * 0.01), 1);
    step = (target - now) / static_cast<float>(steps);
}

void Processor::stepRamp(float& now, float target, float step, std::int32_t& steps) {
    if (steps <= 0)
        return;
    now += step;
    // Landing exactly on the target removes rounding error; process compares the ramped values
    // with 0.0f.
    if (--steps == 0)
        now = target;
}

void Processor::read(double delay, float out[2]) const {
    auto const newest = static_cast<std::int64_t>(written);
    double const p = static_cast<double>(newest) - delay;
    double const kf = std::floor(p);
    auto const k = static_cast<std::int64_t>(kf);
    double const phi = p - kf;
    // Before the ring has filled, i can be negative; the cast and mask wrap it to slots that
    // setRate zeroed.
    auto const at = [this](std::int64_t i) -> std::array<float, 2> const& {
        return ring[static_cast<std::uint64_t>(i) & mask];
    };
    // Needs three frames after k: a delay of 2.5 with newest 100 gives k = 97 and fits, while a
    // delay of 2 gives k = 98 and falls to the linear case below.
    if (k + 3 <= newest) {
        // Six-point Lagrange through k-2 .. k+3.
        double w[6];
        for (int j = 0; j < 6; ++j) {
            double num = 1.0, den = 1.0;
            double const xj = j - 2;
            for (int m = 0; m < 6; ++m) {
                if (m == j)
                    continue;
                double const xm = m - 2;
                num *= phi - xm;
                den *= xj - xm;
            }
            w[j] = num / den;
        }
        for (int ch = 0; ch < 2; ++ch) {
            double s = 0.0;
            for (int j = 0; j < 6; ++j)
                s += w[j] * at(k - 2 + j)[static_cast<std::size_t>(ch)];
            out[ch] = static_cast<float>(s);
        }
        return;
    }
    // Slot newest + 1 still holds the oldest frame, so the neighbour is capped at newest; delay 0
    // returns the live frame exactly.
    std::int64_t const k1 = std::min(k + 1, newest);
    for (int ch = 0; ch < 2; ++ch) {
        float const a = at(k)[static_cast<std::size_t>(ch)];
        float const b = at(k1)[static_cast<std::size_t>(ch)];
        out[ch] = a + static_cast<float>(phi) * (b - a);
    }
}

void Processor::process(float* left, float* right, int frames, double tempo, bool playing, double songBeat) noexcept {
    if (ring.empty() || frames <= 0)
        return;
    takeRequests();
    if (!std::isfinite(beat))
        beat = 0.0;
    // The output and gain stages feed back into themselves, so one non-finite value would
    // otherwise persist in every later frame.
    if (!std::isfinite(outLeft) || !std::isfinite(outRight) || !std::isfinite(gainStage1) ||
        !std::isfinite(gainStage2) || !std::isfinite(xfadeWeight) || !std::isfinite(lastDelay)) {
        outLeft = outRight = 0.0f;
        xfadeWeight = 0.0f;
        gainStage1 = gainStage2 = 1.0f;
        lastDelay = 0.0;
        fresh = true;
    }
    double b = playing ? (std::isfinite(songBeat) ? songBeat : 0.0) : beat;
    double const startBeat = b;
    float const m = mix.load(std::memory_order_relaxed);
    startRamp(std::isfinite(m) ? std::clamp(m, 0.0f, 1.0f) : 1.0f, mixNow, mixTarget, mixStep, mixSteps);
    startRamp(playing ? 1.0f : 0.0f, gateNow, gateTarget, gateStep, gateSteps);
    if (!(tempo > 1.0) || !std::isfinite(tempo))
        tempo = 120.0;
    double const r = static_cast<double>(rate ? rate : 44100);
    double const beatStep = tempo / (60.0 * r);
    auto const clean = [](float x) { return std::isfinite(x) ? x : 0.0f; };

    // Both ramps must have finished, or a fade would be cut short. The ring is still filled so
    // that a later pattern has history to read.
    bool const idle = current == 0 && pending.load(std::memory_order_relaxed) < 0 && mixSteps == 0 &&
                      gateSteps == 0 && (mixNow == 0.0f || gateNow == 0.0f);
    if (idle) {
        for (int i = 0; i < frames; ++i)
            ring[(written + static_cast<std::uint64_t>(i)) & mask] = {clean(left[i]), clean(right[i])};
        written += static_cast<std::uint64_t>(frames);
        // Remembers the last frame's cycle, so the next block sees a boundary only if one is
        // really crossed.
        cycle = std::floor((b + (frames - 1) * beatStep) / 4.0);
        resetRunning();
        beat = startBeat + frames * beatStep;
        return;
    }

    double const ln100 = std::log(100.0);
    // Each coefficient makes a one-pole decay fall to 1% in its time: A for rising gain, S for
    // falling gain, D for the 25 ms crossfade (1200 frames at 48000).
    double const A = std::exp(-ln100 / (r * 0.002 * 0.7071));
    double const S = std::exp(-ln100 / (r * 0.0037 * 0.7071));
    double const D = std::exp(-ln100 / (r * 0.025));
    double const beatFrames = std::round(r * 60.0 / tempo);
    // The margin keeps the six-point window clear of the slots being overwritten.
    double const maxDelay = static_cast<double>(mask) - 8.0;
    double const jumpFrames = r * 0.002;
    for (int i = 0; i < frames; ++i) {
        double const cyc = std::floor(b / 4.0);
        if (cyc != cycle) {
            // The initial -1e300 means no cycle seen yet, so the first frame doesn't count as a
            // boundary. A queued pattern is taken after the loop check and so wins over the fall
            // back to 0.
            if (cycle != -1e300) {
                if (!loop.load(std::memory_order_relaxed) && current != 0) {
                    current = 0;
                    shown.store(0);
                }
                std::int32_t const p = pending.exchange(-1);
                if (p >= 0) {
                    current = p;
                    shown.store(p);
                }
            }
            cycle = cyc;
        }
        float const inL = left[i], inR = right[i];
        ring[written & mask] = {clean(inL), clean(inR)};
        stepRamp(mixNow, mixTarget, mixStep, mixSteps);
        stepRamp(gateNow, gateTarget, gateStep, gateSteps);
        float const w = mixNow * gateNow;
        if (w == 0.0f) {
            ++written;
            resetRunning();
            b += beatStep;
            continue;
        }
        // floor keeps u in 0 to 4 for negative beats too: b = -1 gives 3.
        double const u = b - 4.0 * std::floor(b / 4.0);
        Preset const* pat = patterns && current > 0 ? &patterns[current] : nullptr;
        auto const value = [u](Env const* env) {
            if (!env || !env->on)
                return 1.0;
            double const v = env->at(u);
            return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
        };
        double const h = value(pat ? &pat->time : nullptr);
        auto const g = static_cast<float>(value(pat ? &pat->gain : nullptr));
        // Envelope value 1 is live and 0 is eight beats back. At 120 BPM and 48000, 0.5 gives 0.5
        // * 24000 * 8 = 96000 frames, or four beats.
        double const delay = std::clamp((1.0 - h) * beatFrames * 8.0, 0.0, std::max(maxDelay, 0.0));
        float frame[2];
        read(delay, frame);
        float v, rw;
        if (fresh) {
            rw = 0.0f;
            v = 1.0f;
            gainStage1 = gainStage2 = g;
        } else {
            // A jump of over 2 ms restarts the crossfade from the previous output: weights 0 and
            // D, then 1 - D and D * D, and so on. Smaller moves just let a running fade continue.
            if (std::fabs(delay - lastDelay) <= jumpFrames) {
                v = 1.0f - xfadeWeight;
                rw = static_cast<float>(D) * xfadeWeight;
            } else {
                v = 0.0f;
                rw = static_cast<float>(D);
            }
            auto const coef = static_cast<float>(g > gainStage1 ? A : S);
            gainStage1 = coef * gainStage1 + (1.0f - coef) * g;
            gainStage2 = coef * gainStage2 + (1.0f - coef) * gainStage1;
        }
        outLeft = (v * frame[0] + rw * outLeft) * gainStage2;
        outRight = (v * frame[1] + rw * outRight) * gainStage2;
        xfadeWeight = rw < 0.000001f ? 0.0f : rw;
        lastDelay = delay;
        fresh = false;
        left[i] = w * outLeft + (1.0f - w) * inL;
        right[i] = w * outRight + (1.0f - w) * inR;
        ++written;
        b += beatStep;
    }
    // Computed from the block's start, so the per-frame rounding in b doesn't build up.
    beat = startBeat + frames * beatStep;
}

}  // namespace orvl::flex
