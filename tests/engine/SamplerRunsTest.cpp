// The engine with its voices by runs against the same engine with them frame
// by frame (Sampler::voicesByFrames, the reference): a drum kit whose pads
// cover the filter types, loop modes and trigger modes (pitched, reversed,
// looping, released, tail-faded, choked, resampled and stretched by warp), a
// gliding mono keygroup program and auditions, hit and released all through
// 1200 blocks. The two engines' outputs agree bit for bit in every block,
// and the run form allocates nothing doing it.

#include "engine/Sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "AllocGuard.h"
#include "files/SafeWrite.h"
#include "platform/FlushToZero.h"

namespace orvl {
namespace {

constexpr unsigned kRate = 48000;
constexpr int kBlocks = 1200;
constexpr std::uint32_t kKit = 3, kKeys = 4;
constexpr std::uint32_t kTrackKit = 21, kTrackKeys = 22, kTrackKit2 = 23;

std::shared_ptr<SampleAudio const> noise(int frames, std::uint16_t channels, unsigned rate, std::uint32_t seed) {
    auto a = std::make_shared<SampleAudio>();
    a->rate = rate;
    a->channels = channels;
    a->data.resize(static_cast<std::size_t>(frames) * channels);
    for (float& x : a->data) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return a;
}

std::shared_ptr<SampleAudio const> tone(int frames, double hz) {
    auto a = std::make_shared<SampleAudio>();
    a->rate = kRate;
    a->channels = 1;
    for (int i = 0; i < frames; ++i)
        a->data.push_back(static_cast<float>(0.5 * std::sin(i * 2.0 * 3.141592653589793 * hz / kRate)));
    return a;
}

// One project, built the same for both engines.
struct Rig {
    AudioPool::Map pool;
    Project project;
    std::unique_ptr<Sampler> engine;

    explicit Rig(bool byFrames) {
        pool[1] = noise(88200, 2, 44100, 3);
        pool[2] = noise(30000, 1, 48000, 7);
        pool[3] = tone(24000, 440.0);
        for (FxReturn& r : project.returns)
            r.fx = {};
        Program& kit = project.programs.emplace_back(kKit, "Kit", ProgramType::Drum);
        for (int n = 0; n < 24; ++n) {
            Pad& pad = kit.pads[static_cast<std::size_t>(n)];
            Layer& l = pad.layers.emplace_back();
            l.sample = n % 3 == 2 ? 2 : 1;
            l.rev = n % 5 == 1;
            l.semitone = (n * 5) % 13 - 6;
            l.cents = (n * 17) % 40 - 20;
            l.lov = true;
            l.llm = static_cast<LoopMode>(n % 4);
            l.sliceN = -2;
            l.sliceStart = static_cast<std::uint64_t>(200 * n);
            l.sliceEnd = l.sliceStart + 4000 + static_cast<std::uint64_t>(900 * n);
            l.sliceLoopStart = l.sliceStart + 1500;
            l.shape.xf = n % 4 == 1 ? 300 : 0;
            l.shape.tl = n % 6 == 0 ? 0.3f : 0.0f;
            l.pan = static_cast<float>(n % 5) * 0.4f - 0.8f;
            pad.trig = static_cast<std::uint8_t>(n % 4);
            // Most filter types once; pads 16 to 23 share two types, so their
            // voices run side by side.
            pad.ft = static_cast<std::uint8_t>(n < 16 ? (n * 2 + 1) % 31 : (n < 20 ? 23 : 5));
            pad.fc = 300.0f + 400.0f * static_cast<float>(n % 7);
            pad.fq = 0.1f * static_cast<float>(n % 10);
            pad.fenvAmt = 0.3f;
            pad.fenv.decay = 0.08f;
            pad.amp.attack = n % 3 == 0 ? 0.004f : 0.0f;
            pad.amp.decay = 0.1f;
            pad.amp.sustain = 0.6f;
            pad.amp.release = 0.03f;
            pad.amp.attackCurve = 0.1f * static_cast<float>(n % 10);
            pad.pan = -pad.pan * 0.5f;
        }
        kit.pads[4].mg = kit.pads[5].mg = 1;  // each chokes the other
        kit.pads[6].warp = true;               // warp by resampling, following the tempo
        kit.pads[6].warpSync = true;
        kit.pads[6].sampleBpm = 100.0;
        for (int n : {7, 8, 9}) {  // warp by stretching, one shot and held
            Pad& pad = kit.pads[static_cast<std::size_t>(n)];
            pad.warp = true;
            pad.warpAlgo = 8;
            pad.stretch = n == 8 ? 70.0f : 140.0f;
            pad.layers[0].sample = 3;
            pad.layers[0].sliceN = -1;
        }
        kit.pads[8].trig = 0;
        Program& keys = project.programs.emplace_back(kKeys, "Keys", ProgramType::Keygroup);
        keys.mono = true;
        keys.legato = true;
        keys.glide = 0.05f;
        Keygroup& kg = keys.keygroups.emplace_back();
        kg.layers.emplace_back().sample = 1;
        kg.layers[0].ktrk = true;
        kg.layers[0].root = 60;
        kg.trig = 2;
        kg.ft = 30;
        kg.fc = 1200.0f;
        kg.fq = 0.4f;
        Sequence& s = project.sequences.emplace_back();
        s.id = 1;
        for (auto const& [id, prog] : {std::pair{kTrackKit, kKit}, {kTrackKeys, kKeys}, {kTrackKit2, kKit}}) {
            Track& t = s.tracks.emplace_back();
            t.id = id;
            t.program = prog;
        }
        engine = std::make_unique<Sampler>(pool, kRate, 48);
        engine->voicesByFrames = byFrames;
        engine->project = &project;
        engine->sequence = &project.sequences[0];
        engine->syncFx(project, 120.0);
    }

