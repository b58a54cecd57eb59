#pragma once
// One sample voice and its envelope: reading at a fractional position,
// moving with the loop rules, the amplitude envelope, the pad filter and the
// output into the bus. The per-frame steps (readAt, emit, advance) say what a
// voice does; render and emitRun do the same by runs of frames, stage by
// stage over plain arrays, and give the same output bit for bit. Everything
// here runs on the audio thread or an audio worker: nothing allocates,
// nothing blocks.

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/PadFilter.h"
#include "model/AudioPool.h"
#include "model/Program.h"

namespace orvl {

struct WarpStretch;
struct Layer;
struct Pad;
struct PlayRegion;

// How a voice warps: by resampling (pitch mode) or through a lent stretcher.
struct WarpPlay {
    double ratio = 1.0;
    bool pitchMode = true;
    bool bpmSync = false;
    float stretch = 100.0f;
    double sampleBpm = 0.0;
    WarpStretch* stretcher = nullptr;
};

struct AmpEnv {
    enum Stage : std::int32_t { Idle = 0, Attack = 1, Hold = 2, Decay = 3, Sustain = 4, Release = 5 };

    std::int32_t stage = Idle;
    float attackCurve = 0.0f, attackNorm = 1.0f;
    float decayCurve = 0.0f, decayNorm = 1.0f;
    float releaseCurve = 0.0f, releaseNorm = 1.0f;
    float attack = 0.0f, hold = 0.0f, decay = 0.0f;
    float sustain = 1.0f;
    float release = 0.0f;
    float value = 0.0f;
    float releaseLevel = 0.0f;
    std::uint32_t rate = 48000;
    double elapsed = 0.0;
    float frameTime = 1.0f / 48000.0f;
    double phase = 0.0;
    float phaseStep = 1.0f;
    double curveValue = 1.0;
    double curveFactor = 1.0;

    // Curve exponent of a curve setting c in 0..1; 0 (linear) near the middle.
    static float curveOf(float c);
    // Sets the times, level and curves (0..1 settings) and enters the attack,
    // or the hold with value 1 when there is no attack.
    void begin(float attackSec, float holdSec, float decaySec, float sustainLevel, float releaseSec,
               float attackShape, float decayShape, float releaseShape, std::uint32_t outRate);
    // One frame on; the value, never below 0.
    float next() noexcept;
    // n frames on (n > 0), the values into out: what n calls of next() give.
    // The frames up to and including the one after which the envelope is
    // idle, or n when it stays alive.
    int run(float* out, int n) noexcept;
    // n frames on as run() goes, where only the state counts (a filter
    // envelope between its updates): the values of the frames are not kept.
    void skip(int n) noexcept;
    // Into the release stage unless idle or releasing already.
    void enterRelease() noexcept;

private:
    double shape(float norm, float curve) const noexcept;
    void enterStage(float seconds, float curve) noexcept;
    void advanceClock() noexcept;
    template <bool Curved, bool Values>
    int runStage(float* out, int n) noexcept;
    template <bool Values>
    int runAs(float* out, int n) noexcept;
};

// One voice's block between the stages of a run (see Voice::render): the
// input frames, filtered in place, the amplitude and gain factors per frame,
// and the filter's coefficients segment by segment as the run met them.
struct VoiceRun {
    static constexpr int kFrames = 256;
    static constexpr int kSegments = kFrames / 32 + 1;  // the filter updates every 32 frames
    float in[2][kFrames];
    float amp[kFrames];
    float factor[kFrames];
    bool unity = false;  // the factor is 1 on every frame (and not written)
    int frames = 0;  // frames that add to the bus
    int done = 0;    // frames done, the one that ended the voice among them
    bool ranOut = false;
    int chunk = 0;  // output frames asked of the stretcher, 0 when read from the sample
    int segments = 0;  // 0: no filter
    int segAt[kSegments] = {};
    PadFilterCoefs coefs[kSegments];
    // A tail fade that a move started while reading: it applies from frame fadeAt on.
    int fadeAt = -1;
    float fadeGain = 1.0f;
    float fadeStep = 0.0f;
};

struct Voice {
    static constexpr std::uint32_t kNoOwner = 0xFFFFFFFFu;

