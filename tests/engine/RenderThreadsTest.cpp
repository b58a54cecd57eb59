/*
 * Runs resampleRender and previewRender on threads of their own and checks the samples, flags and
 * files they leave. Helpers build a short drum project, a tone to play and a plan whose lists
 * describe the results wanted; the state or job object then carries progress and cancel requests
 * between the threads. Plain fields of it are read after the join, while the atomics may be polled
 * during the render. The scheduler and free-memory hooks are shared by the whole process, so
 * whoever sets one puts it back.
 */
#include "engine/Render.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "TempRoots.h"
#include "files/Wav.h"
#include "platform/SystemProbes.h"
#include "platform/ThreadPolicy.h"

namespace orvl {
namespace {

constexpr unsigned kRate = 44100;

// Three tracks of three drum programs, each pad a different level, each
// track sending into the reverb on return 0; a one-bar sequence that a song
// plays `repeats` times at 120 BPM.
Project threeTracks(int repeats = 2) {
    Project p;
    p.bpm = 120.0;
    p.returns[0].fx[0].id = "orvelin.reverb";
    Sequence& s = p.sequences.emplace_back(1, "A");
    s.bars = 1;
    s.loopEnd = 1;
    for (std::uint32_t k = 0; k < 3; ++k) {
        Program& kit = p.programs.emplace_back(10 + k, "Kit", ProgramType::Drum);
        kit.pads[0].layers.emplace_back().sample = 1;
        kit.pads[0].level = 0.2f * static_cast<float>(k + 1);
        kit.pads[0].sends[0] = 0.5f;
        Track& t = s.tracks.emplace_back();
        // Ids run from 100, but the plans below name tracks by position, 0 to 2, so the two cannot
        // be mixed up unnoticed.
        t.id = 100 + k;
        t.program = kit.id;
        NoteEvent n;
        n.t = k < 2 ? 480 * k : 3 * 960 + 480;  // the last one rings past the end
        n.v = 127;
        n.d = 240;
        t.events.push_back(n);
    }
    // One pass of the bar is four beats at 120 BPM, or 2 s, so the default two repeats last 4 s
    // and fifteen last 30 s, the lengths the tests ask for.
    p.songs[0].steps = {{1, static_cast<std::uint16_t>(repeats)}, {0, SongStep::kEnd}};
    return p;
}

std::shared_ptr<AudioPool const> toneAt(float level) {
    auto pool = std::make_shared<AudioPool>();
    SampleAudio a;
    a.rate = kRate;
    a.channels = 1;
    for (unsigned i = 0; i < kRate / 4; ++i)
        a.data.push_back(level * static_cast<float>(std::sin(i * 0.05)));
    pool->set(1, std::move(a));
    return pool;
}

ResamplePlan planOf(Project p, double seconds) {
    ResamplePlan plan;
    plan.project = std::move(p);
    plan.seconds = seconds;
    plan.name = "Mix";
    // The lists are emptied so that addResult fills them from index 0, whatever a new plan starts
    // with.
    plan.stemNames.clear();
    plan.stemTracks.clear();
    plan.isStem.clear();
    plan.stemReturns.clear();
    return plan;
}

void addResult(ResamplePlan& plan, std::vector<std::int32_t> tracks, bool separate,
               std::vector<std::int32_t> returns) {
    // The four lists run in parallel: entry r of each describes results[r], so every call adds to
    // all of them. The name takes the count before the push, R0 for the first. An empty track list
    // asks for the whole mix.
    plan.stemNames.push_back("R" + std::to_string(plan.stemNames.size()));
    plan.stemTracks.push_back(std::move(tracks));
    plan.isStem.push_back(separate ? 1 : 0);
    plan.stemReturns.push_back(std::move(returns));
}

void runOnItsThread(ResampleState& state, ResamplePlan const& plan, ResampleSource const& source,
                    std::function<void()> const& whileRunning = {}) {
    // Captured by reference, which holds because the join comes before the return. whileRunning
    // must not throw, as destroying a thread not yet joined ends the process.
    std::thread t([&] { resampleRender(state, plan, source); });
    if (whileRunning)
        whileRunning();
    t.join();
}

ResampleSource sourceOf(std::shared_ptr<AudioPool const> pool, bool tails = false) {
    ResampleSource s;
    s.pool = std::move(pool);
    s.rate = kRate;
    s.tails = tails;
    return s;
}

// The render threads ask for idle scheduling; on a busy test machine that
// would starve them, so the tests keep the threads' priority as it is.
class RenderThreads : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = prio::schedulerHook();
        // Returning 0 reports success, so the render goes on as if idle scheduling had been
        // granted.
        prio::schedulerHook() = [](pthread_t, int, sched_param const*) { return 0; };
    }
    void TearDown() override { prio::schedulerHook() = saved_; }

private:
    prio::SetScheduler saved_ = nullptr;
};
class ResampleThreads : public RenderThreads {};
class PreviewThreads : public RenderThreads {};

