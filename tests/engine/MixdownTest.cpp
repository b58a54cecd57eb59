/*
 * Renders small projects offline and measures the audio that comes out: whole songs, single pads
 * flattened to a sample, and a job that flattens several pads. The order in which a song's steps
 * play, the list of sequences a mixdown needs and the automation sent to the engine are checked
 * without rendering. The rig pairs a project with a pool holding a sample of constant level, so
 * the place and height of each hit follow from tempo and sample rate. Tests change the rig's
 * project first and then render it into an interleaved stereo buffer.
 */
#include "engine/Mixdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "TempRoots.h"
#include "files/Wav.h"
#include "platform/FlushToZero.h"

namespace orvl {
namespace {

constexpr unsigned kRate = 44100;
constexpr std::uint32_t kKit = 5, kSample = 1;
constexpr unsigned long kTwoBars = 4 * kRate;  // two bars of 4/4 at 120 BPM

// A pad playing 0.1 s of 0.5 at beat 2 of a one-bar sequence, played twice
// by a two-step song; the returns are empty unless a test fills one.
struct Rig {
    // Sequences are named by id (1), tracks find their program by kKit, and the layer finds its
    // audio by kSample; a test that changes one of these must keep the other end in step.
    Rig() {
        SampleAudio a;
        a.rate = kRate;
        a.channels = 1;
        a.data.assign(kRate / 10, 0.5f);
        pool.set(kSample, std::move(a));
        project.bpm = 120.0;
        Program& kit = project.programs.emplace_back(kKit, "Kit", ProgramType::Drum);
        kit.pads[0].layers.emplace_back().sample = kSample;
        Sequence& s = project.sequences.emplace_back(1, "A");
        s.bars = 1;
        s.loopEnd = 1;
        Track& t = s.tracks.emplace_back();
        t.id = 10;
        t.program = kKit;
        NoteEvent n;
        // A beat is 960 ticks, so the hit starts 0.5 s into the bar: frame 22050, and frame 110250
        // when the second step repeats the bar.
        n.t = 960;
        n.n = 0;
        n.v = 127;
        n.d = 480;
        t.events.push_back(n);
        project.songs[0].steps = {{1, 1}, {1, 1}, {0, SongStep::kEnd}};
    }
    // The project holds sample numbers only; the pool has the audio behind them, so a render needs
    // both.
    AudioPool pool;
    Project project;
};

// Holds for interleaved stereo, which is what the renders give; the mono samples in the pool would
// come out at half their length.
std::size_t frames(SampleAudio const& a) { return a.data.size() / 2; }

// Looks at the left channel only. Without a sound from `from` on, it returns the frame count,
// which no expected position equals.
std::size_t firstSound(SampleAudio const& a, std::size_t from = 0) {
    for (std::size_t f = from; f < frames(a); ++f)
        if (a.data[2 * f] != 0.0f)
            return f;
    return frames(a);
}

TEST(SongSource, WalksTheStepsOfASong) {
    struct Case {
        char const* name;
        std::vector<SongStep> steps;
        bool loop;
        std::int32_t loopFirst, loopLast;
        std::vector<std::uint32_t> played;  // after the first step, 0 = the end
    };
    // A step is a sequence id and a count. In the first case sequence 1 plays three times;
    // `played` leaves out the first, so 1, 1, 2 and the end remain. In the loop to -1 the steps at
    // index 1 and 2 go round, giving 2, 3, 2, 3. Sequence 9 does not exist and is passed over.
    Case const cases[] = {
        {"a step repeated three times", {{1, 3}, {2, 1}, {0, 0}}, false, 0, -1, {1, 1, 2, 0}},
        {"a hold step repeats for good", {{1, 0xFFFF}, {2, 1}}, false, 0, -1, {1, 1, 1, 1}},
        {"a deleted sequence is skipped", {{1, 1}, {9, 1}, {2, 1}}, false, 0, -1, {2, 0}},
        {"loop to -1 ends before the end marker", {{1, 1}, {2, 1}, {3, 1}, {0, 0}}, true, 1, -1, {2, 3, 2, 3}},
        {"an explicit loop end", {{1, 1}, {2, 1}, {3, 1}}, true, 0, 1, {2, 1, 2, 1}},
        {"the steps run out", {{1, 1}}, false, 0, -1, {0, 0}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        for (std::uint32_t id : {1u, 2u, 3u})
            p.sequences.emplace_back(id, "S");
        p.songs[0].steps = c.steps;
        p.songs[0].loop = c.loop;
        p.songs[0].loopFirst = c.loopFirst;
        p.songs[0].loopLast = c.loopLast;
        SongSource source;
        source.project = &p;
        source.loop = c.loop;
        std::vector<std::uint32_t> got;
        // The number of calls comes from the expected list, since a looping or holding song never
        // returns null.
        for (std::size_t i = 0; i < c.played.size(); ++i) {
            Sequence const* s = source();
            got.push_back(s ? s->id : 0);
        }
        EXPECT_EQ(got, c.played);
    }
}

TEST(MixdownSequences, ListsWhatAMixdownPlaysOnce) {
    Project p;
    for (std::uint32_t id : {1u, 2u, 3u})
        p.sequences.emplace_back(id, "S");
    // Expected from these steps is 2, 1: the order of first appearance, with the second 2 left
    // out, the missing 9 skipped and the 3 behind the end marker not reached.
    p.songs[0].steps = {{2, 1}, {1, 2}, {9, 1}, {2, 1}, {0, 0}, {3, 1}};
    auto const ids = [](std::vector<Sequence const*> const& list) {
        std::vector<std::uint32_t> out;
        for (Sequence const* s : list)
            out.push_back(s->id);
        return out;
    };
    // A sequence with song -1 lists just that sequence; without a sequence the song number
    // decides.
    EXPECT_EQ(ids(mixdownSequences(p, &p.sequences[2], -1)), (std::vector<std::uint32_t>{3}));
    EXPECT_TRUE(mixdownSequences(p, nullptr, -1).empty());
    EXPECT_EQ(ids(mixdownSequences(p, nullptr, 0)), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_TRUE(mixdownSequences(p, nullptr, 1).empty());
    EXPECT_TRUE(mixdownSequences(p, nullptr, 1000).empty());
}

TEST(Mixdown, SongsItCannotPlayFailAndLeaveTheOutputAlone) {
    struct Case {
        char const* name;
        std::vector<SongStep> steps;
    };
    // A hold step repeats for good, so a render of it would have no end; it is refused even behind
    // a good step.
    Case const cases[] = {
        {"no steps", {}},
        {"a first step of count 0", {{1, 0}, {1, 1}}},
        {"a hold step after a good one", {{1, 1}, {1, 0xFFFF}}},
        {"a first step naming no sequence", {{7, 1}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.project.songs[0].steps = c.steps;
        SampleAudio out;
        // Filled beforehand, so a failing call that cleared or wrote the output would show.
        out.data = {1.0f, 2.0f};
        EXPECT_FALSE(mixdownSong(rig.project, rig.pool, 0, 0.0, kRate, out, 0, nullptr, nullptr, 0, false, -1,
                                 nullptr));
        EXPECT_EQ(out.data, (std::vector<float>{1.0f, 2.0f}));
    }
    // Song 0 of a fresh rig is playable, so only the number 99 can cause this failure.
    Rig rig;
    SampleAudio out;
    EXPECT_FALSE(mixdownSong(rig.project, rig.pool, 99, 0.0, kRate, out, 0, nullptr, nullptr, 0, false, -1, nullptr));
}

TEST(Mixdown, TwoBarsWithoutTailsAreExactlyTheirLengthAndSurviveAWavFile) {
    Rig rig;
    SampleAudio out;
    std::atomic<float> progress{0.0f};
    ASSERT_TRUE(mixdownSong(rig.project, rig.pool, 0, 0.0, kRate, out, kTwoBars, &progress, nullptr, 0, false, -1,
                            nullptr));
    EXPECT_EQ(progress.load(), 1.0f);
    ASSERT_EQ(frames(out), kTwoBars);
    EXPECT_EQ(out.channels, 2u);
    EXPECT_EQ(out.rate, kRate);

    test::TempDir dir;
    std::string const path = (dir / "mix.wav").string();
    // The file stores 16-bit samples, hence the tolerance when the level is compared below;
    // positions must survive exactly.
    ASSERT_TRUE(writeWav16(path, out.data.data(), frames(out), 2, kRate));
    SampleAudio back;
    ASSERT_TRUE(readWav(path, back));
    ASSERT_EQ(back.data.size() / back.channels, kTwoBars);
    std::size_t const first = firstSound(back);
    EXPECT_EQ(first, kRate / 2);  // beat 2 at 120 BPM
    EXPECT_NEAR(back.data[2 * (first + 100)], 0.5f, 1e-3f);
    // The search starts 10 frames past the end of the first hit, at frame 26470, so the next sound
    // can only be the second hit at 110250.
    EXPECT_EQ(firstSound(back, first + kRate / 10 + 10), kRate * 2 + kRate / 2);  // the song's second step
}

TEST(Mixdown, TailsRingOnUntilHalfASecondOfSilenceAndTheSilenceIsCutAgain) {
    Rig rig;
    // The pad feeds this return at full send, so the reverb sounds in both renders; they differ
    // only in the flag that lets tails ring on.
    rig.project.returns[0].fx[0].id = "orvelin.reverb";
    rig.project.programs[0].pads[0].sends[0] = 1.0f;
    rig.project.sequences[0].tracks[0].events.clear();
    NoteEvent late;  // near the end, so the reverb rings past it
    // Beat 4, 1.5 s into the bar: the last hit starts at 3.5 s of a 4 s song.
    late.t = 3 * 960;
    late.v = 127;
    late.d = 240;
    rig.project.sequences[0].tracks[0].events.push_back(late);
    SampleAudio dry, wet;
    ASSERT_TRUE(mixdownSong(rig.project, rig.pool, 0, 0.0, kRate, dry, kTwoBars, nullptr, nullptr, 0, false, -1,
                            nullptr));
    ASSERT_TRUE(mixdownSong(rig.project, rig.pool, 0, 0.0, kRate, wet, kTwoBars, nullptr, nullptr, 0, true, -1,
                            nullptr));
    EXPECT_EQ(frames(dry), kTwoBars);
    EXPECT_GT(frames(wet), kTwoBars + 256);
    // The tail has an upper bound of ten seconds and a block, so a long reverb cannot keep a
    // render going for good.
    EXPECT_LT(frames(wet), kTwoBars + 10 * kRate + 256);
    float last = 0.0f;
    // Goes through the last 256 frames, both channels.
    for (std::size_t i = wet.data.size() - 2 * 256; i < wet.data.size(); ++i)
        last = std::max(last, std::fabs(wet.data[i]));
    EXPECT_GE(last, 1e-4f);  // the block kept last is the last one that sounds
}

// Tails ring down into denormals; a render flushes them as the audio thread does.
TEST(Mixdown, RendersFlushDenormalsToZeroWhateverTheCallingThread) {
    Rig rig;
    SampleAudio tiny;
    tiny.rate = kRate;
    tiny.channels = 1;
    // 1e-39 is below the smallest normal float, about 1.18e-38, so each sample is a denormal.
    tiny.data.assign(kRate / 10, 1e-39f);
    rig.pool.set(kSample, std::move(tiny));
    // If the mode were already on in this thread, the zeros below would prove nothing about the
    // render.
    ASSERT_FALSE(ScopedFlushToZero::active());
    SampleAudio out;
    ASSERT_TRUE(mixdownSong(rig.project, rig.pool, 0, 0.0, kRate, out, kTwoBars, nullptr, nullptr, 0, false, -1,
                            nullptr));
    EXPECT_TRUE(std::all_of(out.data.begin(), out.data.end(), [](float x) { return x == 0.0f; }));
    EXPECT_FALSE(ScopedFlushToZero::active());  // the caller's mode comes back
}

TEST(Mixdown, ACancelledRenderFails) {
    Rig rig;
    // Set before the render starts, so no audio may reach the output.
    std::atomic<bool> cancel{true};
    SampleAudio out;
    EXPECT_FALSE(mixdownSong(rig.project, rig.pool, 0, 0.0, kRate, out, kTwoBars, nullptr, &cancel, 0, false, -1,
                             nullptr));
    EXPECT_TRUE(out.data.empty());
}

TEST(Mixdown, FlexBeatAutomationPicksPatternsAndMix) {
    Rig rig;
    Sampler engine(rig.pool, kRate, 8);
    MixdownSink sink(engine, rig.project);
    AutoEvent e;
    e.p = autotarget::kFlexPattern;
    // The value spans the patterns 0 to 15: 1 gives 15, 0 gives 0, and 0.4 gives 0.4 * 15 = 6.
    e.v = 1.0f;
    sink.seqAutomation(e, false);
    EXPECT_EQ(engine.flexSlot[0].load(), 15);
    e.v = 0.0f;
    sink.seqAutomation(e, false);
    EXPECT_EQ(engine.flexSlot[0].load(), 0);  // "Empty"
    e.v = 0.4f;
    // With true as second argument the pattern goes to `immediate` instead of the slot.
    sink.seqAutomation(e, true);
    EXPECT_EQ(engine.flex.immediate.load(), 6);
    e.p = autotarget::kFlexMix;
    // Beyond the range on purpose: the mix stops at 1.
    e.v = 2.0f;
    sink.seqAutomation(e, false);
    EXPECT_EQ(engine.flexAmount.load(), 1.0f);
    e.p = autotarget::kFlexMode;
    e.v = 0.25f;
    sink.seqAutomation(e, false);
    EXPECT_FALSE(engine.flexSwitch[1].load());
}

// --- flatten --------------------------------------------------------------------------

TEST(Flatten, WhichPadsCanBeFlattened) {
    struct Case {
        char const* name;
        std::uint8_t trig;
        int pad;
        bool layers;
        ProgramType type;
        bool ok;
    };
    // Each refused case breaks a single condition and leaves the rest as in the first, so a
    // failure points to the check concerned.
    Case const cases[] = {
        {"one shot", 0, 0, true, ProgramType::Drum, true},
        {"note off renders as one shot", 1, 0, true, ProgramType::Drum, true},
        {"note on", 2, 0, true, ProgramType::Drum, false},
        {"toggle", 3, 0, true, ProgramType::Drum, false},
        {"a negative pad", 0, -1, true, ProgramType::Drum, false},
        {"pad 128", 0, 128, true, ProgramType::Drum, false},
        {"no layer", 0, 0, false, ProgramType::Drum, false},
        {"a keygroup program", 0, 0, true, ProgramType::Keygroup, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Program& kit = rig.project.programs[0];
        kit.type = c.type;
        kit.pads[0].trig = c.trig;
        if (!c.layers)
            kit.pads[0].layers.clear();
        SampleAudio out;
        EXPECT_EQ(flattenPad(rig.project, rig.pool, kKit, c.pad, false, 0.0, kRate, out, nullptr), c.ok);
        if (c.ok) {
            EXPECT_EQ(frames(out), kRate / 10);  // the layer, dry, trimmed at its end
        }
    }
}

TEST(Flatten, TailsAndTrimming) {
    Rig rig;
    SampleAudio silent;
    // With no gain there is no last sounding frame to trim to; the result still keeps one frame,
    // so it is not an empty sample.
    rig.project.programs[0].pads[0].layers[0].gain = 0.0f;
    ASSERT_TRUE(flattenPad(rig.project, rig.pool, kKit, 0, false, 0.0, kRate, silent, nullptr));
    EXPECT_EQ(frames(silent), 1u);  // silent throughout: one frame is kept

    Rig loud;
    SampleAudio tail;
    // One second of tail is asked for: 4410 + 44100 = 48510 frames, which takes 190 blocks of 256,
    // or 48640 frames. The upper bound allows fewer than three blocks on top.
    ASSERT_TRUE(flattenPad(loud.project, loud.pool, kKit, 0, false, 1.0, kRate, tail, nullptr));
    EXPECT_EQ(frames(tail) % 256, 0u);  // whole blocks, nothing cut
    EXPECT_GE(frames(tail), kRate / 10 + kRate);
    EXPECT_LT(frames(tail), kRate / 10 + kRate + 3 * 256);
}

TEST(Flatten, OnlyThePadsOwnEffectsAreHeard) {
    auto const peak = [](bool includeEffects) {
        Rig rig;
        Program& kit = rig.project.programs[0];
        kit.pads[0].fx[0].id = "orvelin.utility";
        // -6.0206 dB is a factor of 0.5, which brings the sample's 0.5 down to 0.25 when the pad's
        // effects are included.
        kit.pads[0].fx[0].values = {{0, -6.0206}};  // half the level
        kit.fx[0].id = "orvelin.utility";
        // -20 dB is a factor of 0.1, here and in the main effects, so either one leaking into the
        // flatten would pull the peak far below both expected values.
        kit.fx[0].values = {{0, -20.0}};
        rig.project.mainFx[0] = kit.fx[0];
        kit.pads[0].level = 0.25f;  // a flatten plays the pad at full level
        SampleAudio out;
        EXPECT_TRUE(flattenPad(rig.project, rig.pool, kKit, 0, includeEffects, 0.0, kRate, out, nullptr));
        float p = 0.0f;
        for (float x : out.data)
            p = std::max(p, std::fabs(x));
        return p;
    };
    EXPECT_NEAR(peak(false), 0.5f, 1e-3f);
    EXPECT_NEAR(peak(true), 0.25f, 1e-2f);
}

TEST(Flatten, TheJobStopsAtItsFirstFailure) {
    Rig rig;
    // Gives pad 1 the same sample as pad 0, so the first run has two pads that can be flattened.
    rig.project.programs[0].pads[1].layers.emplace_back().sample = kSample;
    FlattenJob job;
    // The job gets copies of its own, so later changes to the rig do not reach it.
    job.project = std::make_shared<Project>(rig.project);
    job.pool = std::make_shared<AudioPool>(rig.pool);
    job.programId = kKit;
    job.pads = {0, 1};
    job.rate = kRate;
    std::atomic<float> progress{0.0f};
    std::string message;
    EXPECT_TRUE(job.run(progress, message));
    EXPECT_EQ(progress.load(), 1.0f);
    ASSERT_EQ(job.results.size(), 2u);
    EXPECT_EQ(frames(job.results[1]), kRate / 10);

    // Pad 0 succeeds and pad 5 fails, so progress stays at one pad of three and pad 1 is not
    // tried.
    job.pads = {0, 5, 1};  // pad 5 has no sample
    progress = 0.0f;
    EXPECT_FALSE(job.run(progress, message));
    EXPECT_EQ(message, "Flatten failed.");
    EXPECT_NEAR(progress.load(), 1.0f / 3.0f, 1e-6f);
}

}  // namespace
}  // namespace orvl