    SampleAudio const* audio = nullptr;
    std::uint32_t sampleId = 0;
    double pos = 0.0;
    double end = 0.0;
    double step = 1.0;
    double regionStart = 0.0;
    double start = 0.0;
    bool reverse = false;
    LoopMode loopMode = 0;  // 0 Off, 1 Fwd, 2 Alt, 3 Rev
    double loopPoint = 0.0;
    bool forward = true;
    bool turnForward = false;  // what the next loop boundary does
    double xfade = 0.0;
    bool xfadeSCurve = false;
    double tailEnd = 0.0;
    bool tailReverse = false;
    bool tailArmed = false;
    float fadeGain = 1.0f;
    float fadeStep = 0.0f;
    std::int32_t tailFrames = 0;
    double rateRatio = 1.0;
    double pitch = 0.0;
    double targetPitch = 0.0;
    double glideStep = 0.0;
    std::int32_t glideCount = 0;
    double pitchOffset = 0.0;
    double baseRatio = 1.0;  // audio rate / output rate: the natural step
    double warpRatio = 1.0;
    double warpBpm = 0.0;
    double warpCarry = 0.0;
    float warpStretch = 0.0f;
    bool warpResample = false;
    bool warpSync = false;
    bool exhausted = false;
    std::int32_t drainFrames = 0;
    WarpStretch* stretcher = nullptr;  // lent by the sampler while warping
    float gain = 1.0f;
    float pan = 0.0f;
    float peak = 0.0f;
    std::uint8_t trigger = 0;  // 0 One Shot, 1 Note Off, 2 Note On, 3 Toggle
    std::uint16_t note = 0;
    std::uint16_t tag = 0;
    std::uint8_t velocity = 0;
    std::uint8_t channel = 255;
    std::uint32_t programId = 0;
    std::uint32_t owner = kNoOwner;
    std::int32_t muteGroup = 0;
    bool mutedLatch = false;
    std::uint64_t serial = 0;
    bool active = false;
    bool held = false;
    std::int32_t showFrames = 0;
    std::int32_t startDelay = 0;
    std::int32_t keyUpAt = -1;
    std::int32_t chokeAt = -1;
    std::uint32_t chokeLen = 192;
    std::int32_t releaseAt = -1;
    AmpEnv ampEnv;
    AmpEnv filterEnv;
    std::uint8_t filterType = 0;
    PadFilter filter;
    float resonance = 0.0f;
    float envAmount = 0.0f;
    float cutoff = 1.0f;  // 0..1 scale
    float cutoffAt = -1.0f;  // the scale value cutoffHz was worked out for (-1: none yet)
    float cutoffHz = 0.0f;
    std::uint32_t outRate = 48000;
    std::int32_t filterCount = 0;
    std::int32_t fadeLeft = -1;
    std::int32_t fadeLen = 0;
    float muteGain = 1.0f;
    float muteTarget = 1.0f;
    float muteRamp = 1.0f / (48000.0f * 0.005f);

    // Fills the record for one layer of a hit (named apart from the `start` field); false (and inactive) when the
    // audio or the region gives nothing to play. `tune` -1000 and negative
    // `cutoffIn`, `attackIn`, `decayIn` mean "not given".
    bool startLayer(SampleAudio const& audio, Layer const& layer, Pad const& pad, unsigned char velocity, int note,
               unsigned outRate, unsigned short key, unsigned programId, std::uint64_t serial,
               PlayRegion const& region, LoopMode loopMode, bool padBus, float tune, float cutoffIn,
               float attackIn, float decayIn, WarpPlay const* warp) noexcept;
    // Hands a lent stretcher back to the sampler's pool; a voice cleared
    // without it would keep its unit from every later warp.
    void releaseStretcher() noexcept;
    // Live: sounding and not on its way out.
    bool live() const noexcept {
        return active && ampEnv.stage != AmpEnv::Release && fadeLeft < 0 && chokeAt < 0 && releaseAt < 0;
    }

    // The longest run render and emitRun take at once.
    static constexpr int kRun = VoiceRun::kFrames;

