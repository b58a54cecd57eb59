// One frame of the mixer's tracks page (eight strips with moving meters and
// effects) and one frame of the effect window's SETTINGS list of a built-in.

#include <benchmark/benchmark.h>

#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "model/Project.h"
#include "plugins/FxCatalog.h"
#include "screens/mixer/FxSlotDraw.h"
#include "screens/mixer/MixerDraw.h"
#include "ui/Fonts.h"

namespace {

using namespace orvl;

void BM_MixerFrameOfAFullPage(benchmark::State& state) {
    fonts::installBundledFonts();
    Project project;
    Sequence& seq = project.addSequence("Seq");
    seq.tracks.resize(16);
    // With an empty catalog this is null, and the strips below are then drawn with their effect
    // slots left as they were.
    FxPlugin const* any = FxCatalog::get().effects.empty() ? nullptr : FxCatalog::get().effects.front().get();
    for (int i = 0; i < 16; ++i) {
        MixChannel& c = project.channels[static_cast<std::size_t>(i)];
        // Pan runs from -1 on channel 0 through 0 on channel 8 to 0.875 on channel 15. The
        // remainder by 4 spreads sends and effects over the four places: channel 5 gets send 1 and
        // effect slot 1.
        c.pan = -1.0f + 0.125f * static_cast<float>(i);
        c.sends[static_cast<std::size_t>(i % 4)] = 0.5f;
        if (any)
            c.fx[static_cast<std::size_t>(i % 4)].id = any->id;
    }
    MixerNav nav;
    nav.project = &project;
    nav.sequence = &seq;
    nav.row = {MixerNav::Row::Fx, 0};
    juce::Image image(juce::Image::RGB, 320, 240, true);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Built anew in each round because it captures frame by value. In frame 1, strip 2 gets (7
        // + 26) % 100, so 0.33, and 0.264 for the third level. The pattern repeats after 100
        // frames.
        StripLevelsFn const levels = [frame](MixerNav::Strip const& s) {
            float const v = static_cast<float>((frame * 7 + s.index * 13) % 100) / 100.0f;
            return StripLevels{v, v, v * 0.8f, v};
        };
        juce::Graphics g(image);
        drawMixer(g, nav, 320, 240, false, false, levels, {});
        // Makes the compiler treat the pixels as read, so the drawing can't be dropped as unused
        // work.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MixerFrameOfAFullPage)->Unit(benchmark::kMillisecond);

void BM_FxSlotSettingsFrame(benchmark::State& state) {
    fonts::installBundledFonts();
    std::vector<FxSlot> slots(1);
    // Takes the first built-in with two pages or more. If there is none, the slot keeps its
    // default id and the frame is drawn for that.
    for (auto const& p : FxCatalog::get().effects)
        if (p->builtin && p->pages.size() >= 2) {
            slots[0].id = p->id;
            break;
        }
    FxSlotNav nav;
    nav.slots = [&slots] { return std::vector<FxSlot*>{&slots[0]}; };
    // The two escapes are the UTF-8 bytes of a middle dot. The space after them also ends the hex
    // escape, which would otherwise swallow a following F as another digit.
    nav.title = "Track 01 \xC2\xB7 FX 1";
    nav.newEffect = true;  // the SETTINGS list
    juce::Image image(juce::Image::RGB, 320, 240, true);
    for (auto _ : state) {
        juce::Graphics g(image);
        drawFxSlot(g, nav, 320, 240, false, {}, false);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FxSlotSettingsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
