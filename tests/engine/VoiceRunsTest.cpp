// Voices by runs (renderVoices: runs, the filters of one type side by side)
// against the same voices frame by frame (Voice::renderFrames, the
// reference): for every filter type and loop mode, a table of voices that
// start, play, release, fade and end over 1200 blocks of uneven lengths, all
// summed into one bus. The two buses agree bit for bit in every block, and
// so does every voice's state while it plays.

#include "engine/Voice.h"
#include "engine/VoiceBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "files/SafeWrite.h"
#include "model/Program.h"
#include "model/Sample.h"
#include "platform/FlushToZero.h"

namespace orvl {
namespace {

constexpr unsigned kRate = 48000;
constexpr int kBlocks = 1200;
// Block lengths in turn: single frames, runs around the filter's 32-frame
// updates and whole engine blocks.
constexpr int kLengths[] = {256, 1, 31, 32, 33, 7, 64, 100, 17, 48};

SampleAudio noise(int frames, std::uint16_t channels, std::uint32_t seed) {
    SampleAudio a;
    a.rate = 44100;
    a.channels = channels;
    a.data.resize(static_cast<std::size_t>(frames) * channels);
    for (float& x : a.data) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return a;
}

// One row: how the voice starts and what happens to it while it plays.
// Every voice starts again (part way into a block) once it has ended.
struct Kind {
    char const* what;
    std::uint8_t trig;  // 0 One Shot, 2 Note On, 3 Toggle (only 2 and 3 loop)
    bool reversed;
    int semitones;
    bool mono;
    std::uint64_t start, end, loopStart;  // the region
    std::int64_t xfade;                   // loop crossfade (forward loops)
    float tail;                           // tail fade setting, 0 none
    int keyUpEvery, releaseEvery, chokeEvery;  // blocks between such events, 0 none
    bool glide;
    bool mutes;  // the mute target flips every few blocks
    float attack, decay, sustain, release;
    float cutoff, resonance;
    float pan;
};

Kind const kKinds[] = {
    {"pitched, held, key up", 2, false, 7, false, 100, 9000, 3000, 0, 0.0f, 9, 0, 0, false, false, 0.002f, 0.05f, 0.6f,
     0.01f, 800.0f, 0.7f, -0.4f},
    {"reversed, forced release", 3, true, -3, false, 0, 8000, 2000, 0, 0.0f, 0, 13, 0, false, false, 0.0f, 0.0f, 1.0f,
     0.02f, 3000.0f, 0.3f, 0.5f},
    {"crossfaded loop, glide", 2, false, -5, true, 0, 6000, 2500, 600, 0.0f, 17, 0, 0, true, false, 0.01f, 0.1f,
     0.8f, 0.005f, 400.0f, 0.9f, 0.0f},
    {"one shot, tail fade", 0, false, 2, false, 500, 5000, 500, 0, 0.4f, 0, 0, 0, false, false, 0.0f, 0.02f, 0.5f,
     0.01f, 1500.0f, 0.5f, 0.2f},
    {"choked", 2, false, 0, false, 0, 12000, 4000, 0, 0.0f, 0, 0, 5, false, false, 0.003f, 0.0f, 1.0f, 0.05f,
     6000.0f, 0.1f, -1.0f},
    {"muted and unmuted", 2, false, 12, true, 1000, 7000, 1500, 200, 0.0f, 0, 0, 0, false, true, 0.0f, 0.2f, 0.3f,
     0.02f, 250.0f, 0.6f, 1.0f},
    {"one shot running out", 0, false, 14, false, 0, 3000, 0, 0, 0.0f, 0, 0, 0, false, false, 0.0f, 0.0f, 1.0f,
     0.01f, 10000.0f, 0.8f, 0.3f},
    {"reversed one shot, tail", 0, true, -7, true, 2000, 6000, 2000, 0, 0.2f, 0, 0, 0, false, true, 0.001f, 0.01f,
     0.7f, 0.01f, 120.0f, 1.0f, -0.7f},
    {"held into the filter's sustain, key up", 2, false, 0, false, 0, 12000, 4000, 0, 0.0f, 50, 0, 0, false, false,
     0.0f, 0.0f, 1.0f, 0.05f, 2000.0f, 0.5f, 0.1f},
};
constexpr int kKindCount = static_cast<int>(std::size(kKinds));

struct Rig {
    SampleAudio stereo = noise(12000, 2, 5);
    SampleAudio mono = noise(12000, 1, 9);
    std::uint32_t type = 0;
    LoopMode mode = 0;
    std::uint64_t serial = 0;

