// One frame of the Main screen: tick (reading the mix tap) plus draw into a
// 320 x 240 image, on the spectrum page (argument 3) and on the pad-sample
// page (argument 4, a one-minute stereo sample on the armed pad). The goal
// for tick and draw together is under 3 ms.

#include <benchmark/benchmark.h>

#include <juce_graphics/juce_graphics.h>

#include <cmath>

#include "ManualClock.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"
#include "screens/sequence/MainScreen.h"
#include "ui/Fonts.h"

using namespace orvl;

namespace {

void BM_MainScreenFrame(benchmark::State& state) {
    fonts::installBundledFonts();
    test::TempRoots roots;
    test::ManualClock clock;
    Project project = newProject();
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    Sequence& seq = project.addSequence("Groove");
    Track& track = seq.tracks.emplace_back();
    track.id = project.newId();
    track.name = "Drums";
    track.program = kit.id;
    App app(project, clock);
    SampleAudio audio;
    audio.rate = 48000;
    audio.channels = 2;
    audio.data.resize(48000 * 60 * 2);
    for (std::size_t i = 0; i < audio.data.size(); ++i)
        audio.data[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.001));
    std::uint32_t const id = registerSample(project, app.pool(), std::move(audio), "Loop");
    Layer& layer = project.programs.front().pads[0].layers.emplace_back();
    layer.sample = id;
    layer.sliceN = -2;  // the layer's own region, moved below
    app.engine().engineRate.store(48000);

    MainScreenA& screen = *app.mainScreen();
    screen.nav.panelPage = static_cast<int>(state.range(0));
    Sampler& sampler = app.sampler();
    juce::Image image(juce::Image::RGB, 320, 240, true);
    std::uint64_t pos = 0;
    int frame = 0;
    for (auto _ : state) {
        for (int block = 0; block < 4; ++block, pos += 200)  // one 60 Hz frame of mix at 48 kHz
            sampler.mixTap.write(200, [pos](int i) { return static_cast<float>(std::sin(static_cast<double>(pos + i) * 0.05)); });
        clock.advanceMillis(16);
        screen.tick();
        {
            juce::Graphics g(image);
            screen.draw(g, 320, 240, false, false);
        }
        // The pad picture is cached; a new region now and then rebuilds it.
        if (++frame % 60 == 0)
            project.programs.front().pads[0].layers.front().sliceStart = static_cast<std::uint64_t>(frame);
        benchmark::DoNotOptimize(image.getPixelAt(10, 150));
    }
}
BENCHMARK(BM_MainScreenFrame)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
