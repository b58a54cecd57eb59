#include <gtest/gtest.h>

#include <pthread.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/AudioLoad.h"
#include "engine/AudioWorkers.h"
#include "engine/Sampler.h"
#include "platform/SystemProbes.h"
#include "platform/ThreadPolicy.h"

namespace orvl {
namespace {

int pretendGranted(pthread_t, int, sched_param const*) { return 0; }

// Four programs on four tracks, each with a few pads of a noisy sample, so
// every block has jobs for several programs at once.
struct Rig {
    AudioPool::Map pool;
    Project project;
    std::unique_ptr<Sampler> engine;

    // With `sideChain` the first program's first pad feeds a side-chain bus, so
    // the block keeps the bus order on one thread instead of running jobs.
    explicit Rig(AudioWorkers* workers, bool sideChain = false) {
        auto audio = std::make_shared<SampleAudio>();
        audio->rate = 48000;
        audio->channels = 2;
        for (int i = 0; i < 2 * 48000; ++i)
            audio->data.push_back(static_cast<float>((i * 7919) % 2001 - 1000) / 1000.0f);
        pool[1] = audio;
        Sequence& s = project.sequences.emplace_back();
        for (std::uint32_t p = 1; p <= 4; ++p) {
            Program& prog = project.programs.emplace_back(p, "P", ProgramType::Drum);
            prog.level = 0.25f * static_cast<float>(p);
            for (int pad = 0; pad < 8; ++pad)
                prog.pads[static_cast<std::size_t>(pad)].layers.emplace_back().sample = 1;
            if (sideChain && p == 1)
                prog.pads[0].fx[0].id = "orvelin.orvelin-side-chain";
            Track& t = s.tracks.emplace_back();
            t.id = 100 + p;
            t.program = p;
        }
        engine = std::make_unique<Sampler>(pool, 48000, 64);
        engine->project = &project;
        engine->sequence = &project.sequences[0];
        engine->workers = workers;
        engine->syncFx(project, 120.0);
    }
    std::vector<float> play(int blocks) {
        std::vector<float> out;
        float l[256], r[256];
        for (int b = 0; b < blocks; ++b) {
            for (std::size_t t = 0; t < 4; ++t) {
                NoteEvent e;
                e.n = static_cast<std::uint16_t>(b % 8);
                e.v = static_cast<std::uint8_t>(60 + t * 10);
                engine->setEventFrame(static_cast<unsigned>(b * 37 % 256));
                engine->noteOn(project.sequences[0].tracks[t], &project.programs[t], e);
            }
            engine->renderBlock(l, r, 256, nullptr);
            out.insert(out.end(), l, l + 256);
            out.insert(out.end(), r, r + 256);
        }
        return out;
    }
};

TEST(SamplerJobsThreads, WorkersRenderTheSameBlocksAsOneThread) {
    AudioWorkers pool;
    auto& hook = prio::schedulerHook();
    auto const saved = hook;
    hook = &pretendGranted;
    pool.start({0, 1}, 80, false);
    hook = saved;

    Rig alone(nullptr);
    Rig shared(&pool);
    ASSERT_EQ(shared.engine->jobs.size(), 4u);
    std::vector<float> const a = alone.play(200);
    std::vector<float> const b = shared.play(200);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "sample " << i;
    if (pool.workers() > 0) {
        EXPECT_GT(pool.helped(), 0u);
    }
    pool.stop();
}

// A render off the audio thread (a mixdown, a resample) runs a sampler of its
// own while the audio thread plays: the cores' load is the audio thread's alone,
// whether the block runs the programs' jobs or keeps a side-chain's bus order.
TEST(SamplerJobsThreads, ARenderOffTheAudioThreadLeavesTheCoresLoadAlone) {
    AudioLoad& load = res::audio();
    for (bool const sideChain : {false, true}) {
        SCOPED_TRACE(sideChain ? "side-chain" : "jobs");
        Rig live(nullptr, sideChain);
        Rig offline(nullptr, sideChain);
        ASSERT_EQ(offline.engine->jobsFlag, sideChain);
        std::thread audio([&] {
            res::tCore = 0;
            live.play(100);
        });
        std::thread render([&] { offline.play(100); });
        audio.join();
        render.join();

        load.coresNow = 3;
        load.waitSec = 0.5;
        std::thread again([&] { offline.play(10); });
        again.join();
        EXPECT_EQ(load.coresNow, 3);
        EXPECT_EQ(load.waitSec, 0.5);
        load.coresNow = 1;
        load.waitSec = 0.0;
    }
}

}  // namespace
}  // namespace orvl