    void start(Voice& v, Kind const& k, int offsetSeed) {
        Pad pad;
        pad.trig = k.trig;
        pad.amp.attack = k.attack;
        pad.amp.decay = k.decay;
        pad.amp.sustain = k.sustain;
        pad.amp.release = k.release;
        pad.amp.attackCurve = 0.2f;
        pad.amp.decayCurve = 0.5f;
        pad.amp.releaseCurve = 0.8f;
        pad.ft = static_cast<std::uint8_t>(type);
        pad.fc = k.cutoff;
        pad.fq = k.resonance;
        pad.fenvAmt = 0.4f;
        pad.fenv.attack = 0.004f;
        pad.fenv.decay = 0.05f;
        pad.fenv.sustain = 0.3f;
        pad.fenv.release = 0.02f;
        pad.pan = k.pan;
        Layer layer;
        layer.rev = k.reversed;
        layer.semitone = k.semitones;
        layer.cents = offsetSeed % 7 * 3;
        PlayRegion region;
        region.start = k.start + static_cast<std::uint64_t>(offsetSeed % 5) * 37;
        region.end = k.end;
        region.loopStart = k.loopStart;
        region.loopMode = mode;
        region.shape.xf = k.xfade;
        region.shape.tl = k.tail;
        region.shape.ts = 0.3f;
        SampleAudio const& audio = k.mono ? mono : stereo;
        ASSERT_TRUE(v.startLayer(audio, layer, pad, 110, 60, kRate, 0, 1, ++serial, region, mode, false, -1000.0f,
                                 -1.0f, -1.0f, -1.0f, nullptr));
        if (k.glide) {
            v.targetPitch = v.pitch + 12.0;
            v.glideStep = 12.0 / (kRate * 0.2);
        }
    }
};

// The two forms' voices must agree wherever the voice still plays: the
// fields that differ, empty when none does.
std::string stateDifference(Voice const& a, Voice const& b) {
    if (a.active != b.active)
        return "active";
    if (!a.active)
        return {};
    std::string out;
    auto const check = [&](bool same, char const* field) {
        if (!same)
            out += std::string(out.empty() ? "" : ", ") + field;
    };
    check(a.pos == b.pos, "pos");
    check(a.forward == b.forward, "forward");
    check(a.step == b.step, "step");
    check(a.pitch == b.pitch, "pitch");
    check(a.ampEnv.stage == b.ampEnv.stage, "amp stage");
    check(a.ampEnv.value == b.ampEnv.value, "amp value");
    check(a.ampEnv.elapsed == b.ampEnv.elapsed, "amp elapsed");
    check(a.filterEnv.value == b.filterEnv.value, "filter envelope");
    check(a.fadeGain == b.fadeGain && a.fadeStep == b.fadeStep, "tail fade");
    check(a.fadeLeft == b.fadeLeft, "hard fade");
    check(a.muteGain == b.muteGain, "mute gain");
    check(a.filterCount == b.filterCount, "filter count");
    check(a.filter.g == b.filter.g, "filter coefficients");
    check(std::memcmp(a.filter.state, b.filter.state, sizeof a.filter.state) == 0, "filter state");
    check(a.held == b.held, "held");
    check(a.peak == b.peak, "peak");
    return out;
}

class VoiceRuns : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(VoiceRuns, MatchTheFrameByFrameReferenceInEveryLoopMode) {
    ScopedFlushToZero ftz;
    Rig rig;
    rig.type = GetParam();
    for (LoopMode mode : {0, 1, 2, 3}) {
        rig.mode = mode;
        std::vector<Voice> runs(kKindCount), frames(kKindCount);
        std::vector<float> busA(2 * 256), busB(2 * 256);
        std::vector<VoiceBatchItem> items;
        unsigned long long hashA = 0xcbf29ce484222325ull, hashB = hashA;
        for (int block = 0; block < kBlocks; ++block) {
            int const len = kLengths[block % std::size(kLengths)];
            std::fill(busA.begin(), busA.end(), 0.0f);
            std::fill(busB.begin(), busB.end(), 0.0f);
            items.clear();
            std::vector<int> offset(kKindCount, 0);
            for (int k = 0; k < kKindCount; ++k) {
                Kind const& kind = kKinds[k];
                Voice& a = runs[static_cast<std::size_t>(k)];
                Voice& b = frames[static_cast<std::size_t>(k)];
                if (!a.active) {
                    // A new start part way into the block, as a hit between two blocks' frames starts.
                    rig.start(a, kind, block + k);
                    rig.start(b, kind, block + k);
                    offset[static_cast<std::size_t>(k)] = (block * 7 + k * 3) % len;
                } else {
                    for (Voice* v : {&a, &b}) {
                        if (kind.keyUpEvery && block % kind.keyUpEvery == 0)
                            v->keyUpAt = len / 2;
                        if (kind.releaseEvery && block % kind.releaseEvery == 0)
                            v->releaseAt = len / 3;
                        if (kind.chokeEvery && block % kind.chokeEvery == 0)
                            v->chokeAt = len - 1;
                        if (kind.mutes)
                            v->muteTarget = (block / 3) % 2 ? 0.0f : 1.0f;
                    }
                }
                int const off = offset[static_cast<std::size_t>(k)];
                float const gl = a.pan <= 0.0f ? a.gain : (1.0f - a.pan) * a.gain;
                float const gr = a.pan >= 0.0f ? a.gain : a.gain * (a.pan + 1.0f);
                items.push_back(VoiceBatchItem{&a, busA.data() + off, busA.data() + 256 + off, len - off, gl, gr, 0});
            }
            renderVoices(items.data(), static_cast<int>(items.size()));
            for (int k = 0; k < kKindCount; ++k) {
                Voice& a = runs[static_cast<std::size_t>(k)];
                Voice& b = frames[static_cast<std::size_t>(k)];
                int const off = offset[static_cast<std::size_t>(k)];
                float const gl = b.pan <= 0.0f ? b.gain : (1.0f - b.pan) * b.gain;
                float const gr = b.pan >= 0.0f ? b.gain : b.gain * (b.pan + 1.0f);
                int const doneB = b.renderFrames(busB.data() + off, busB.data() + 256 + off, len - off, gl, gr);
                // The event frames move on as the sampler moves them after a block.
                for (Voice* v : {&a, &b})
                    for (std::int32_t* at : {&v->keyUpAt, &v->chokeAt, &v->releaseAt})
                        if (*at >= 0)
                            *at = std::max(0, *at - doneB);
                std::string const differ = stateDifference(a, b);
                if (items[static_cast<std::size_t>(k)].done != doneB || !differ.empty())
                    FAIL() << filterTypeName(rig.type) << ", loop mode " << int(mode) << ", " << kKinds[k].what
                           << ", block " << block << ": frames done " << items[static_cast<std::size_t>(k)].done
                           << " against " << doneB << "; differing: " << differ;
                a.peak = b.peak = 0.0f;
            }
            hashA = fnv1a64(hashA, busA.data(), busA.size() * sizeof(float));
            hashB = fnv1a64(hashB, busB.data(), busB.size() * sizeof(float));
            ASSERT_EQ(std::memcmp(busA.data(), busB.data(), busA.size() * sizeof(float)), 0)
                << filterTypeName(rig.type) << ", loop mode " << int(mode) << ", block " << block;
        }
        EXPECT_EQ(hashA, hashB);
        // The table kept sounding: the bus is not silence.
        float loud = 0.0f;
        for (float x : busB)
            loud = std::max(loud, std::fabs(x));
        EXPECT_GT(loud, 0.0f) << "loop mode " << int(mode);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFilterType, VoiceRuns, ::testing::Range(0u, kFilterTypeCount),
                         [](testing::TestParamInfo<std::uint32_t> const& info) {
                             std::string name = filterTypeName(info.param);
                             std::string out;
                             for (char c : name)
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     out += c;
                             return out;
                         });

// An envelope by runs (run, with each frame's value) and by skips (skip,
// the state alone) against next() frame by frame, over runs of uneven
// lengths that start and end on every stage: the same values and the same
// state bit for bit, through releases that come in any stage.
TEST(EnvelopeRuns, RunAndSkipMatchNextFrameByFrame) {
    struct Case {
        char const* what;
        float attack, hold, decay, sustain, release;
        float shapes[3];
        int releaseAt;  // frame of the release
    };
    Case const cases[] = {
        {"linear", 0.004f, 0.002f, 0.01f, 0.5f, 0.008f, {0.5f, 0.5f, 0.5f}, 30},
        {"curved", 0.01f, 0.0f, 0.02f, 0.3f, 0.015f, {0.2f, 0.9f, 0.1f}, 45},
        {"no attack, decay or release", 0.0f, 0.0f, 0.0f, 0.6f, 0.0f, {0.3f, 0.7f, 0.4f}, 9},
        {"released in the attack", 0.05f, 0.0f, 0.01f, 0.5f, 0.02f, {0.8f, 0.5f, 0.8f}, 12},
        {"released in the decay", 0.002f, 0.003f, 0.08f, 0.2f, 0.01f, {0.6f, 0.4f, 0.5f}, 20},
    };
    int const lengths[] = {1, 3, 31, 2, 7, 64, 5, 32, 13};
    auto const sameState = [](AmpEnv const& a, AmpEnv const& b) {
        return a.stage == b.stage && std::memcmp(&a.value, &b.value, sizeof a.value) == 0 &&
               a.elapsed == b.elapsed && a.curveValue == b.curveValue && a.phase == b.phase;
    };
    constexpr std::uint32_t kEnvRate = 1000;  // 1 ms a frame
    for (Case const& c : cases) {
        AmpEnv byFrames, byRuns, bySkips;
        for (AmpEnv* e : {&byFrames, &byRuns, &bySkips})
            e->begin(c.attack, c.hold, c.decay, c.sustain, c.release, c.shapes[0], c.shapes[1], c.shapes[2],
                     kEnvRate);
        int frame = 0;
        for (int k = 0; frame < 150; ++k) {
            int n = lengths[k % std::size(lengths)];
            if (frame < c.releaseAt)
                n = std::min(n, c.releaseAt - frame);
            if (frame == c.releaseAt)
                for (AmpEnv* e : {&byFrames, &byRuns, &bySkips})
                    e->enterRelease();
            std::vector<float> want(static_cast<std::size_t>(n)), got(static_cast<std::size_t>(n), -1.0f);
            for (float& v : want)
                v = byFrames.next();
            int const done = byRuns.run(got.data(), n);
            bySkips.skip(n);
            for (int i = 0; i < done; ++i) {
                EXPECT_EQ(got[static_cast<std::size_t>(i)], want[static_cast<std::size_t>(i)])
                    << c.what << ", frame " << frame + i;
            }
            if (done < n) {
                EXPECT_EQ(byRuns.stage, AmpEnv::Idle) << c.what << ": a run stops short only when the envelope ends";
            }
            EXPECT_TRUE(sameState(byRuns, byFrames)) << c.what << ": run, after frame " << frame + n;
            EXPECT_TRUE(sameState(bySkips, byFrames)) << c.what << ": skip, after frame " << frame + n;
            frame += n;
        }
        EXPECT_EQ(byFrames.stage, AmpEnv::Idle) << c.what;
    }
}

// The read by runs at the edges of the data and of the loop: regions that
// end past the audio, crossfades (a broken one too), steps of every size,
// both directions, any channel count. Runs and frames give the same bits.
TEST(VoiceRunsRead, MatchFramesAtTheEdgesOfTheData) {
    ScopedFlushToZero ftz;
    struct Case {
        std::uint16_t channels;
        LoopMode mode;
        bool forward;
        double step, xfade;
        double end = 340.0;  // 40 frames past the data
    };
    double const nan = std::nan("");
    Case const cases[] = {
        {1, 0, true, 0.37, 0.0},       {2, 0, true, 1.0, 0.0},        {3, 0, true, 2.9, 0.0},
        {2, 0, false, 0.61, 0.0},      {1, 1, true, 1.7, 80.0},       {2, 1, true, 0.93, 80.0, 280.0},
        {3, 1, true, 1.1, 60.0, 290.0}, {2, 1, false, 1.3, 0.0},      {2, 2, true, 3.3, 0.0},
        {1, 2, false, 0.5, 0.0},       {2, 3, true, 1.9, 0.0},        {3, 3, false, 0.77, 0.0},
        {2, 1, true, 0.0, 0.0},        {2, 1, true, 1.2, nan, 280.0}, {2, 1, true, -0.8, 0.0},
        {1, 2, true, 250.0, 0.0},
        // Steps whose last bits fall on a rounding tie between 128 and 256, and one just off it.
        {2, 0, true, 1.0 + std::ldexp(1.0, -46), 0.0}, {2, 0, false, 0.75 + std::ldexp(1.0, -46), 0.0},
        {2, 0, true, 1.0 + std::ldexp(1.0, -46) + std::ldexp(1.0, -52), 0.0},
    };
    for (Case const& c : cases) {
        // 300 frames. The storage past the data keeps the noise it held, so
        // that a read beyond the data shows in the output instead of zeros.
        SampleAudio audio = noise(400, c.channels, 17);
        audio.data.resize(300u * c.channels);
        Voice a;
        a.audio = &audio;
        a.end = a.tailEnd = c.end;
        a.loopMode = c.mode;
        a.loopPoint = 20.0;
        a.turnForward = c.mode == 1 ? c.forward : !c.forward;
        a.forward = c.forward;
        a.pos = c.forward ? 250.25 : 330.5;  // the last frames of the data come within the first blocks
        a.step = c.step;
        a.xfade = c.xfade;
        a.active = a.held = true;
        a.outRate = kRate;
        a.ampEnv.begin(0.0f, 10.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f, kRate);
        Voice b = a;
        std::vector<float> busA(128), busB(128);
        for (int block = 0; block < 12 && a.active; ++block) {
            int const doneA = a.render(busA.data(), busA.data() + 64, 64, 0.8f, 0.6f);
            int const doneB = b.renderFrames(busB.data(), busB.data() + 64, 64, 0.8f, 0.6f);
            std::string const what = std::to_string(c.channels) + " channels, loop mode " + std::to_string(c.mode) +
                                     (c.forward ? ", forward" : ", back") + ", step " + std::to_string(c.step) +
                                     ", block " + std::to_string(block);
            ASSERT_EQ(doneA, doneB) << what;
            ASSERT_EQ(a.active, b.active) << what;
            ASSERT_EQ(std::memcmp(busA.data(), busB.data(), busA.size() * sizeof(float)), 0) << what;
            ASSERT_EQ(a.pos, b.pos) << what;
            ASSERT_EQ(a.forward, b.forward) << what;
        }
    }
}

// Random starts and steps over a long sample, both ways, from below one
// frame to far in: every power of two between is crossed on the way.
TEST(VoiceRunsRead, MatchFramesForRandomStepsAcrossPowersOfTwo) {
    ScopedFlushToZero ftz;
    SampleAudio const audio = noise(70000, 2, 23);
    std::uint32_t seed = 77;
    auto const next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    for (int round = 0; round < 60; ++round) {
        Voice a;
        a.audio = &audio;
        a.end = a.tailEnd = 70000.0;
        a.forward = round % 2 == 0;
        a.pos = a.forward ? next() * std::ldexp(1.0, round % 17) : 69999.0 - next() * 1000.0;
        a.step = std::ldexp(0.5 + next(), round % 7 - 3) + next() * 1e-9;
        a.active = a.held = true;
        a.outRate = kRate;
        a.ampEnv.begin(0.0f, 10.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.5f, 0.5f, kRate);
        Voice b = a;
        std::vector<float> busA(512), busB(512);
        for (int block = 0; block < 40 && a.active; ++block) {
            int const doneA = a.render(busA.data(), busA.data() + 256, 256, 1.0f, 1.0f);
            int const doneB = b.renderFrames(busB.data(), busB.data() + 256, 256, 1.0f, 1.0f);
            ASSERT_EQ(doneA, doneB) << "round " << round << ", block " << block;
            ASSERT_EQ(std::memcmp(busA.data(), busB.data(), busA.size() * sizeof(float)), 0)
                << "round " << round << ", block " << block;
            ASSERT_EQ(a.pos, b.pos) << "round " << round << ", block " << block;
        }
    }
}

}  // namespace
}  // namespace orvl
