/*
 * Checks the amplitude envelope and the sample-playing voice one frame at a time, on audio whose
 * value equals its frame index, so an output can be read as a play position. The voice tests fill
 * the fields of a Voice directly, except the glide test, which goes through startLayer and
 * renderFrames. A voice is driven in a fixed order: readAt fetches the input at pos, emit applies
 * levels and block events and writes one output frame, then advance moves pos and settles loops
 * and ends. The voice only points at its audio, so each test keeps the sample alive longer than
 * the voice.
 */
#include "engine/Voice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AllocGuard.h"
#include "model/Program.h"
#include "model/Sample.h"
#include "platform/FlushToZero.h"

namespace {

using orvl::AmpEnv;
using orvl::SampleAudio;
using orvl::Voice;

constexpr std::uint32_t kRate = 1000;  // 1 ms per frame keeps envelope frame counts readable

// Frames are interleaved: frame f holds f on the left and f + 1000 on the right. A straight ramp
// makes linear interpolation return the position itself, and the offset of 1000 exposes swapped or
// mixed channels.
SampleAudio ramp(int frames, std::uint16_t channels = 1) {
    SampleAudio a;
    a.rate = kRate;
    a.channels = channels;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            a.data.push_back(static_cast<float>(f) + (c ? 1000.0f : 0.0f));
    return a;
}

// Builds a sounding, held voice without startLayer. It stores the address of audio, so passing a
// temporary would leave the voice with a dangling pointer.
Voice voiceOn(SampleAudio const& audio, double end) {
    Voice v;
    v.audio = &audio;
    v.end = end;
    v.tailEnd = end;
    v.active = true;
    v.held = true;
    v.outRate = kRate;
    // Zero attack, a 10 second hold and a sustain of 1 keep the envelope at full level, so a level
    // change seen in a test comes from the feature under test. The zero release makes a release
    // silence the voice on its next frame.
    v.ampEnv.begin(0.0f, 10.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f, kRate);
    return v;
}

// Each call continues from where the envelope stands, so successive calls walk through the stages
// without a gap.
std::vector<float> run(AmpEnv& e, int frames) {
    std::vector<float> out;
    for (int i = 0; i < frames; ++i)
        out.push_back(e.next());
    return out;
}

TEST(AmpEnv, LinearStagesFrameByFrame) {
    AmpEnv e;
    // Attack, hold and decay take 4, 2 and 4 frames at this rate, followed by a sustain of 0.5 and
    // a release of 4 frames. The three 0.5 shapes select straight lines.
    e.begin(0.004f, 0.002f, 0.004f, 0.5f, 0.004f, 0.5f, 0.5f, 0.5f, kRate);
    ASSERT_EQ(e.stage, AmpEnv::Attack);
    std::vector<float> got = run(e, 12);
    // The last frame of a stage jumps to the target instead of taking one more equal step. The
    // decay moves by 0.5 / 4 = 0.125 per frame, yet its fourth frame is 0.5 and not 0.625.
    std::vector<float> const want = {0.0f, 0.25f, 0.5f, 1.0f,      // attack, the 4th frame reaches the hold
                                     1.0f, 1.0f,                   // hold
                                     1.0f, 0.875f, 0.75f, 0.5f,    // decay lands on the sustain
                                     0.5f, 0.5f};
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-5f) << "frame " << i;
    EXPECT_EQ(e.stage, AmpEnv::Sustain);
    e.enterRelease();
    got = run(e, 5);
    // The release starts from the current level of 0.5, its fourth frame lands on 0, and the fifth
    // shows that an idle envelope keeps giving 0.
    std::vector<float> const tail = {0.5f, 0.375f, 0.25f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < tail.size(); ++i)
        EXPECT_NEAR(got[i], tail[i], 1e-5f) << "release frame " << i;
    EXPECT_EQ(e.stage, AmpEnv::Idle);
}

