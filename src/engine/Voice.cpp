/*
 * Plays one voice from stored audio: an envelope generator, a looping read position and a
 * per-frame mixer. The position pos is shared: readAt interpolates the audio there, move steps it
 * and handles loop ends, and readIn alternates the two to fill source buffers. emit takes a frame
 * already read, applies envelope, filter and fades, and adds it to the output. Loop handling and
 * emit meet in the tail fade, which move starts and emit counts down. An envelope needs begin
 * before next, as begin sets the norms and frame time.
 */
#include "engine/Voice.h"

#include <algorithm>
#include <cmath>

#include "model/PadCutoff.h"

namespace orvl {

// ---- envelope ----

float AmpEnv::curveOf(float c) {
    // Maps a shape of 0..1 to an exponent: 0.5 gives 0, a straight line, and 1 gives ln 4096.
    // Values near the middle snap to 0 because normOf would divide by almost nothing.
    float const u = 2.0f * c - 1.0f;
    return std::fabs(u) < 0.001f ? 0.0f : u * 8.317766f;  // ln 4096
}

namespace {
// Scales exp(q * phase) - 1 so that it reaches 1 at phase 1. For q = ln 4096 it is 1 / 4095, so
// half way through the stage the curve is at only 63 / 4095, about 0.015.
float normOf(float q) {
    return q == 0.0f ? 1.0f : static_cast<float>(1.0 / (std::exp(static_cast<double>(q)) - 1.0));
}
}  // namespace

void AmpEnv::begin(float attackSec, float holdSec, float decaySec, float sustainLevel, float releaseSec,
                   float attackShape, float decayShape, float releaseShape, std::uint32_t outRate) {
    attackCurve = curveOf(attackShape);
    attackNorm = normOf(attackCurve);
    decayCurve = curveOf(decayShape);
    decayNorm = normOf(decayCurve);
    releaseCurve = curveOf(releaseShape);
    releaseNorm = normOf(releaseCurve);
    attack = attackSec;
    hold = holdSec;
    decay = decaySec;
    sustain = sustainLevel;
    release = releaseSec;
    rate = outRate ? outRate : 48000;
    frameTime = 1.0f / static_cast<float>(rate);
    releaseLevel = 0.0f;
    // Without an attack the envelope starts at full level in Hold. enterStage can be skipped,
    // since Hold looks only at elapsed.
    if (attack <= 0.0f) {
        stage = Hold;
        value = 1.0f;
        elapsed = 0.0;
        return;
    }
    stage = Attack;
    value = 0.0f;
    enterStage(attack, attackCurve);
}

// Restarts the stage clock. The exponential is computed once here as a per-frame factor, so each
// frame costs a multiplication instead of an exp call. A 0.01 s stage at 48000 Hz gets a phaseStep
// of 1 / 480.
void AmpEnv::enterStage(float seconds, float curve) noexcept {
    elapsed = 0.0;
    phase = 0.0;
    curveValue = 1.0;
    phaseStep = seconds > 0.0f ? frameTime / seconds : 1.0f;
    curveFactor = curve == 0.0f ? 1.0 : std::exp(static_cast<double>(curve) * phaseStep);
}

double AmpEnv::shape(float norm, float curve) const noexcept {
    if (curve == 0.0f)
        return std::min(phase, 1.0);
    // The curved form is not held to 1; the cap only keeps the result within float range for the
    // callers' casts.
    return std::min((curveValue - 1.0) * norm, 1e30);
}

void AmpEnv::advanceClock() noexcept {
    elapsed += frameTime;
    curveValue *= curveFactor;
    phase += phaseStep;
}

// Returns the level for this frame, then moves the clock, so a stage's first frame has its
// starting level. Attack, decay and release return their end level on the frame that completes
// them. Hold lasts at least one frame even with a zero time, and Sustain stays until enterRelease.
float AmpEnv::next() noexcept {
    switch (stage) {
    case Attack:
        value = attack <= 0.0f ? 1.0f : static_cast<float>(shape(attackNorm, attackCurve));
        advanceClock();
        if (elapsed >= attack) {
            stage = Hold;
            value = 1.0f;
            elapsed = 0.0;
            return 1.0f;
        }
        break;
    case Hold:
        value = 1.0f;
        elapsed += frameTime;
        if (elapsed >= hold) {
            stage = Decay;
            enterStage(decay, decayCurve);
        }
        return 1.0f;
    case Decay:
        value = 1.0f - (1.0f - sustain) *
                           (decay <= 0.0f ? 1.0f : static_cast<float>(shape(decayNorm, decayCurve)));
        advanceClock();
        if (elapsed >= decay) {
            stage = Sustain;
            value = sustain;
            return std::max(sustain, 0.0f);
        }
        break;
    case Sustain: value = sustain; break;
    case Release:
        value = release <= 0.0f
                    ? 0.0f
                    : releaseLevel * (1.0f - static_cast<float>(shape(releaseNorm, releaseCurve)));
        advanceClock();
        if (elapsed >= release) {
            stage = Idle;
            value = 0.0f;
            return 0.0f;
        }
        break;
    case Idle: value = 0.0f; return 0.0f;
    default: break;
    }
    return std::max(value, 0.0f);
}

void AmpEnv::enterRelease() noexcept {
    // A second release must not restart the fade from its current level.
    if (stage == Idle || stage == Release)
        return;
    stage = Release;
    // Release scales down from the level reached so far: let go at 0.4 during the attack, it runs
    // from 0.4 to 0 without a jump.
    releaseLevel = value;
    enterStage(release, releaseCurve);
}

// ---- voice ----

float Voice::sampleAt(std::int64_t frame, int ch) const noexcept {
    std::uint16_t const channels = audio->channels;
    // A negative frame would wrap to a huge index once made unsigned.
    if (frame < 0 || channels == 0)
        return 0.0f;
    std::uint64_t const at = static_cast<std::uint64_t>(frame) * channels + (channels > 1 ? ch : 0);
    return at < audio->data.size() ? audio->data[at] : 0.0f;
}

void Voice::readFrame(double at, float out[2]) const noexcept {
    // The negated comparison also catches NaN, and the limit keeps the integer cast below defined.
    if (!(std::fabs(at) < 9.0e15)) {  // non-finite or beyond any audio: nothing to read
        out[0] = out[1] = 0.0f;
        return;
    }
    // floor without the library call that baseline x86_64 code makes of std::floor
    auto i = static_cast<std::int64_t>(at);
    // The cast truncates towards zero: -0.25 becomes 0, is stepped down to -1, and t is then 0.75.
    if (static_cast<double>(i) > at)
        --i;
    auto const t = static_cast<float>(at - static_cast<double>(i));
    std::uint64_t const channels = audio->channels;
    std::uint64_t const right = channels > 1 ? 1 : 0;
    std::size_t const size = audio->data.size();
    // The fast path needs both neighbouring frames inside the data. Otherwise sampleAt supplies
    // zeros for what lies outside, so the last frame interpolates towards silence.
    if (i >= 0 && (static_cast<std::uint64_t>(i) + 1) * channels + right < size) {
        float const* a = audio->data.data() + static_cast<std::uint64_t>(i) * channels;
        float const* b = a + channels;
        out[0] = a[0] + t * (b[0] - a[0]);
        out[1] = a[right] + t * (b[right] - a[right]);
        return;
    }
    for (int ch = 0; ch < 2; ++ch) {
        float const a = sampleAt(i, ch);
        out[ch] = a + t * (sampleAt(i + 1, ch) - a);
    }
}

void Voice::readAt(float out[2]) const noexcept {
    if (!audio) {
        out[0] = out[1] = 0.0f;
        return;
    }
    readFrame(pos, out);
    if (!forward || xfade <= 0.0)
        return;
    // The crossfade partner lies one loop length earlier. With loopPoint 1000, end 5000 and xfade
    // 100, position 4950 blends equally with 950; at 5000 only frame 1000 is heard, which is where
    // a forward wrap continues. Without audio before the loop point there is no blend.
    double const mirror = pos - (end - loopPoint);
    if (pos < end - xfade || mirror < 0.0)
        return;
    auto w = static_cast<float>(std::clamp((end - pos) / xfade, 0.0, 1.0));
    if (xfadeSCurve)
        w = w * w * (3.0f - 2.0f * w);
    float other[2];
    readFrame(mirror, other);
    for (int ch = 0; ch < 2; ++ch)
        out[ch] = w * out[ch] + (1.0f - w) * other[ch];
}

// Steps the position and resolves loop ends. turnForward is the direction to take after the next
// boundary: if it matches the current one the position wraps, otherwise it reflects. Mode 2 flips
// it at each reflection, giving a back-and-forth loop. Mode 0 has no loop and reports RanOut past
// end or before start.
Voice::Move Voice::move(double frames) noexcept {
    pos += forward ? frames : -frames;
    double const e = tailReverse ? tailEnd : end;
    double const l = loopPoint;
    if (!std::isfinite(pos)) {  // a broken step (pitch glide gone wrong) must not stick
        pos = l;
        return loopMode == 0 ? Move::RanOut : Move::Going;
    }
    if (loopMode == 0)
        return (forward ? pos < e : pos >= start) ? Move::Going : Move::RanOut;
    // The first boundary reached while the tail is armed starts the fade that emit applies, over
    // tailFrames frames. Disarming keeps later boundaries from restarting it.
    auto armedFadeStarts = [this] {
        if (!tailArmed)
            return;
        tailArmed = false;
        fadeGain = 1.0f;
        fadeStep = 1.0f / static_cast<float>(std::max(tailFrames, 1));
    };
    double const span = e - l;
    // One large step can cross a short loop several times, so corrections repeat, but are bounded
    // to keep the cost fixed. The clamp after the loop handles what remains.
    for (int fix = 0; fix < 8; ++fix) {
        if (forward && pos >= e) {
            armedFadeStarts();
            // A loop of one frame or less has no room to wrap or reflect, so the position rests on
            // the loop point.
            if (span <= 1.0) {
                pos = l;
                return Move::Going;
            }
            if (turnForward) {
                pos = l + std::fmod(pos - l, span);
            } else {
                // Reflects about the last frame, e - 1, so that it isn't played twice: with e =
                // 100, position 100.5 becomes 97.5.
                pos = 2.0 * (e - 1.0) - pos;
                forward = false;
                if (loopMode == 2)
                    turnForward = true;
            }
        } else if (!forward && pos < l) {
            armedFadeStarts();
            if (span <= 1.0) {
                pos = l;
                return Move::Going;
            }
            if (!turnForward) {
                pos = e - std::fmod(l - pos, span);
                // An overshoot of exact multiples of span lands on e, which is outside the loop.
                if (pos >= e)
                    pos = l;
            } else {
                pos = 2.0 * l - pos;
                forward = true;
                if (loopMode == 2)
                    turnForward = false;
            }
        } else {
            return Move::Going;
        }
    }
    if (!(pos >= l && pos <= e - 1.0))
        pos = std::clamp(pos, l, std::max(l, e - 1.0));
    return Move::Going;
}

void Voice::readIn(std::array<std::vector<float>, 2>& buffers, int count) noexcept {
    int const n = std::clamp(count, 0, static_cast<int>(std::min(buffers[0].size(), buffers[1].size())));
    for (int i = 0; i < n; ++i) {
        if (exhausted || !audio) {
            std::fill(buffers[0].begin() + i, buffers[0].begin() + n, 0.0f);
            std::fill(buffers[1].begin() + i, buffers[1].begin() + n, 0.0f);
            return;
        }
        float frame[2];
        readAt(frame);
        buffers[0][static_cast<std::size_t>(i)] = frame[0];
        buffers[1][static_cast<std::size_t>(i)] = frame[1];
        // The step follows the read, so the last valid frame is kept; exhausted then makes the
        // rest, and later calls, silent.
        if (!advance(baseRatio))  // the same move, inline while no boundary is crossed
            exhausted = true;
    }
}

// Mixes one frame into the output, adding to what is there. False means the voice has finished:
// the tail fade ran out, the envelope went Idle or gainStep cleared active.
bool Voice::emit(float* left, float* right, int index, float inLeft, float inRight, float gainLeft,
                 float gainRight) noexcept {
    blockEvents(index);
    float a = ampEnv.next();
    if (fadeStep > 0.0f) {
        fadeGain -= fadeStep;
        if (fadeGain <= 0.0f)
            return false;
        a *= fadeGain;
    }
    bool const filtered = filterType != 0;
    if (filtered) {
        filterEnv.next();
        // The filter envelope runs every frame to keep its timing, while the cutoff is refreshed
        // only every 32 frames.
        if (++filterCount > 31) {
            filterCount = 0;
            updateFilter();
        }
    }
    float const factor = gainStep();
    float const l = (filtered ? filter.process(0, inLeft) : inLeft) * a * factor * gainLeft;
    float const r = (filtered ? filter.process(1, inRight) : inRight) * a * factor * gainRight;
    left[index] += l;
    right[index] += r;
    peak = std::max(peak, std::max(std::fabs(l), std::fabs(r)));
    if (ampEnv.stage == AmpEnv::Idle)
        return false;
    return active;
}

float Voice::gainStep() noexcept {
    float factor = 1.0f;
    // A negative fadeLeft means no fade. With fadeLen and fadeLeft both 4 the factors are 1, 0.75,
    // 0.5, 0.25, then 0 with active cleared. Letting the count fall to -1 would bring back full
    // gain.
    if (fadeLeft >= 0) {
        if (fadeLeft == 0) {
            factor = 0.0f;
            active = false;
        } else {
            factor = static_cast<float>(fadeLeft) / static_cast<float>(std::max(fadeLen, 1));
        }
        --fadeLeft;
        if (fadeLeft < 0)
            fadeLeft = 0;  // stays at the silent end until the voice is cleared
    }
    if (muteGain != muteTarget)
        muteGain = muteGain < muteTarget ? std::min(muteTarget, muteGain + muteRamp)
                                         : std::max(muteTarget, muteGain - muteRamp);
    return factor * muteGain;
}

float Voice::updateFilter() noexcept {
    if (filterType == 0) {
        filter.type = 0;
        return 0.0f;
    }
    float p = std::clamp(envAmount * filterEnv.value + cutoff, 0.0f, 1.0f);
    // std::clamp passes NaN through; this turns it into 0.
    if (!(p >= 0.0f))
        p = 0.0f;
    float const rate = static_cast<float>(outRate ? outRate : 48000);
    if (!(p == cutoffAt)) {  // a held envelope keeps the cutoff, and the filter keeps its coefficients
        cutoffAt = p;
        cutoffHz = orvl::cutoffHz(p);
    }
    filter.setUp(filterType, cutoffHz, resonance, rate);
    return filter.cutoff;
}

// Starts both releases; the voice sounds on until ampEnv reaches Idle and emit returns false.
void Voice::release() noexcept {
    ampEnv.enterRelease();
    filterEnv.enterRelease();
}

}  // namespace orvl
