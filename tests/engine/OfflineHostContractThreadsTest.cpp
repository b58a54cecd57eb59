// The host-checking fixture through an offline render on a thread of its own
// while the catalogue's thread keeps answering main-thread callbacks: the
// render thread is the one main thread of the instances it makes and their
// audio thread while they process, the catalogue's thread never answers for
// them, and automation reaches only the parameters the plug-in lets be automated.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "HostCheck.h"
#include "ListedPlugin.h"
#include "engine/Mixdown.h"
#include "plugins/ClapHost.h"
#include "plugins/PluginLoading.h"

namespace orvl {
namespace {

constexpr unsigned kRate = 44100;
constexpr std::uint32_t kKit = 5, kSynth = 6, kSample = 1;

// A record of one of the fixture's plug-ins; `read` lists its parameters and
// ports now, from the catalogue's own instance made on this thread.
FxPlugin record(char const* id, std::string const& path, bool read, bool instrument = false) {
    FxPlugin rec;
    rec.id = rec.name = id;
    rec.path = path;
    rec.instrument = instrument;
    rec.unloadable = true;
    if (read && rec.inst())
        readPluginInfo(rec, rec.instance);
    return rec;
}

AutoEvent programFx(std::uint32_t tick, std::uint32_t setting, float travel) {
    AutoEvent e;
    e.t = tick;
    e.ty = 2;
    e.tg = -2;
    e.p = autotarget::kProgramFxFirst + setting;  // the first insert slot
    e.v = travel;
    return e;
}

NoteEvent note(std::uint32_t tick, std::uint16_t key) {
    NoteEvent n;
    n.t = tick;
    n.n = key;
    n.v = 127;
    n.d = 960;
    return n;
}

TEST(OfflineHostContractThreads, ARenderIsTheOneMainThreadOfItsInstancesAndAutomatesOnlyWhatMayBe) {
    test::HostCheck check(0);
    FxCatalog::get();  // this thread is the catalogue's
    Project project;
    {
        test::ListedPlugin stereo(record("test.check.stereo", check.file(), true));
        test::ListedPlugin wide(record("test.check.wide", check.file(), true));
        test::ListedPlugin none(record("test.check.none", check.file(), true));
        // Not loaded yet: the render loads its file for its own instance.
        test::ListedPlugin notes(record("test.check.notes", check.file(), false, true),
                                 test::ListedPlugin::List::Instruments);
        ASSERT_EQ(stereo.plugin().params.size(), 3u);

        AudioPool pool;
        SampleAudio a;
        a.rate = kRate;
        a.channels = 1;
        a.data.assign(kRate / 10, 0.5f);
        pool.set(kSample, std::move(a));
        project.bpm = 120.0;
        for (FxReturn& r : project.returns)
            r.fx = {};
        Program& kit = project.programs.emplace_back(kKit, "Kit", ProgramType::Drum);
        kit.pads[0].layers.emplace_back().sample = kSample;
        kit.fx[0].id = "test.check.stereo";
        kit.fx[0].set(0, 1.0);
        Program& synth = project.programs.emplace_back(kSynth, "Synth", ProgramType::Plugin);
        synth.instrument.id = "test.check.notes";
        project.mainFx[0].id = "test.check.wide";
        project.mainFx[0].scBus = 1;
        project.mainFx[1].id = "test.check.none";
        Sequence& s = project.sequences.emplace_back(1, "A");
        s.bars = 1;
        s.loopEnd = 1;
        Track& drums = s.tracks.emplace_back();
        drums.id = 10;
        drums.program = kKit;
        drums.events.push_back(note(0, 0));
        drums.events.push_back(note(960, 0));
        // Level may be automated; Locked may not, nor Per key, automatable per key only.
        drums.automation.push_back(programFx(0, 0, 0.25f));
        drums.automation.push_back(programFx(480, 1, 1.0f));
        drums.automation.push_back(programFx(960, 2, 1.0f));
        Track& keys = s.tracks.emplace_back();
        keys.id = 11;
        keys.program = kSynth;
        keys.events.push_back(note(0, 60));
        project.songs[0].steps = {{1, 1}, {0, SongStep::kEnd}};

        std::atomic<bool> done{false};
        bool rendered = false;
        SampleAudio out;
        std::thread render([&] {
            rendered = mixdownSong(project, pool, 0, 0.0, kRate, out, 0, nullptr, nullptr, 0, true, -1, nullptr);
            done.store(true, std::memory_order_release);
        });
        // Meanwhile the catalogue's thread answers the callbacks of its own instances only.
        while (!done.load(std::memory_order_acquire)) {
            pumpCallbacks();
            std::this_thread::yield();
        }
        render.join();
        ASSERT_TRUE(rendered);
        EXPECT_EQ(check.breaches(), "");
        EXPECT_GE(check.count("callback test.check.stereo"), 1) << "answered on the render thread";
        EXPECT_GE(check.count("callback test.check.notes"), 1);
        EXPECT_EQ(check.count("unanswered "), 0);

        FxSlot const& slot = project.findProgram(kKit)->fx[0];
        EXPECT_EQ(slot.values, (std::vector<std::pair<std::uint32_t, double>>{{0, 0.25}}));

        // The catalogue's instance of the instrument is made on its own thread, when first asked.
        EXPECT_FALSE(notes.plugin().made.load());
        EXPECT_NE(notes.plugin().inst(), nullptr);
    }
    {
        std::lock_guard lock(loadLock());
        closePluginFile(check.file());
    }
    EXPECT_EQ(check.here().inits, 1);
    EXPECT_EQ(check.here().deinits, 1);
    EXPECT_EQ(check.breaches(), "");
}

}  // namespace
}  // namespace orvl