TEST(AmpEnv, ZeroTimesJump) {
    AmpEnv e;
    e.begin(0.0f, 0.0f, 0.0f, 0.3f, 0.0f, 0.5f, 0.5f, 0.5f, kRate);
    // A zero attack is skipped inside begin, before any frame is drawn.
    EXPECT_EQ(e.stage, AmpEnv::Hold);
    EXPECT_FLOAT_EQ(e.next(), 1.0f) << "no attack: full level at once";
    EXPECT_FLOAT_EQ(e.next(), 0.3f) << "no decay: straight to the sustain";
    EXPECT_FLOAT_EQ(e.next(), 0.3f);
    e.enterRelease();
    EXPECT_FLOAT_EQ(e.next(), 0.0f) << "no release: silent at once";
    EXPECT_EQ(e.stage, AmpEnv::Idle);
    e.enterRelease();
    EXPECT_EQ(e.stage, AmpEnv::Idle) << "an idle envelope stays idle";
}

TEST(AmpEnv, CurvesStayWithinRangeAndReachTheirEnds) {
    // The shapes cover both extremes and both sides of the linear middle, since a curved segment
    // could overshoot or stop short of its target.
    for (float shape : {0.0f, 0.2f, 0.8f, 1.0f}) {
        AmpEnv e;
        e.begin(0.05f, 0.0f, 0.05f, 0.25f, 0.05f, shape, shape, shape, kRate);
        // Starts below the envelope's range so that a first frame of 0 passes the rising check.
        float prev = -1.0f;
        for (int i = 0; i < 50; ++i) {
            float const v = e.next();
            EXPECT_GE(v, prev) << "attack rises, shape " << shape;
            EXPECT_LE(v, 1.0f);
            prev = v;
        }
        EXPECT_EQ(e.stage, AmpEnv::Hold);
        // 60 frames outlast the 50-frame decay, so the stage must have settled whatever the shape.
        run(e, 60);
        EXPECT_EQ(e.stage, AmpEnv::Sustain) << shape;
        EXPECT_FLOAT_EQ(e.next(), 0.25f);
        e.enterRelease();
        for (int i = 0; i < 60; ++i)
            EXPECT_GE(e.next(), 0.0f);
        EXPECT_EQ(e.stage, AmpEnv::Idle) << shape;
    }
    EXPECT_EQ(AmpEnv::curveOf(0.5f), 0.0f);
    EXPECT_EQ(AmpEnv::curveOf(0.5004f), 0.0f) << "near the middle counts as linear";
    EXPECT_NEAR(AmpEnv::curveOf(1.0f), std::log(4096.0f), 1e-4f);
}

TEST(Voice, ReadsARampExactlyAndTheMissingFrameAsZero) {
    SampleAudio const mono = ramp(8);
    Voice v = voiceOn(mono, 8.0);
    float out[2];
    v.pos = 3.25;
    v.readAt(out);
    EXPECT_FLOAT_EQ(out[0], 3.25f);
    EXPECT_FLOAT_EQ(out[1], 3.25f) << "a mono sample feeds both sides";
    // Frame 7 holds 7 and frame 8 does not exist, so the half-way read is 0.5 * 7 + 0.5 * 0 = 3.5.
    v.pos = 7.5;
    v.readAt(out);
    EXPECT_FLOAT_EQ(out[0], 3.5f) << "the frame past the end reads as 0";

    SampleAudio const stereo = ramp(8, 2);
    Voice s = voiceOn(stereo, 8.0);
    s.pos = 2.5;
    s.readAt(out);
    EXPECT_FLOAT_EQ(out[0], 2.5f);
    EXPECT_FLOAT_EQ(out[1], 1002.5f);
}

TEST(Voice, LoopCrossfadeBlendsTowardsTheAudioBeforeTheLoop) {
    SampleAudio const mono = ramp(100);
    Voice v = voiceOn(mono, 100.0);
    v.loopMode = 1;
    v.loopPoint = 40.0;
    v.xfade = 10.0;
    float out[2];
    // The fade covers the last 10 frames before the end at 100. The loop is 60 frames long, so the
    // mirror of 95 is 95 - 60 = 35, and the weight of the current audio is (100 - 95) / 10 = 0.5.
    v.pos = 95.0;  // half way through the fade: mirror at 35
    v.readAt(out);
    EXPECT_FLOAT_EQ(out[0], 0.5f * 95.0f + 0.5f * 35.0f);
    v.xfadeSCurve = true;
    // The S-curve is 3w² - 2w³: for w = 0.75 that is 1.6875 - 0.84375 = 0.84375. The audio before
    // the loop gets the remaining 0.15625.
    v.pos = 92.5;  // w = 0.75 -> 0.84375
    v.readAt(out);
    EXPECT_FLOAT_EQ(out[0], 0.84375f * 92.5f + 0.15625f * 32.5f);
    v.pos = 89.0;
    v.readAt(out);
    EXPECT_FLOAT_EQ(out[0], 89.0f) << "before the fade zone";
    v.forward = false;
    v.pos = 95.0;
    v.readAt(out);
    EXPECT_FLOAT_EQ(out[0], 95.0f) << "no crossfade moving backwards";
}

