// One answer of the App's pad LEDs, as the main loop asks it every pass:
// Pad Perform on a cached map with a chord sounding, Grid Edit on a page of
// notes while the transport plays, the Song screen while its song plays, and
// the Main screen's program pads.

#include <benchmark/benchmark.h>

#include <array>

#include "ManualClock.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"

using namespace orvl;

namespace {

struct LedRig {
    LedRig() {
        Program& kit = project.addProgram("Kit", ProgramType::Drum);
        Sequence& s = project.addSequence("Seq");
        s.bars = 4;
        Track& t = s.tracks.emplace_back();
        t.id = project.newId();
        t.program = kit.id;
        for (int i = 0; i < 64; i += 3) {
            NoteEvent n;
            n.t = static_cast<std::uint32_t>(i * 240);
            n.n = static_cast<std::uint16_t>(i % 4);
            n.d = 120;
            t.events.push_back(n);
        }
        for (int i = 0; i < 4; ++i)
            project.addSequence("More");
        app.play.armTrack(s.id, 0);
    }
    void run(benchmark::State& state) {
        std::array<PadColor, 16> out{};
        if (!app.padKeys.padLeds(out)) {
            state.SkipWithError("the rule under test did not light the pads");
            return;
        }
        for (auto _ : state) {
            clock.advanceMicros(37);  // the blink phase moves as in a running loop
            bool const lit = app.padKeys.padLeds(out);
            benchmark::DoNotOptimize(lit);
            benchmark::DoNotOptimize(out.data());
        }
    }
    test::TempRoots roots;
    test::ManualClock clock;
    Project project = newProject();
    App app{project, clock};
};

void BM_PadLedsPadPerform(benchmark::State& state) {
    LedRig rig;
    rig.project.padPerform.type = PPType::Notes;
    rig.app.goTo(ScreenId::padPerform);
    (void)rig.app.padKeys.ppMap();
    rig.app.padPlayer().ppCommand(0, {PadPlayer::PPEntry{48, 100, 0}, PadPlayer::PPEntry{52, 100, 0}, PadPlayer::PPEntry{55, 100, 0}}, 3, -1);
    rig.run(state);
}
BENCHMARK(BM_PadLedsPadPerform);

void BM_PadLedsGrid(benchmark::State& state) {
    LedRig rig;
    rig.app.goTo(ScreenId::gridEdit);
    rig.app.play.transportPlay();
    rig.app.sequencer().tick = 1000;
    rig.run(state);
}
BENCHMARK(BM_PadLedsGrid);

void BM_PadLedsSong(benchmark::State& state) {
    LedRig rig;
    Song& song = rig.project.songs[0];
    for (std::size_t i = 0; i < rig.project.sequences.size(); ++i)
        song.steps.push_back({rig.project.sequences[i].id, 2});
    song.loop = true;
    rig.app.goTo(ScreenId::song);
    rig.app.play.songPlay(0, 0, 0.0, false);
    rig.run(state);
}
BENCHMARK(BM_PadLedsSong);

void BM_PadLedsMain(benchmark::State& state) {
    LedRig rig;
    rig.app.goTo(ScreenId::main);
    rig.run(state);
}
BENCHMARK(BM_PadLedsMain);

}  // namespace
