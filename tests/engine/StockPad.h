#pragma once
// A stock effect heard end to end: a drum pad whose sample is one impulse,
// the effect with chosen values in the pad's first insert, rendered by the
// engine's pad flatten (catalogue, rack and plug-in wrapper as a project
// plays them). The effect must be in the catalogue: a registered built-in,
// or one listed for the test (ListedBuiltin).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/Mixdown.h"
#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl::test {

struct StockPadRender {
    bool ok = false;
    std::vector<float> l, r;  // the flattened pad, frame by frame
};

// The pad's hit through `id` (empty: dry), for at least `seconds`.
inline StockPadRender flattenStockPad(std::string const& id, std::vector<std::pair<std::uint32_t, double>> values,
                                      unsigned rate = 44100, double seconds = 0.5) {
    constexpr std::uint32_t kProgram = 7, kSample = 3;
    AudioPool pool;
    SampleAudio impulse;
    impulse.rate = rate;
    impulse.channels = 1;
    impulse.data = {1.0f};
    pool.set(kSample, std::move(impulse));
    Project project;
    project.bpm = 120.0;
    Program& kit = project.programs.emplace_back(kProgram, "Kit", ProgramType::Drum);
    kit.pads[0].layers.emplace_back().sample = kSample;
    kit.pads[0].fx[0].id = id;
    kit.pads[0].fx[0].values = std::move(values);
    SampleAudio out;
    StockPadRender render;
    render.ok = flattenPad(project, pool, kProgram, 0, !id.empty(), seconds, rate, out, nullptr);
    std::size_t const frames = out.channels == 2 ? out.data.size() / 2 : 0;
    for (std::size_t f = 0; f < frames; ++f) {
        render.l.push_back(out.data[2 * f]);
        render.r.push_back(out.data[2 * f + 1]);
    }
    return render;
}

}  // namespace orvl::test