TEST(Voice, AdvanceFollowsEveryLoopModeBothWays) {
    SampleAudio const mono = ramp(100);
    // At a loop boundary the voice takes its direction from turnForward. If that equals the
    // current direction it wraps by the loop length, otherwise it turns around. Only mode 2 then
    // flips turnForward, which makes it alternate. Worked wrap: 19.5 + 1 = 20.5, minus the length
    // 8, is 12.5. Worked turn at the end: 20.5 lies 1.5 past the last frame, 19, and is mirrored
    // to 17.5. The lower turn mirrors around the loop point: 11.5 becomes 12.5.
    struct Case {
        char const* what;
        orvl::LoopMode mode;
        bool forward, turnForward;
        double pos, step;
        bool going;
        double wantPos;
        bool wantForward, wantTurn;
    };
    // Region [10, 20), loop point 12; the start position is 10.
    Case const cases[] = {
        {"off, forward to the end", 0, true, false, 18.5, 1.0, true, 19.5, true, false},
        {"off, forward past the end", 0, true, false, 19.5, 1.0, false, 20.5, true, false},
        {"off, backward below the start", 0, false, true, 10.5, 1.0, false, 9.5, false, true},
        {"off, backward to the start", 0, false, true, 11.0, 1.0, true, 10.0, false, true},
        {"fwd wraps to the loop", 1, true, true, 19.5, 1.0, true, 12.5, true, true},
        {"fwd reversed voice wraps backwards", 1, false, false, 12.5, 1.0, true, 19.5, false, false},
        {"alt turns at the end", 2, true, false, 19.5, 1.0, true, 17.5, false, true},
        {"alt turns at the loop point", 2, false, true, 12.5, 1.0, true, 12.5, true, false},
        {"rev turns at the end and does not alternate", 3, true, false, 19.5, 1.0, true, 17.5, false, false},
        {"rev then loops backwards", 3, false, false, 12.5, 1.0, true, 19.5, false, false},
    };
    for (Case const& c : cases) {
        Voice v = voiceOn(mono, 20.0);
        // The start lies below the loop point so the cases can tell which one bounds a backward
        // voice: without a loop it is the start, 10, and with a loop it is the loop point, 12.
        v.regionStart = v.start = 10.0;
        v.loopPoint = 12.0;
        v.loopMode = c.mode;
        v.forward = c.forward;
        v.turnForward = c.turnForward;
        v.pos = c.pos;
        EXPECT_EQ(v.advance(c.step), c.going) << c.what;
        EXPECT_DOUBLE_EQ(v.pos, c.wantPos) << c.what;
        EXPECT_EQ(v.forward, c.wantForward) << c.what;
        EXPECT_EQ(v.turnForward, c.wantTurn) << c.what;
    }
}