    // The interpolated stereo frame at the position, with the loop crossfade.
    void readAt(float out[2]) const noexcept;
    // Moves by frames in the current direction with the loop rules; false
    // when the voice has run out. Inline: most frames cross no boundary.
    bool advance(double frames) noexcept {
        double const next = forward ? pos + frames : pos - frames;
        bool const inside =
            forward ? next < (tailReverse ? tailEnd : end) : next >= (loopMode ? loopPoint : start);
        if (inside && next > -9.0e15 && next < 9.0e15) {  // the slow path handles broken steps
            pos = next;
            return true;
        }
        return move(frames) == Move::Going;
    }
    // count frames from the position at the natural step into both buffers
    // (at most their size); zeros from the frame the input ran out.
    void readIn(std::array<std::vector<float>, 2>& buffers, int count) noexcept;
    // Adds output frame index of the block; false when the voice is done.
    bool emit(float* left, float* right, int index, float inLeft, float inRight, float gainLeft,
              float gainRight) noexcept;
    // New cutoff from the filter envelope and the filter's coefficients; the cutoff in hertz.
    float updateFilter() noexcept;
    // Both envelopes into their release.
    void release() noexcept;

    // Up to `frames` output frames read from the sample at the step (with the
    // pitch glide) and added into left and right from index 0, the block's
    // event frames counted from there. The frames done; active is cleared
    // when the voice ends. render works by runs; renderFrames is the same
    // frame by frame (readAt, emit, advance), the reference render answers to.
    int render(float* left, float* right, int frames, float gainLeft, float gainRight) noexcept;
    int renderFrames(float* left, float* right, int frames, float gainLeft, float gainRight) noexcept;
    // n output frames (at most kRun) from the input frames inLeft and
    // inRight (a stretcher's output), added from index `from` of left and
    // right, `from` also being the block frame of the first. The frames done
    // (with the one that ended the voice); active is cleared when it ends.
    // emitFrames is the same by calls of emit.
    int emitRun(float* left, float* right, int from, float const* inLeft, float const* inRight, int n,
                float gainLeft, float gainRight) noexcept;
    int emitFrames(float* left, float* right, int from, float const* inLeft, float const* inRight, int n,
                   float gainLeft, float gainRight) noexcept;

    // The stages of a run, for a caller that filters several voices side by
    // side (render and emitRun are these in a row): up to n frames (at most
    // kRun) read from the sample into run.in, the frames read; the block
    // events, envelopes and fades of run.in's first n frames (from: the
    // block frame of the first), active cleared when the voice ends; the
    // filter over the run alone; the run into left and right from index
    // `from`, the frames done.
    int readRun(VoiceRun& run, int n) noexcept;
    void shapeRun(VoiceRun& run, int from, int n) noexcept;
    void filterRun(VoiceRun& run) noexcept;
    int mixRun(VoiceRun const& run, float* left, float* right, int from, float gainLeft,
               float gainRight) noexcept;
    // A block's run in two halves around its filter (filterRun, or several
    // voices' filters side by side): n frames (at most kRun) read from the
    // sample, or from the stretcher lent to the voice, and shaped; then added
    // into left and right from index 0, a voice whose sample ran out or whose
    // stretcher drained ended (its unit back in the pool), the frames done.
    void beginRun(VoiceRun& run, int n) noexcept;
    int endRun(VoiceRun const& run, float* left, float* right, float gainLeft, float gainRight) noexcept;

private:
    enum class Move { Going, RanOut };
    float sampleAt(std::int64_t frame, int ch) const noexcept;
    void readFrame(double at, float out[2]) const noexcept;
    Move move(double frames) noexcept;
    template <int Channels, bool Glide>
    int readRunAs(VoiceRun& run, int n) noexcept;
    // A move that started the tail fade while reading ahead: the fade waits in the run.
    void holdFade(VoiceRun& run, int at, float gain, float step) noexcept;
    // The key-up, forced release and choke whose frame `index` has come.
    void blockEvents(int index) noexcept;
    // One frame of the hard fade (its end clears active) and the mute ramp: their gain.
    float gainStep() noexcept;
    // One frame of the pitch glide after a move: the pitch toward its target,
    // the step anew every 16 frames and on arrival.
    void glide() noexcept {
        if (glideStep == 0.0)
            return;
        pitch += glideStep;
        if ((glideStep > 0.0 && pitch >= targetPitch) || (glideStep < 0.0 && pitch <= targetPitch)) {
            pitch = targetPitch;
            glideStep = 0.0;
            glideCount = 0;
            step = rateRatio * std::exp2((pitch + pitchOffset) / 12.0);
        } else if (++glideCount > 15) {
            glideCount = 0;
            step = rateRatio * std::exp2((pitch + pitchOffset) / 12.0);
        }
    }
};

}  // namespace orvl