    Track const& track(std::size_t i) const { return project.sequences[0].tracks[i]; }
    Program const* program(std::uint32_t id) const {
        for (Program const& p : project.programs)
            if (p.id == id)
                return &p;
        return nullptr;
    }
};

// What happens in block b, the same for both engines: hits at frames inside
// the block, their key-ups some blocks later, legato notes, auditions, a
// mute of the second kit track and a tempo change the resampled warp follows.
void play(Rig& rig, int b) {
    Sampler& e = *rig.engine;
    std::uint32_t h = static_cast<std::uint32_t>(b) * 2654435761u;
    auto next = [&h](std::uint32_t n) {
        h = h * 1664525u + 1013904223u;
        return (h >> 8) % n;
    };
    for (int k = 0; k < 3; ++k) {
        if (next(4) != 0)
            continue;
        NoteEvent ev;
        ev.n = static_cast<std::uint16_t>(next(24));
        ev.v = static_cast<std::uint8_t>(40 + next(88));
        std::size_t const t = next(3) == 0 ? 2 : 0;
        e.setEventFrame(next(256));
        e.noteOn(rig.track(t), rig.program(kKit), ev);
        if (next(2) == 0) {
            e.setEventFrame(next(256));
            e.noteOff(rig.track(t), rig.program(kKit), ev.n);
        }
    }
    if (b % 9 == 0) {
        for (unsigned short n = 0; n < 24; n += 3) {
            e.setEventFrame(static_cast<unsigned>(n * 10));
            e.noteOff(rig.track(0), rig.program(kKit), n);
        }
    }
    if (b % 11 == 0) {
        NoteEvent ev;
        ev.n = static_cast<std::uint16_t>(48 + (b / 11) % 24);
        ev.v = 100;
        e.setEventFrame(static_cast<unsigned>(b % 200));
        e.noteOn(rig.track(1), rig.program(kKeys), ev);
        if (b % 44 == 0) {
            e.setEventFrame(250);
            e.noteOff(rig.track(1), rig.program(kKeys), ev.n);
        }
    }
    e.setEventFrame(0);
    if (b % 97 == 5) {
        PlayRegion region;
        region.start = 1000;
        region.end = 30000;
        e.auditionRegion(2, region, b % 2 == 0, b % 3 == 0, 0.7f);
    }
    if (b % 97 == 60)
        e.stopAudition();
    rig.project.sequences[0].tracks[2].mute = (b / 50) % 2 == 1;
    e.tempo = b < 600 ? 120.0 : 96.0;
}

TEST(SamplerRuns, MatchTheFrameByFrameEngineBlockByBlock) {
    ScopedFlushToZero ftz;
    Rig runs(false), frames(true);
    std::vector<float> la(256), ra(256), lb(256), rb(256);
    unsigned long long hashA = 0xcbf29ce484222325ull, hashB = hashA;
    std::size_t allocations = 0;
    int loud = 0, stretched = 0, lanes = 0;
    for (int b = 0; b < kBlocks; ++b) {
        {
            test::AllocGuard guard;
            play(runs, b);
            runs.engine->renderBlock(la.data(), ra.data(), 256, nullptr);
            allocations += guard.count();
        }
        play(frames, b);
        frames.engine->renderBlock(lb.data(), rb.data(), 256, nullptr);
        ASSERT_EQ(std::memcmp(la.data(), lb.data(), la.size() * sizeof(float)), 0) << "left, block " << b;
        ASSERT_EQ(std::memcmp(ra.data(), rb.data(), ra.size() * sizeof(float)), 0) << "right, block " << b;
        for (std::size_t i = 0; i < runs.engine->voices.size(); ++i) {
            Voice const& a = runs.engine->voices[i];
            Voice const& v = frames.engine->voices[i];
            ASSERT_EQ(a.active, v.active) << "voice " << i << ", block " << b;
            if (a.active) {
                ASSERT_EQ(a.pos, v.pos) << "voice " << i << ", block " << b;
            }
        }
        hashA = fnv1a64(fnv1a64(hashA, la.data(), la.size() * sizeof(float)), ra.data(), ra.size() * sizeof(float));
        hashB = fnv1a64(fnv1a64(hashB, lb.data(), lb.size() * sizeof(float)), rb.data(), rb.size() * sizeof(float));
        float peak = 0.0f;
        for (float x : la)
            peak = std::max(peak, std::fabs(x));
        loud += peak > 0.01f ? 1 : 0;
        int sameType[31] = {};
        for (Voice const& v : runs.engine->voices) {
            stretched += v.active && v.stretcher ? 1 : 0;
            if (v.active && v.filterType < 31)
                ++sameType[v.filterType];
        }
        for (int t = 1; t < 31; ++t)
            lanes += sameType[t] >= 2 ? 1 : 0;
    }
    EXPECT_EQ(hashA, hashB);
    EXPECT_EQ(allocations, 0u);
    // The script kept the engine busy the way it means to.
    EXPECT_GT(loud, kBlocks * 3 / 4);
    EXPECT_GT(stretched, 100);
    EXPECT_GT(lanes, 100);
}

}  // namespace
}  // namespace orvl