TEST(Voice, TinyLoopsAndHugeStepsStayInsideTheLoop) {
    SampleAudio const mono = ramp(100);
    for (orvl::LoopMode mode : {1, 2, 3}) {
        // With the end at 13 and the loop point at 12 there is no room to wrap or turn, so the
        // position is fixed at the loop point while the voice keeps going.
        Voice pin = voiceOn(mono, 13.0);
        pin.loopMode = mode;
        pin.loopPoint = 12.0;
        pin.pos = 12.5;
        EXPECT_TRUE(pin.advance(3.0));
        EXPECT_DOUBLE_EQ(pin.pos, 12.0) << "a one-frame loop pins to its start, mode " << int(mode);

        for (bool forward : {true, false}) {
            Voice v = voiceOn(mono, 20.0);
            v.loopMode = mode;
            v.loopPoint = 12.0;
            v.forward = forward;
            // Mode 1 keeps its direction at a boundary, while the other modes begin with a turn.
            v.turnForward = mode == 1 ? forward : !forward;
            v.pos = 15.0;
            // The loop is 8 frames long, so these steps cover many loop lengths at once, a
            // fractional overshoot, and exactly one length. Handling a boundary by a single
            // subtraction would leave the position outside the loop for the larger steps.
            for (double step : {1e6, 123.25, 8.0})
                for (int i = 0; i < 50; ++i) {
                    ASSERT_TRUE(v.advance(step));
                    ASSERT_GE(v.pos, 12.0) << int(mode) << " step " << step;
                    ASSERT_LE(v.pos, 20.0) << int(mode) << " step " << step;
                }
        }
    }
}

