// A new plug-in instance gets the values of its slot before any block whose
// transport plays: the host-checking fixture counts a value in a playing
// block as automation, which two of its three parameters do not allow. Both
// ways an instance is made while the transport runs: an offline render, whose
// first block already plays, and the live engine, which makes one for a slot
// filled during playback.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "HostCheck.h"
#include "ListedPlugin.h"
#include "engine/Mixdown.h"
#include "engine/Sampler.h"
#include "plugins/ClapHost.h"
#include "plugins/PluginLoading.h"

namespace orvl {
namespace {

constexpr unsigned kRate = 44100;
constexpr std::uint32_t kKit = 5, kSample = 1;

FxPlugin record(std::string const& path) {
    FxPlugin rec;
    rec.id = rec.name = "test.check.stereo";
    rec.path = path;
    rec.unloadable = true;
    if (rec.inst())
        readPluginInfo(rec, rec.instance);
    return rec;
}

NoteEvent hit() {
    NoteEvent n;
    n.n = 0;
    n.v = 127;
    n.d = 960;
    return n;
}

// A kit whose first pad plays once at the start of a one-bar song; no effects anywhere.
Project kitProject() {
    Project project;
    project.bpm = 120.0;
    for (FxReturn& r : project.returns)
        r.fx = {};
    Program& kit = project.programs.emplace_back(kKit, "Kit", ProgramType::Drum);
    kit.pads[0].layers.emplace_back().sample = kSample;
    Sequence& s = project.sequences.emplace_back(1, "A");
    s.bars = 1;
    s.loopEnd = 1;
    Track& drums = s.tracks.emplace_back();
    drums.id = 10;
    drums.program = kKit;
    drums.events.push_back(hit());
    project.songs[0].steps = {{1, 1}, {0, SongStep::kEnd}};
    return project;
}

// The fixture in the kit's first insert, a value for each of its parameters:
// Level may be automated, Locked may not, Per key only per key.
void fillInsert(Project& project) {
    FxSlot& slot = project.findProgram(kKit)->fx[0];
    slot.id = "test.check.stereo";
    slot.set(0, 1.0);
    slot.set(1, 2.0);
    slot.set(2, 1.0);
}

AudioPool onePool() {
    AudioPool pool;
    SampleAudio a;
    a.rate = kRate;
    a.channels = 1;
    a.data.assign(kRate / 10, 0.5f);
    pool.set(kSample, std::move(a));
    return pool;
}

class NewInstanceValuesThreads : public ::testing::Test {
protected:
    void TearDown() override {
        std::lock_guard lock(loadLock());
        closePluginFile(check.file());
    }
    test::HostCheck check{0};
};

TEST_F(NewInstanceValuesThreads, AnOfflineRenderSendsTheValuesBeforeItsFirstPlayingBlock) {
    FxCatalog::get();  // this thread is the catalogue's
    test::ListedPlugin stereo(record(check.file()));
    ASSERT_EQ(stereo.plugin().params.size(), 3u);
    AudioPool const pool = onePool();
    Project project = kitProject();
    fillInsert(project);
    std::atomic<bool> done{false};
    bool rendered = false;
    SampleAudio out;
    std::thread render([&] {
        rendered = mixdownSong(project, pool, 0, 0.0, kRate, out, 0, nullptr, nullptr, 0, false, -1, nullptr);
        done.store(true, std::memory_order_release);
    });
    while (!done.load(std::memory_order_acquire)) {
        pumpCallbacks();
        std::this_thread::yield();
    }
    render.join();
    ASSERT_TRUE(rendered);
    EXPECT_GE(check.count("callback test.check.stereo"), 1) << "the instance ran";
    EXPECT_EQ(check.breaches(), "");
}

TEST_F(NewInstanceValuesThreads, AnInstanceMadeWhileTheTransportPlaysGetsItsValuesBeforeAPlayingBlock) {
    FxCatalog::get();  // this thread is the UI's and the catalogue's
    test::ListedPlugin stereo(record(check.file()));
    AudioPool const pool = onePool();
    Project project = kitProject();
    {
        Sampler engine(pool, kRate, 8);
        engine.project = &project;
        engine.sequence = &project.sequences[0];
        engine.syncFx(project, 120.0);
        engine.playing = true;
        // Blocks on an audio thread of their own, each started once the last ended.
        auto play = [&](int blocks) {
            std::thread audio([&] {
                float l[256], r[256];
                for (int b = 0; b < blocks; ++b) {
                    if (b == 0)
                        engine.noteOn(project.sequences[0].tracks[0], project.findProgram(kKit), hit());
                    engine.songBeats += 256.0 * 2.0 / kRate;
                    engine.renderBlock(l, r, 256, nullptr);
                }
            });
            audio.join();
        };
        play(4);
        fillInsert(project);  // filled while the transport runs
        engine.prepareFx(project);
        engine.syncFx(project, 120.0);
        play(4);
        pumpCallbacks();
        EXPECT_GE(check.count("callback test.check.stereo"), 1) << "the instance ran";
    }
    EXPECT_EQ(check.breaches(), "");
}

}  // namespace
}  // namespace orvl