// The main path is linear (compressor bypassed, no main inserts, no Flex
// Beat, no side-chain) and every track and return is in one stem.
TEST_F(ResampleThreads, StemsAndTheirReturnsAddUpToTheMixdownAtOneLength) {
    ResamplePlan plan = planOf(threeTracks(), 4.0);
    addResult(plan, {}, false, {});        // the mixdown
    // The reverb of all three tracks has to come from this stem, as the other two carry no return;
    // otherwise the sum would miss part of the mixdown.
    addResult(plan, {0}, true, {0, 7});    // return 7 does not exist: skipped
    addResult(plan, {1}, true, {});
    addResult(plan, {2}, true, {});
    addResult(plan, {50}, true, {});       // no track of the song: silence
    ResampleState state;
    runOnItsThread(state, plan, sourceOf(toneAt(0.5f)));
    ASSERT_TRUE(state.done.load());
    EXPECT_TRUE(state.ok.load());
    ASSERT_EQ(state.results.size(), 5u);
    std::vector<float> const& mix = state.results[0].data;
    ASSERT_EQ(mix.size(), 2u * 4 * kRate);
    double worst = 0.0, level = 0.0;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        double sum = 0.0;
        for (std::size_t r = 1; r <= 3; ++r)
            sum += state.results[r].data[i];
        worst = std::max(worst, std::fabs(sum - mix[i]));
        level = std::max(level, static_cast<double>(std::fabs(mix[i])));
    }
    // Without this a silent mixdown would match silent stems and prove nothing.
    EXPECT_GT(level, 0.1);
    EXPECT_LT(worst, 1e-5);
    for (SampleAudio const& a : state.results)
        EXPECT_EQ(a.data.size(), mix.size());
    float silence = 0.0f;
    for (float x : state.results[4].data)
        silence = std::max(silence, std::fabs(x));
    EXPECT_EQ(silence, 0.0f);
}

TEST_F(ResampleThreads, FilesGoIntoFoldersMadeForThem) {
    test::TempDir dir;
    ResamplePlan plan = planOf(threeTracks(), 4.0);
    addResult(plan, {}, false, {});
    addResult(plan, {1}, false, {});
    plan.paths = {(dir / "new/sub/mix.wav").string(), (dir / "new/sub/stem.wav").string()};
    ResampleState state;
    runOnItsThread(state, plan, sourceOf(toneAt(0.5f), true));
    EXPECT_TRUE(state.ok.load());
    for (std::string const& path : plan.paths) {
        SampleAudio back;
        ASSERT_TRUE(readWav(path, back)) << path;
        // Both files are held to the first result's length, so the two renders must end together
        // even with tails on.
        EXPECT_EQ(back.data.size(), state.results[0].data.size());
    }
}

TEST_F(ResampleThreads, AFailedWriteFailsAndLeavesNoFileBehind) {
    test::TempDir dir;
    { std::ofstream(dir / "taken") << "a file, not a folder"; }
    ResamplePlan plan = planOf(threeTracks(), 4.0);
    addResult(plan, {}, false, {});
    plan.paths = {(dir / "taken/mix.wav").string()};
    ResampleState state;
    runOnItsThread(state, plan, sourceOf(toneAt(0.5f)));
    // done has to be set on failure too, or a caller waiting for it would wait for good.
    EXPECT_TRUE(state.done.load());
    EXPECT_FALSE(state.ok.load());
    std::size_t entries = 0;
    // Counts whatever else is in the folder, so a leftover under a temporary name fails as well.
    for (auto const& e : std::filesystem::directory_iterator(dir.path()))
        entries += e.path().filename() != "taken" ? 1 : 0;
    EXPECT_EQ(entries, 0u);
}