TEST(Voice, BrokenStepsNeitherStickNorReadWildly) {
    SampleAudio const mono = ramp(100);
    double const nan = std::nan("");
    for (orvl::LoopMode mode : {0, 1, 2}) {
        for (double step : {nan, HUGE_VAL, -HUGE_VAL}) {
            Voice v = voiceOn(mono, 20.0);
            v.loopMode = mode;
            v.loopPoint = 12.0;
            v.pos = 15.0;
            bool const going = v.advance(step);
            // A step that is not finite ends an unlooped voice, while a looping voice carries on
            // from a usable position.
            EXPECT_EQ(going, mode != 0) << int(mode) << " step " << step;
            EXPECT_TRUE(std::isfinite(v.pos)) << int(mode) << " step " << step;
            float out[2];
            v.readAt(out);
            EXPECT_TRUE(std::isfinite(out[0]));
        }
    }
    Voice far = voiceOn(mono, 20.0);
    // Far beyond the range of an integer frame index, so the position has to be bounded before it
    // is converted. The buffer starts at 1 to prove that readAt writes the silence itself.
    far.pos = 1e300;
    float out[2] = {1.0f, 1.0f};
    far.readAt(out);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(Voice, TailFadeStartsAtTheFirstBoundaryAndEndsTheVoice) {
    SampleAudio const mono = ramp(100);
    Voice v = voiceOn(mono, 20.0);
    v.loopMode = 2;
    v.loopPoint = 15.0;
    v.tailArmed = true;
    v.tailFrames = 4;
    // Three steps take the position from 17 to the end at 20, so the third advance meets the first
    // boundary and starts the armed fade.
    v.pos = 17.0;
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    int frame = 0;
    for (; frame < 3; ++frame) {
        ASSERT_TRUE(v.emit(left.data(), right.data(), frame, 1.0f, 1.0f, 1.0f, 1.0f));
        ASSERT_TRUE(v.advance(1.0));
    }
    EXPECT_FLOAT_EQ(left[2], 1.0f) << "nothing changes before the boundary";
    EXPECT_FALSE(v.tailArmed);
    std::vector<float> levels;
    // The frame limit keeps a voice that never ends from writing past the 64-frame buffers. emit
    // runs before the limit is tested, so the highest index written is 60.
    while (v.emit(left.data(), right.data(), frame, 1.0f, 1.0f, 1.0f, 1.0f) && frame < 60) {
        levels.push_back(left[static_cast<std::size_t>(frame)]);
        v.advance(1.0);
        ++frame;
    }
    // A fade of 4 frames falls by 0.25 per frame. The fourth would be silent, and there emit
    // returns false, which leaves three audible levels.
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_FLOAT_EQ(levels[0], 0.75f);
    EXPECT_FLOAT_EQ(levels[1], 0.5f);
    EXPECT_FLOAT_EQ(levels[2], 0.25f);
}

TEST(Voice, BlockEventsReleaseChokeAndMute) {
    SampleAudio const mono = ramp(1000);
    std::vector<float> left(256, 0.0f), right(256, 0.0f);

    // Key-up releases only a "Note On" voice.
    for (std::uint8_t trig : {0, 2}) {
        Voice v = voiceOn(mono, 1000.0);
        v.trigger = trig;
        // Event positions are frame indices within the block. Reaching the index handles the event
        // once and resets it to -1.
        v.keyUpAt = 3;
        for (int i = 0; i < 4; ++i)
            v.emit(left.data(), right.data(), i, 1.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_FALSE(v.held);
        EXPECT_EQ(v.keyUpAt, -1);
        // Both voices lose held, but only trigger 0 enters its release, and with a release time of
        // zero it becomes idle within the same frame.
        EXPECT_EQ(v.ampEnv.stage == AmpEnv::Idle, trig == 2) << int(trig);
    }

    // A hard fade of n frames ends with a silent frame n + 1.
    Voice c = voiceOn(mono, 1000.0);
    // Frame 1 still plays at full level, then frames 2 to 5 give 0.75, 0.5, 0.25 and 0, and emit
    // returns false together with the silent frame.
    c.chokeAt = 1;
    c.chokeLen = 4;
    std::fill(left.begin(), left.end(), 0.0f);
    std::vector<bool> going;
    for (int i = 0; i < 6; ++i)
        going.push_back(c.emit(left.data(), right.data(), i, 1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(going, (std::vector<bool>{true, true, true, true, true, false}));
    EXPECT_FLOAT_EQ(left[1], 1.0f);
    EXPECT_FLOAT_EQ(left[2], 0.75f);
    EXPECT_FLOAT_EQ(left[4], 0.25f);
    EXPECT_FLOAT_EQ(left[5], 0.0f);

    // Muting fades over 5 ms and keeps the voice running; unmuting fades back.
    Voice m = voiceOn(mono, 1000.0);
    m.muteRamp = 1.0f / (kRate * 0.005f);  // 5 frames
    m.muteTarget = 0.0f;
    std::fill(left.begin(), left.end(), 0.0f);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(m.emit(left.data(), right.data(), i, 1.0f, 1.0f, 1.0f, 1.0f));
    // The mute gain moves by 0.2 before it is applied, so the first frame is already at 0.8 and
    // the fifth reaches 0. The ramp is built from rounded floats, hence the tolerance on that
    // frame.
    EXPECT_FLOAT_EQ(left[0], 0.8f);
    EXPECT_NEAR(left[4], 0.0f, 1e-6f);
    m.muteTarget = 1.0f;
    m.emit(left.data(), right.data(), 8, 1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(left[8], 0.2f);
    // The peak is measured after the mute gain: the input was 1.0 throughout, but the loudest
    // frame written was 0.8.
    EXPECT_FLOAT_EQ(m.peak, 0.8f);
}

TEST(Voice, FilterEnvelopeMovesTheCutoff) {
    SampleAudio const mono = ramp(10);
    Voice v = voiceOn(mono, 10.0);
    // At this rate the cap is 0.49 * 32000 = 15680 Hz, below the 20000 Hz that a cutoff of 1 maps
    // to, so the cap can be observed.
    v.outRate = 32000;
    v.filterType = 2;
    v.cutoff = 0.2f;
    v.envAmount = 0.5f;
    v.resonance = 3.0f;
    v.filterEnv.value = 0.0f;
    // The cutoff in Hz is 20 * 1000^(cutoff + envAmount * envelope). With the envelope at 0 the
    // exponent is 0.2, about 79.6 Hz. At 1 it is 0.7, about 2518 Hz.
    EXPECT_NEAR(v.updateFilter(), 20.0f * std::pow(1000.0f, 0.2f), 1e-3f);
    // The resonance of 3 set above is limited to 1.
    EXPECT_FLOAT_EQ(v.filter.resonance, 1.0f);
    v.filterEnv.value = 1.0f;
    EXPECT_NEAR(v.updateFilter(), 20.0f * std::pow(1000.0f, 0.7f), 1e-2f);
    v.cutoff = 1.0f;
    EXPECT_FLOAT_EQ(v.updateFilter(), 0.49f * 32000.0f) << "capped below Nyquist";
    v.cutoff = -1.0f;
    v.envAmount = 0.0f;
    EXPECT_FLOAT_EQ(v.updateFilter(), 20.0f);
    v.filterType = 27;
    v.cutoff = std::nanf("");
    EXPECT_FLOAT_EQ(v.updateFilter(), 20.0f) << "a broken cutoff falls to the bottom";
    // A NaN that got into the coefficients would stay in the filter's running state and spoil
    // later frames, so the coefficient is checked as well as the returned frequency.
    EXPECT_TRUE(std::isfinite(v.filter.g1));
}

TEST(Voice, AudioPathAllocatesNothing) {
    orvl::ScopedFlushToZero ftz;
    SampleAudio const stereo = ramp(4096, 2);
    Voice v = voiceOn(stereo, 4096.0);
    v.loopMode = 2;
    v.loopPoint = 100.0;
    v.filterType = 23;
    v.outRate = 48000;
    v.filterEnv.begin(0.01f, 0.0f, 0.1f, 0.2f, 0.1f, 0.3f, 0.6f, 0.5f, 48000);
    std::array<std::vector<float>, 2> feed{std::vector<float>(512), std::vector<float>(512)};
    std::vector<float> left(256), right(256);
    // Created after the sample, the voice and the buffers, so that their own allocations do not
    // count. What follows covers reading, emitting, advancing, block reads and release.
    orvl::test::AllocGuard guard;
    for (int block = 0; block < 8; ++block) {
        for (int i = 0; i < 256; ++i) {
            float in[2];
            v.readAt(in);
            v.emit(left.data(), right.data(), i, in[0], in[1], 0.5f, 0.5f);
            v.advance(1.37);
        }
        v.readIn(feed, 512);
    }
    v.release();
    EXPECT_EQ(guard.count(), 0u);
}

// The step follows a glide every 16 frames, counted from the glide's start,
// whatever the voice the slot played before left in its counter.
TEST(Voice, AGlideOnAReusedSlotCountsFromItsOwnStart) {
    SampleAudio const mono = ramp(4000);
    orvl::Pad pad;
    pad.trig = 2;
    orvl::Layer layer;
    orvl::PlayRegion region;
    // One object serves both lives on purpose, since a fresh Voice could not carry over a stale
    // counter.
    Voice v;
    std::vector<float> left(64, 0.0f), right(64, 0.0f);
    for (int life = 0; life < 2; ++life) {
        ASSERT_TRUE(v.startLayer(mono, layer, pad, 127, 60, kRate, 0, 1, 1, region, 0, false, -1000.0f, -1.0f, -1.0f,
                                 -1.0f, nullptr));
        // The glide is set after startLayer, and the first step is saved before any frame is
        // rendered, as the reference for both checks below.
        v.targetPitch = 12.0;
        v.glideStep = 0.01;
        double const first = v.step;
        // The first life ends 5 frames into its glide; the second is watched.
        int const frames = life == 0 ? 5 : 15;
        v.renderFrames(left.data(), right.data(), frames, 1.0f, 1.0f);
        if (life == 0) {
            v.active = false;
            continue;
        }
        EXPECT_EQ(v.step, first) << "15 frames in, the step is still the first";
        v.renderFrames(left.data(), right.data(), 1, 1.0f, 1.0f);
        EXPECT_GT(v.step, first) << "the 16th frame moves it";
    }
}

TEST(Voice, ReadInRunsOutIntoZeros) {
    SampleAudio const mono = ramp(10);
    Voice v = voiceOn(mono, 6.0);
    v.pos = 2.0;
    v.baseRatio = 1.0;
    // Filled with -1 so that the zeros after the end must come from readIn and not from the
    // buffer's initial contents.
    std::array<std::vector<float>, 2> feed{std::vector<float>(8, -1.0f), std::vector<float>(8, -1.0f)};
    v.readIn(feed, 100);  // more than the buffers hold: only what fits
    // From position 2 at one frame per output, frames 2 to 5 are read before the end at 6. The
    // rest of the 8 slots is zeroed and the voice is marked as exhausted.
    EXPECT_EQ(feed[0], (std::vector<float>{2, 3, 4, 5, 0, 0, 0, 0}));
    EXPECT_EQ(feed[1], feed[0]);
    EXPECT_TRUE(v.exhausted);
}

}  // namespace
