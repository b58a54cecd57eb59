// The process engine: range rules for every process, each process's own
// edge cases, and the cutting and joining it is built from.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ProcessAudio.h"
#include "processes/AudioEdit.h"
#include "processes/ProcessEngine.h"

namespace orvl {
namespace {

using test::audioOf;

// A sentinel the engine must leave alone when it refuses.
SampleAudio untouched() { return audioOf(1234, 3, {7.0f, 7.0f, 7.0f}); }

// After a refusal, out still holds the sentinel from untouched(), so a test must look at ok before
// it reads out as a result.
struct Outcome {
    bool ok;
    SampleAudio out;
};

// Wraps runProcess with the checks that hold for each process, so every test that goes through
// here repeats them: a refusal writes nothing, the second output stays alone and the source is
// unchanged. Both outputs start as the sentinel, which makes a stray write visible.
Outcome run(Proc proc, SampleAudio const& src, std::size_t start, std::size_t end, ProcParams const& p = {}) {
    Outcome o{false, untouched()};
    SampleAudio out2 = untouched();
    // Copied before the call, because comparing src with itself afterwards would prove nothing.
    SampleAudio const before = src;
    o.ok = runProcess(proc, src, start, end, p, o.out, &out2);
    if (!o.ok) {
        EXPECT_EQ(o.out.data, untouched().data) << "a refusal leaves the output as it was";
        EXPECT_EQ(o.out.rate, 1234u);
    }
    // Stereo to Mono is left out because its split mode fills the second output.
    if (proc != Proc::StereoToMono) {
        EXPECT_EQ(out2.data, untouched().data) << "only Stereo to Mono writes the second output";
    }
    EXPECT_EQ(src.data, before.data) << "the input never changes";
    return o;
}

// Processes that work on START..END and share one rule for refusing it. A new process is covered
// by the range tests only once it stands in this list or the next.
constexpr Proc kRangeProcs[] = {Proc::Discard, Proc::Delete,  Proc::Silence,     Proc::Extract,    Proc::Normalize,
                                Proc::Gain,    Proc::FadeIn,  Proc::FadeOut,     Proc::Reverse,    Proc::TimeStretch,
                                Proc::PitchShift, Proc::Filter, Proc::ClickRemove};
constexpr Proc kWholeProcs[] = {Proc::Copy, Proc::TrimSilence, Proc::StereoToMono, Proc::Resample};

TEST(ProcessEngine, RangeProcessesRefuseAnEmptyRangeOrNoChannels) {
    SampleAudio const stereo = test::ramp(44100, 2, 100);
    // Each case runs with each process of the list, so the range rule must come out the same for
    // all of them. In the last but one case END 5000 is first limited to 100, which leaves
    // 100..100, an empty range.
    struct Case {
        char const* what;
        std::size_t start, end;
        std::uint16_t channels;
        bool ok;
    } const cases[] = {
        {"START to END", 10, 50, 2, true},
        {"END 0 is the sample's end", 10, 0, 2, true},
        {"END past the sample is its end", 10, 5000, 2, true},
        {"START at END", 50, 50, 2, false},
        {"START past END", 60, 50, 2, false},
        {"START at the limited END", 100, 5000, 2, false},
        {"no channels", 0, 50, 0, false},
    };
    for (Proc proc : kRangeProcs)
        for (Case const& c : cases) {
            SampleAudio src = stereo;
            // Only the channel count is set to 0; the 200 samples stay. The refusal must therefore
            // come from the count and not from missing data.
            src.channels = c.channels;
            SCOPED_TRACE(std::string(c.what) + ", process " + std::to_string(static_cast<int>(proc)));
            EXPECT_EQ(run(proc, src, c.start, c.end).ok, c.ok);
        }
}

TEST(ProcessEngine, WholeSampleProcessesIgnoreTheRange) {
    SampleAudio const stereo = test::ramp(44100, 2, 100);
    ProcParams p;
    // Half the source rate, so Resample has real work to do here and not just a copy.
    p.targetRate = 22050;
    for (Proc proc : kWholeProcs) {
        SCOPED_TRACE(static_cast<int>(proc));
        // The run over 0..0 is the reference that the other ranges are compared with.
        Outcome const a = run(proc, stereo, 0, 0, p);
        ASSERT_TRUE(a.ok);
        // An empty range, a reversed one, one past the end and an ordinary one. The first three
        // would be refused by the range processes; here each must succeed with the same samples.
        for (auto [start, end] : {std::pair<std::size_t, std::size_t>{50, 50}, {90, 10}, {5000, 6000}, {3, 7}}) {
            Outcome const b = run(proc, stereo, start, end, p);
            EXPECT_TRUE(b.ok) << start << ".." << end;
            EXPECT_EQ(b.out.data, a.out.data) << start << ".." << end;
        }
    }
    // No channels: the range rule does not refuse them; their own rules may.
    SampleAudio const none = audioOf(44100, 0, {});
    // Copy and Resample accept a value without channels. Trim Silence refuses it as it has no loud
    // frame, and Stereo to Mono because it needs at least two channels.
    EXPECT_TRUE(run(Proc::Copy, none, 5, 1).ok);
    EXPECT_TRUE(run(Proc::Resample, none, 5, 1, p).ok);
    EXPECT_FALSE(run(Proc::TrimSilence, none, 5, 1).ok);
    EXPECT_FALSE(run(Proc::StereoToMono, none, 5, 1).ok);
    EXPECT_FALSE(run(static_cast<Proc>(13), stereo, 0, 10).ok) << "a number no process has";
}

TEST(ProcessEngine, CuttingProcesses) {
    // The file members are filled in so that the cuts can be seen to drop them and Copy to keep
    // them.
    SampleAudio const src = test::withFileMembers(test::ramp(44100, 2, 10));
    auto frames = [](SampleAudio const& a) { return a.frames(); };
    Outcome const discard = run(Proc::Discard, src, 2, 6);
    Outcome const extract = run(Proc::Extract, src, 2, 6);
    EXPECT_EQ(discard.out.data, extract.out.data);
    // Offsets count samples: frames 2..6 of a stereo sample are samples 4..12.
    EXPECT_EQ(discard.out.data, std::vector<float>(src.data.begin() + 4, src.data.begin() + 12));
    test::expectOnlyAudio(discard.out);

    // END 0 stands for frame 10 here, so this is the same range as the explicit 0..10 below.
    // Delete refuses both because no frame would remain.
    EXPECT_FALSE(run(Proc::Delete, src, 0, 0).ok) << "deleting everything";
    EXPECT_FALSE(run(Proc::Delete, src, 0, 10).ok);
    Outcome const keepLast = run(Proc::Delete, src, 0, 9);
    ASSERT_TRUE(keepLast.ok);
    EXPECT_EQ(frames(keepLast.out), 1u);
    // One stereo frame is left, the last two samples of the source.
    EXPECT_EQ(keepLast.out.data, std::vector<float>(src.data.end() - 2, src.data.end()));
    Outcome const middle = run(Proc::Delete, src, 3, 5);
    EXPECT_EQ(frames(middle.out), 8u);
    // Index 6 is the left sample of output frame 3, index 10 that of source frame 5. Frames 3 and
    // 4 are gone and the rest has closed up.
    EXPECT_EQ(middle.out.data[6], src.data[10]) << "frame 5 follows frame 2";

    Outcome const silence = run(Proc::Silence, src, 3, 5);
    // Frames 3..5 are samples 6..10 in stereo. Silence zeroes them in place, so the length and the
    // samples around them stay as they were.
    for (std::size_t i = 0; i < src.data.size(); ++i)
        EXPECT_EQ(silence.out.data[i], i >= 6 && i < 10 ? 0.0f : src.data[i]) << i;
    test::expectSameValue(run(Proc::Copy, src, 0, 0).out, src);
}

TEST(ProcessEngine, TrimSilenceKeepsTheLoudFramesBetweenTheEnds) {
    // About 0.00316. It is computed in float in the same way as in the engine because two cases
    // sit exactly on the threshold and one float step below it, where a different rounding would
    // flip the result.
    float const t = std::pow(10.0f, -50.0f / 20.0f);  // the threshold as the engine makes it
    struct Case {
        char const* what;
        std::vector<float> mono;
        bool ok;
        std::vector<float> want;
    } const cases[] = {
        {"quiet ends go, a quiet frame inside stays", {0, 0.001f, 0.5f, 0, -0.4f, 0.001f, 0}, true, {0.5f, 0, -0.4f}},
        {"a peak equal to the threshold stays", {0, t, 0.5f, 0}, true, {t, 0.5f}},
        {"just below it goes", {0, std::nextafter(t, 0.0f), 0.5f}, true, {0.5f}},
        {"silent throughout", {0, 0.0001f, 0}, false, {}},
        {"no frames", {}, false, {}},
    };
    for (Case const& c : cases) {
        Outcome const o = run(Proc::TrimSilence, audioOf(44100, 1, c.mono), 0, 0);
        EXPECT_EQ(o.ok, c.ok) << c.what;
        // A refused case has no wanted samples; run() has already checked that the output was left
        // alone.
        if (c.ok) {
            EXPECT_EQ(o.out.data, c.want) << c.what;
        }
    }
    // The peak of a frame is over its channels.
    Outcome const st = run(Proc::TrimSilence, audioOf(44100, 2, {0, 0, 0, 0.2f, 0.1f, 0, 0, 0}), 0, 0);
    EXPECT_EQ(st.out.data, (std::vector<float>{0, 0.2f, 0.1f, 0}));
}

TEST(ProcessEngine, LevelProcesses) {
    // Normalize scales by 10^(dB / 20) / peak: for -6 dB and a peak of 0.2 that is 0.501 / 0.2, so
    // 0.1 becomes about 0.251. A peak near 1e-9 is left alone, as the factor would be around 1e9.
    // Gain clamps to -1..1 and Normalize does not: +6 dB makes 0.9 about 1.8, cut to 1.0, and gain
    // 0 dB still cuts 1.5.
    struct Case {
        char const* what;
        Proc proc;
        float normalizeDb, gainDb;
        std::vector<float> in, want;
    } const cases[] = {
        {"normalize to 0 dB", Proc::Normalize, 0, 0, {0.25f, -0.5f}, {0.5f, -1.0f}},
        {"normalize to -6 dB", Proc::Normalize, -6, 0, {0.1f, -0.2f},
         {static_cast<float>(0.1 * std::pow(10.0, -0.3) / 0.2f), static_cast<float>(-0.2 * std::pow(10.0, -0.3) / 0.2f)}},
        {"normalize may pass 1.0", Proc::Normalize, 6, 0, {0.5f}, {static_cast<float>(0.5 * std::pow(10.0, 0.3) / 0.5f)}},
        {"normalize of near silence", Proc::Normalize, 0, 0, {1e-9f, -1e-10f}, {1e-9f, -1e-10f}},
        {"+6 dB on 0.9 clamps", Proc::Gain, 0, 6, {0.9f, -0.9f, 0.1f},
         {1.0f, -1.0f, static_cast<float>(0.1f * static_cast<float>(std::pow(10.0, 0.3)))}},
        {"gain 0 dB", Proc::Gain, 0, 0, {0.3f, 1.5f}, {0.3f, 1.0f}},
    };
    for (Case const& c : cases) {
        ProcParams p;
        p.normalizeDb = c.normalizeDb;
        p.gainDb = c.gainDb;
        Outcome const o = run(c.proc, audioOf(44100, 1, c.in), 0, 0, p);
        ASSERT_TRUE(o.ok) << c.what;
        ASSERT_EQ(o.out.data.size(), c.want.size()) << c.what;
        // The wanted values are worked out in another order than the engine's, so they may differ
        // in the last bits; EXPECT_FLOAT_EQ allows 4 units in the last place.
        for (std::size_t i = 0; i < c.want.size(); ++i)
            EXPECT_FLOAT_EQ(o.out.data[i], c.want[i]) << c.what << " " << i;
    }
    // Only the range changes; its peak is the range's own.
    ProcParams p;
    // The peak within frames 1..3 is 0.4, so the factor is 2.5. The 0.9 on either side must
    // neither count as the peak nor be scaled; with 0.9 as the peak, -0.4 would become only about
    // -0.44.
    Outcome const o = run(Proc::Normalize, audioOf(44100, 1, {0.9f, 0.2f, -0.4f, 0.9f}), 1, 3, p);
    EXPECT_EQ(o.out.data, (std::vector<float>{0.9f, 0.5f, -1.0f, 0.9f}));
}

TEST(ProcessEngine, Fades) {
    // At a rate of 1000 a fade's milliseconds equal its frames, and with all samples at 1.0 the
    // output is the gain curve itself.
    SampleAudio const ones = audioOf(1000, 2, std::vector<float>(20, 1.0f));  // 10 frames, 1 ms each
    // A fade in over n frames has gain f / n, so it starts at exactly 0 and reaches 1 on the frame
    // after the fade. A fade out is its mirror image and ends at exactly 0 on the last frame of
    // the range. A fade of 100 ms over a 4-frame range is shortened to 4 frames. Halfway, shape 2
    // gives 0.5 * 0.5 = 0.25 and shape 1 gives log10(1 + 9 * 0.5) = 0.74.
    struct Case {
        char const* what;
        Proc proc;
        int ms, shape;
        std::size_t start, end;
        std::vector<float> wantLeft;
    } const cases[] = {
        {"linear fade in", Proc::FadeIn, 4, 0, 0, 10, {0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1, 1, 1}},
        {"linear fade out", Proc::FadeOut, 4, 0, 0, 10, {1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f, 0}},
        {"in a range", Proc::FadeIn, 2, 0, 3, 6, {1, 1, 1, 0, 0.5f, 1, 1, 1, 1, 1}},
        {"longer than the range", Proc::FadeOut, 100, 0, 6, 10, {1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f, 0}},
        {"slow start", Proc::FadeIn, 2, 2, 0, 10, {0, 0.25f, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"fast start", Proc::FadeIn, 2, 1, 0, 10, {0, std::log10(5.5f), 1, 1, 1, 1, 1, 1, 1, 1}},
        {"0 ms", Proc::FadeIn, 0, 0, 0, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (Case const& c : cases) {
        ProcParams p;
        p.fadeMs = c.ms;
        p.fadeShape = c.shape;
        Outcome const o = run(c.proc, ones, c.start, c.end, p);
        ASSERT_TRUE(o.ok) << c.what;
        for (std::size_t f = 0; f < 10; ++f) {
            EXPECT_FLOAT_EQ(o.out.data[f * 2], c.wantLeft[f]) << c.what << " frame " << f;
            EXPECT_EQ(o.out.data[f * 2 + 1], o.out.data[f * 2]) << "both channels";
        }
    }
    ProcParams p;
    // 100 ms at 44100 is 4410 frames, more than the 4000 in the range, so the fade has to be
    // shortened for its zero to fall on frame 1000 or 4999, the first and last of the range.
    p.fadeMs = 100;
    SampleAudio const tone = test::sine(44100, 1, 8000, 300, 0.8);
    EXPECT_EQ(run(Proc::FadeIn, tone, 1000, 5000, p).out.data[1000], 0.0f);
    EXPECT_EQ(run(Proc::FadeOut, tone, 1000, 5000, p).out.data[4999], 0.0f);
}

TEST(ProcessEngine, ReverseKeepsChannelsPaired) {
    // The right sample is ten times the left one, so a reversal by samples instead of frames would
    // show as broken pairs.
    SampleAudio const src = audioOf(44100, 2, {1, 10, 2, 20, 3, 30, 4, 40});
    EXPECT_EQ(run(Proc::Reverse, src, 0, 0).out.data, (std::vector<float>{4, 40, 3, 30, 2, 20, 1, 10}));
    // Only frames 1 and 2 swap places; frames 0 and 3 lie outside the range.
    EXPECT_EQ(run(Proc::Reverse, src, 1, 3).out.data, (std::vector<float>{1, 10, 3, 30, 2, 20, 4, 40}));
    EXPECT_EQ(run(Proc::Reverse, src, 2, 3).out.data, src.data) << "one frame";
}

TEST(ProcessEngine, StereoToMono) {
    // Two frames of three channels. Mode 0 averages all of them: (0.3 + 0.6 + 0.9) / 3 = 0.6 and
    // (-0.3 + 0 + 0.6) / 3 = 0.1. Modes 1 and 2 take the first and the second channel, and the
    // unknown numbers 7 and -1 act like mode 0.
    SampleAudio const three = audioOf(22050, 3, {0.3f, 0.6f, 0.9f, -0.3f, 0.0f, 0.6f});
    struct Case {
        int mode;
        std::vector<float> want;
    } const cases[] = {
        {0, {0.6f, 0.1f}}, {1, {0.3f, -0.3f}}, {2, {0.6f, 0.0f}}, {7, {0.6f, 0.1f}}, {-1, {0.6f, 0.1f}},
    };
    for (Case const& c : cases) {
        ProcParams p;
        p.monoMode = c.mode;
        Outcome const o = run(Proc::StereoToMono, three, 0, 0, p);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.out.channels, 1);
        EXPECT_EQ(o.out.rate, 22050u);
        ASSERT_EQ(o.out.data.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_FLOAT_EQ(o.out.data[i], c.want[i]) << c.mode;
    }
    // Mode 3 writes the first channel to the main output and the second channel to the other one.
    // runProcess is called directly because run() does not hand back the second output.
    ProcParams split;
    split.monoMode = 3;
    SampleAudio left, right;
    ASSERT_TRUE(runProcess(Proc::StereoToMono, three, 0, 0, split, left, &right));
    EXPECT_EQ(left.data, (std::vector<float>{0.3f, -0.3f}));
    EXPECT_EQ(right.data, (std::vector<float>{0.6f, 0.0f}));
    SampleAudio only;
    ASSERT_TRUE(runProcess(Proc::StereoToMono, three, 0, 0, split, only, nullptr));
    EXPECT_EQ(only.data, left.data) << "no second output: the left channel alone";
    // A mono source is refused by the process, whereas edit::convertToMono leaves one as it is.
    EXPECT_FALSE(run(Proc::StereoToMono, audioOf(44100, 1, {0.1f}), 0, 0).ok);
}

TEST(ProcessEngine, Resample) {
    SampleAudio const src = audioOf(44100, 1, {0.3f, -0.7f, 0.01f, 0.999f, -1.0f});
    ProcParams eight;
    // The target equals the source rate, so the frames stay and the bit depth alone changes the
    // samples.
    eight.targetRate = 44100;
    eight.bitDepth = 8;
    Outcome const own = run(Proc::Resample, src, 0, 0, eight);
    ASSERT_TRUE(own.ok);
    for (std::size_t i = 0; i < src.data.size(); ++i) {
        // Scaling by 128, a power of two, is exact in float, so comparing with the rounded value
        // is a strict test. 8 bits give 2^7 = 128 steps per unit, and rounding moves a sample by
        // at most half a step.
        float const steps = own.out.data[i] * 128.0f;
        EXPECT_EQ(steps, std::round(steps)) << "steps of 1/128";
        EXPECT_NEAR(own.out.data[i], src.data[i], 0.5f / 128.0f);
    }
    EXPECT_EQ(own.out.data[3], 1.0f) << "no clamp: 0.999 rounds up to 128/128";
    ProcParams zero;
    // A target of 0 keeps the source's own rate; at the default bit depth the samples come back
    // unchanged.
    zero.targetRate = 0;
    EXPECT_EQ(run(Proc::Resample, src, 0, 0, zero).out.data, src.data);
    ProcParams one;
    // The depth is raised to 1 bit, which makes the step 1.0: 0.3 and 0.01 round to 0, -0.7 to -1
    // and 0.999 to 1.
    one.bitDepth = -4;
    one.targetRate = 44100;
    EXPECT_EQ(run(Proc::Resample, src, 0, 0, one).out.data, (std::vector<float>{0, -1, 0, 1, -1})) << "at least 1 bit";

    // Without the filter, frames are picked instead of computed. 600 frames at 48000 become 100 at
    // 8000, 3 at 8000 become 6 at 16000, and a single frame, a sixth of one by the ratio, still
    // gives 1.
    struct Case {
        std::uint32_t srcRate, to;
        std::size_t frames, want;
    } const picks[] = {{48000, 8000, 1, 1}, {48000, 8000, 600, 100}, {8000, 16000, 3, 6}};
    for (Case const& c : picks) {
        ProcParams p;
        p.antiAlias = false;
        p.targetRate = c.to;
        SampleAudio const s = test::ramp(c.srcRate, 2, c.frames);
        Outcome const o = run(Proc::Resample, s, 0, 0, p);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.out.rate, c.to);
        ASSERT_EQ(o.out.frames(), c.want) << c.srcRate << " -> " << c.to;
        std::size_t const q = c.want - 1;
        // The source frame for the last output frame q, rounded down: 99 * 6 = 594 in the second
        // case, and 5 * 0.5 = 2.5, so 2, in the third. The minimum keeps the index inside the
        // source.
        std::size_t const from =
            std::min<std::size_t>(static_cast<std::size_t>(static_cast<double>(q) * c.srcRate / c.to), c.frames - 1);
        // The right channel is compared, so picking single samples instead of whole frames would
        // be noticed.
        EXPECT_EQ(o.out.data[q * 2 + 1], s.data[from * 2 + 1]) << "the nearest earlier frame";
    }

    // A source without a rate is refused, filtered or not: picking frames would make the
    // target rate's worth of frames of each one.
    for (bool antiAlias : {false, true}) {
        ProcParams p;
        p.antiAlias = antiAlias;
        p.targetRate = 96000;
        EXPECT_FALSE(run(Proc::Resample, test::ramp(0, 2, 10), 0, 0, p).ok) << "anti-alias " << antiAlias;
    }
}

TEST(ProcessEngine, TimeStretchAndPitchShiftChangeTheRangeOnly) {
    SampleAudio const src = test::sine(44100, 2, 20000, 440.0, 0.5);
    // The range has 4000 frames. By tempo its length is scaled by from / to: 4000 * 120 / 60 =
    // 8000, and a new tempo of 0 leaves it alone. By percent the value is limited to 25..400, so
    // 10 gives 1000 frames and 1000 gives 16000.
    struct Case {
        char const* what;
        bool byTempo;
        double from, to, percent;
        std::size_t wantRange;
    } const cases[] = {
        {"120 to 60 BPM doubles it", true, 120, 60, 0, 8000},
        {"new tempo 0 keeps it", true, 120, 0, 0, 4000},
        {"10 % is 25 %", false, 0, 0, 10, 1000},
        {"1000 % is 400 %", false, 0, 0, 1000, 16000},
        {"150 %", false, 0, 0, 150, 6000},
    };
    for (Case const& c : cases) {
        ProcParams p;
        p.byTempo = c.byTempo;
        p.originalTempo = c.from;
        p.newTempo = c.to;
        p.newLengthPercent = c.percent;
        Outcome const o = run(Proc::TimeStretch, src, 6000, 10000, p);
        ASSERT_TRUE(o.ok) << c.what;
        EXPECT_EQ(o.out.frames(), 20000 - 4000 + c.wantRange) << c.what;
        // 12000 samples are the 6000 stereo frames before the range. They are compared exactly, so
        // nothing may be blended across the border.
        EXPECT_EQ(std::vector<float>(o.out.data.begin(), o.out.data.begin() + 12000),
                  std::vector<float>(src.data.begin(), src.data.begin() + 12000))
            << "frames before the range stay";
        // Counted from the end, because the new length of the range shifts all that follows. 20000
        // samples are source frames 10000..20000.
        EXPECT_EQ(std::vector<float>(o.out.data.end() - 20000, o.out.data.end()),
                  std::vector<float>(src.data.end() - 20000, src.data.end()))
            << "frames after it follow";
    }
    ProcParams p;
    // With the default parameters the length must stay, yet the samples must differ, so a shortcut
    // for a shift of zero would fail here.
    Outcome const still = run(Proc::PitchShift, src, 6000, 10000, p);
    EXPECT_EQ(still.out.frames(), 20000u);
    EXPECT_NE(still.out.data, src.data) << "0 semitones still runs through the stretcher";
    p.semitones = 12;
    // Semitones and cents are set together, with opposite signs; the frame count must not depend
    // on the shift.
    p.cents = -50;
    EXPECT_EQ(run(Proc::PitchShift, src, 6000, 10000, p).out.frames(), 20000u);
}

TEST(ProcessEngine, Filter) {
    ProcParams off;
    off.filterType = 0;
    EXPECT_EQ(run(Proc::Filter, audioOf(44100, 1, {1.5f, -2.0f, 0.3f}), 0, 0, off).out.data,
              (std::vector<float>{1.0f, -1.0f, 0.3f}))
        << "type 0 only clamps";
    // A type number outside the known ones behaves like type 0: the samples are only clamped.
    off.filterType = 99;
    EXPECT_EQ(run(Proc::Filter, audioOf(44100, 1, {1.5f, 0.3f}), 0, 0, off).out.data, (std::vector<float>{1.0f, 0.3f}));

    // A 4-pole low pass at 500 Hz takes a 5 kHz tone far down, channels apart.
    SampleAudio src = test::sine(44100, 2, 44100, 5000.0, 0.5);
    // The right channel is made half as loud so that the two differ; each is then measured against
    // its own input.
    for (std::size_t f = 0; f < 44100; ++f)
        src.data[f * 2 + 1] *= 0.5f;
    ProcParams p;
    p.filterType = 3;
    p.filterCutoff = 500.0f;
    p.filterResonance = 0.0f;
    Outcome const o = run(Proc::Filter, src, 0, 0, p);
    ASSERT_TRUE(o.ok);
    for (std::size_t c = 0; c < 2; ++c) {
        // Only the second half is measured, when the filter's response to the sudden start has
        // died away. 5 kHz lies a decade above the cut-off, where an ideal 4-pole slope is about
        // 80 dB down, so -60 dB leaves room.
        double const in = test::rms(test::channel(src, c, 22050, 44100));
        double const out = test::rms(test::channel(o.out, c, 22050, 44100));
        EXPECT_LT(20.0 * std::log10(out / in), -60.0) << c;
    }
    // The same through a filter set up by hand: the engine's is a fresh one.
    SampleAudio part = test::sine(44100, 1, 1000, 300.0, 0.9);
    p.filterCutoff = 5.0f;  // limited to 16 Hz
    p.filterResonance = 4.0f;  // limited to 1
    // Values beyond the limits must give the same samples, bit for bit, as the limits themselves.
    // That also needs each run to start from a cleared filter, as state left by the first would
    // change the second.
    Outcome const limited = run(Proc::Filter, part, 0, 0, p);
    p.filterCutoff = 16.0f;
    p.filterResonance = 1.0f;
    EXPECT_EQ(limited.out.data, run(Proc::Filter, part, 0, 0, p).out.data);
}

TEST(ProcessEngine, ClickRemoveWorksOnTheRangeOnly) {
    SampleAudio src = test::audioOf(44100, 1, std::vector<float>(20000));
    // The fixed seed makes each run of the test work on the same noise.
    test::Noise noise(1);
    for (float& v : src.data)
        v = static_cast<float>(0.01 * noise.next());
    // One click on each side of frame 10000, where the range starts. Each is 50 times the noise's
    // peak of 0.01.
    src.data[5000] += 0.5f;
    src.data[15000] += 0.5f;
    Outcome const o = run(Proc::ClickRemove, src, 10000, 20000);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.out.data[5000], src.data[5000]) << "outside the range";
    // 0.05 lies above the noise and far below the click, so the repaired sample may have any
    // plausible level but no trace of the click.
    EXPECT_LT(std::fabs(o.out.data[15000]), 0.05f) << "inside it";
}

TEST(AudioEdit, ExtractSpliceAndOnRange) {
    SampleAudio const src = test::withFileMembers(test::ramp(32000, 2, 6));
    // END is limited to the 6 frames, so 4..100 gives 2. A START at the end or past END gives an
    // empty part, not an error, and that part still carries the rate.
    struct Cut {
        std::size_t start, end, frames;
    } const cuts[] = {{1, 4, 3}, {4, 100, 2}, {6, 9, 0}, {5, 2, 0}, {0, 6, 6}};
    for (Cut const& c : cuts) {
        SampleAudio const part = edit::extract(src, c.start, c.end);
        EXPECT_EQ(part.frames(), c.frames) << c.start << ".." << c.end;
        EXPECT_EQ(part.rate, 32000u);
        test::expectOnlyAudio(part);
        // An empty part has no first sample to read.
        if (c.frames) {
            EXPECT_EQ(part.data[0], src.data[c.start * 2]);
        }
    }
    EXPECT_TRUE(edit::extract(audioOf(44100, 0, {1, 2}), 0, 2).data.empty());

    SampleAudio const mono = audioOf(1, 1, {-1, -2});
    // Frames 2..4 are replaced by the two mono frames, and each mono sample goes to both channels
    // of the result. The source decides the channel count, not the inserted audio.
    SampleAudio const joined = proc::splice(src, 2, 4, mono);
    EXPECT_EQ(joined.data, (std::vector<float>{src.data[0], src.data[1], src.data[2], src.data[3], -1, -1, -2, -2,
                                               src.data[8], src.data[9], src.data[10], src.data[11]}));
    SampleAudio const wide = audioOf(1, 3, {-1, -2, -3});
    // The empty range 6..6 at the end removes nothing, so one frame is appended: 12 + 2 = 14
    // samples. With the third channel kept it would be 15.
    EXPECT_EQ(proc::splice(src, 6, 6, wide).data.size(), 14u) << "a third channel is dropped";

    // END 10 is limited to 6, so the callback sees frames 4..6, which are samples 8..12. The
    // result is compared in all members: unlike extract, onRange keeps what came from the file.
    SampleAudio const doubled =
        proc::onRange(src, 4, 10, [](SampleAudio& part) {
            for (float& v : part.data)
                v *= 2.0f;
        });
    test::expectSameValue(
        [&] {
            SampleAudio want = src;
            for (std::size_t i = 8; i < 12; ++i)
                want.data[i] *= 2.0f;
            return want;
        }(),
        doubled);
    int calls = 0;
    // START 6 is the end of the sample, so the range is empty: the callback is not called and the
    // source comes back whole.
    test::expectSameValue(proc::onRange(src, 6, 9, [&](SampleAudio&) { ++calls; }), src);
    EXPECT_EQ(calls, 0) << "an empty range is not processed";

    SampleAudio m = audioOf(8000, 2, {0.2f, 0.4f, -1.0f, 0.0f});
    edit::convertToMono(m, edit::MonoMode::Mix);
    EXPECT_EQ(m.channels, 1);
    EXPECT_EQ(m.rate, 8000u);
    // The wanted mix is written as a float expression, not as 0.3f, so that it rounds like the
    // computed one and the exact comparison holds.
    EXPECT_EQ(m.data, (std::vector<float>{(0.2f + 0.4f) / 2.0f, -0.5f}));
    SampleAudio one = audioOf(8000, 1, {0.2f});
    // A mono value stays as it is, even when the right channel is asked for.
    edit::convertToMono(one, edit::MonoMode::Right);
    EXPECT_EQ(one.data, (std::vector<float>{0.2f}));
}

}  // namespace
}  // namespace orvl
