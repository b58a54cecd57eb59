#pragma once
// A stock effect heard end to end: a drum pad whose sample is one impulse,
// the effect with chosen values in the pad's first insert, rendered by the
// engine's pad flatten (catalogue, rack and plug-in wrapper as a project
// plays them), and the same hit through the effect's own processor. The
// effect must be in the catalogue: a registered built-in, or one listed for
// the test (ListedBuiltin).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Mixdown.h"
#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "platform/FlushToZero.h"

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

// The same hit through the effect's own processor: prepared at `rate`, the
// values set once, the dry render processed in one call.
inline StockPadRender ownRender(fx::EffectDef const& def, std::vector<std::pair<std::uint32_t, double>> const& values,
                                StockPadRender const& dry, unsigned rate) {
    std::unique_ptr<fx::Dsp> dsp = def.make();
    dsp->prepare(static_cast<float>(rate));
    std::vector<float> p;
    for (fx::ParamDef const& d : def.params)
        p.push_back(d.def);
    for (auto const& [id, v] : values)
        p[id] = static_cast<float>(v);
    fx::Ctx ctx;
    ctx.sr = static_cast<float>(rate);
    dsp->set(p.data(), ctx);
    StockPadRender out = dry;
    ScopedFlushToZero ftz;
    dsp->process(out.l.data(), out.r.data(), static_cast<int>(out.l.size()), ctx);
    return out;
}

// A pad's hit through an insert of `def` equals the same hit through the
// effect's own processor (to four units in the last place), and the effect
// is heard: somewhere it moves the hit by more than 0.05.
inline ::testing::AssertionResult padInsertIsOwn(fx::EffectDef const& def,
                                                 std::vector<std::pair<std::uint32_t, double>> const& values,
                                                 unsigned rate = 48000, double seconds = 0.2) {
    StockPadRender const dry = flattenStockPad("", {}, rate, seconds);
    StockPadRender const wet = flattenStockPad(def.id, values, rate, seconds);
    if (!dry.ok || !wet.ok || wet.l.size() != dry.l.size())
        return ::testing::AssertionFailure() << "the pad did not render";
    StockPadRender const own = ownRender(def, values, dry, rate);
    float loudest = 0.0f;
    for (std::size_t i = 0; i < own.l.size(); ++i) {
        using Float = ::testing::internal::FloatingPoint<float>;
        if (!Float(wet.l[i]).AlmostEquals(Float(own.l[i])) || !Float(wet.r[i]).AlmostEquals(Float(own.r[i])))
            return ::testing::AssertionFailure() << "frame " << i << ": the pad " << wet.l[i] << ", " << wet.r[i]
                                                 << ", the processor " << own.l[i] << ", " << own.r[i];
        loudest = std::max(loudest, std::fabs(wet.l[i] - dry.l[i]));
    }
    if (!(loudest > 0.05f))
        return ::testing::AssertionFailure() << "the effect is not heard (" << loudest << ")";
    return ::testing::AssertionSuccess();
}

}  // namespace orvl::test
