// The project browser listing a folder of 5,000 entries, 500 of them older
// projects whose heads are read to tell whether they are listed, then one
// browser frame drawn from the listing.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "TempRoots.h"
#include "screens/browse/BrowseDraw.h"
#include "screens/browse/SampleSelectNav.h"
#include "ui/Fonts.h"

namespace {

namespace fs = std::filesystem;

struct BigFolder {
    orvl::test::TempRoots roots;

    BigFolder() {
        fs::path const dir = roots.internal();
        std::string const allHead = std::string("\0\0\0\0MPC1000 ALL", 15) + std::string(49, '\0');
        for (int i = 0; i < 5000; ++i) {
            std::string name = "Take ";
            name += std::to_string(i);
            if (i % 10 == 0)
                std::ofstream(dir / (name + (i % 20 == 0 ? ".ALL" : ".mid")), std::ios::binary)
                    << (i % 20 == 0 ? allHead : std::string("MPC2000 sequence"));
            else if (i % 10 == 1)
                fs::create_directory(dir / name);
            else
                std::ofstream(dir / (name + ".xpj")) << "{}";
        }
    }
    orvl::SampleSelectNav nav{roots.internal().string(), roots.external().string(), orvl::BrowseKind::projects, false};
    juce::Image image{juce::Image::RGB, 320, 240, true};

    void frame() {
        orvl::SampleSelectView v = nav.view();
        v.previewKeys = v.folderKeys = v.deleteKey = true;
        juce::Graphics g(image);
        orvl::drawSampleSelectScreen(g, v, 320, 240, false);
    }
};

void BM_ReloadAndFrame(benchmark::State& state) {
    orvl::fonts::installBundledFonts();
    BigFolder folder;
    for (auto _ : state) {
        folder.nav.reload();
        folder.frame();
    }
    state.counters["entries"] = static_cast<double>(folder.nav.entries.size());
}
BENCHMARK(BM_ReloadAndFrame)->Unit(benchmark::kMillisecond);

// The frame alone, as every frame of an open browser draws it.
void BM_Frame(benchmark::State& state) {
    orvl::fonts::installBundledFonts();
    BigFolder folder;
    folder.nav.reload();
    for (auto _ : state)
        folder.frame();
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

}  // namespace