TEST_F(ResampleThreads, ACancelDuringTheSecondResultKeepsWhatWasDoneAndWritesNothing) {
    test::TempDir dir;
    ResamplePlan plan = planOf(threeTracks(15), 30.0);  // half a minute a render
    addResult(plan, {}, false, {});
    addResult(plan, {0}, false, {});
    addResult(plan, {1}, false, {});
    plan.paths = {(dir / "a.wav").string(), (dir / "b.wav").string(), (dir / "c.wav").string()};
    ResampleState state;
    runOnItsThread(state, plan, sourceOf(toneAt(0.5f)), [&] {
        // Wait until the second result, index 1, has begun to move. done ends the wait too, so a
        // render that stops early fails the checks below rather than hanging the test.
        while (!state.done.load() && !(state.current.load() == 1 && state.progress.load() > 0.0f))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.cancel.store(true);
    });
    EXPECT_TRUE(state.done.load());
    EXPECT_FALSE(state.ok.load());
    // One whole result and one cut short; the third was never begun.
    ASSERT_EQ(state.results.size(), 2u);
    EXPECT_EQ(state.results[0].data.size(), 2u * 30 * kRate);
    EXPECT_LT(state.results[1].data.size(), state.results[0].data.size());
    // The finished first result has no file either.
    for (std::string const& path : plan.paths)
        EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ResampleThreads, TooLittleMemoryRendersNothing) {
    // 1000 bytes free, against the 2 * 4 * 44100 = 352800 floats of one result, about 1.4 MB.
    mem::freeHook() = [] { return 1000ul; };
    ResamplePlan plan = planOf(threeTracks(), 4.0);
    addResult(plan, {}, false, {});
    ResampleState state;
    runOnItsThread(state, plan, sourceOf(toneAt(0.5f)));
    mem::freeHook() = nullptr;
    EXPECT_TRUE(state.done.load());
    EXPECT_TRUE(state.outOfMemory.load());
    EXPECT_FALSE(state.ok.load());
    EXPECT_TRUE(state.results.empty());
}

TEST_F(ResampleThreads, AFailedRenderStopsTheLoop) {
    Project p = threeTracks();
    // Ends on a hold instead of the end step, which makes the render fail.
    p.songs[0].steps = {{1, 1}, {1, SongStep::kHold}};
    ResamplePlan plan = planOf(std::move(p), 4.0);
    addResult(plan, {}, false, {});
    addResult(plan, {1}, false, {});
    ResampleState state;
    runOnItsThread(state, plan, sourceOf(toneAt(0.5f)));
    EXPECT_TRUE(state.done.load());
    EXPECT_FALSE(state.ok.load());
    // The failed first result keeps its slot and the second is not started.
    EXPECT_EQ(state.results.size(), 1u);
}

TEST_F(PreviewThreads, WritesTheSongWithItsTailsOrNothingAtAll) {
    test::TempDir dir;
    struct Case {
        char const* name;
        bool cancel;
        unsigned long freeBytes;  // 0: as the machine says
        bool written;
    };
    Case const cases[] = {
        {"rendered", false, 0, true},
        {"cancelled", true, 0, false},
        {"too little memory", false, 1000, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewJob job;
        job.path = (dir / c.name / "preview.wav").string();
        job.name = "preview";
        // Set before the thread starts, so the outcome does not depend on timing.
        job.cancel = c.cancel;
        PreviewSource source;
        source.project = threeTracks();
        source.pool = toneAt(0.5f);
        source.expectedFrames = 4 * kRate;
        if (c.freeBytes)
            mem::freeHook() = [n = c.freeBytes] { return n; };
        std::thread t([&] { previewRender(job, source); });
        t.join();
        mem::freeHook() = nullptr;
        EXPECT_TRUE(job.done.load());
        EXPECT_EQ(job.result, c.written);
        // A cancel must not be reported as a lack of memory.
        EXPECT_EQ(job.outOfMemory.load(), c.freeBytes != 0);
        EXPECT_EQ(std::filesystem::exists(job.path), c.written);
        if (c.written) {
            EXPECT_GT(job.framesWritten, 4u * kRate);  // the reverb rings past the song
        }
    }
}

}  // namespace
}  // namespace orvl
