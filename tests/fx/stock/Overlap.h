#pragma once
// A page drawing while its processor runs on another thread: the audio side
// keeps going until twenty draws overlapped it (and for at least 200 blocks),
// so the two meet however the threads are scheduled, with no wall-clock
// wait. For the ThreadSanitizer tests of what pages read.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "OwnEffectKit.h"
#include "fx/EffectDef.h"

namespace orvl::fx::test {

// `block(k)` runs blocks 0, 1, ... on a second thread; `draw` runs on this one.
inline void drawWhileProcessing(std::function<void(int)> const& block, std::function<void()> const& draw) {
    std::atomic<bool> started{false}, done{false};
    std::atomic<int> drawsWhileRunning{0};
    std::thread audio([&] {
        for (int k = 0; k < 200 || drawsWhileRunning.load() < 20; ++k) {
            block(k);
            started = true;
        }
        done = true;
    });
    while (!done.load()) {
        bool const running = started.load();
        draw();
        if (running)
            drawsWhileRunning.fetch_add(1);
    }
    audio.join();
}

// A stock page drawn, section after section, while its processor runs
// 64-frame blocks of noise at 48 kHz with `values` (empty: the defaults),
// resets every 50 blocks (prepare on the audio thread, as the wrapper's
// reset does) and plays along a song position for 100 blocks of every 200.
inline void pageDrawsWhileTheAudioRuns(EffectDef const& def, std::vector<float> values = {}) {
    std::unique_ptr<Dsp> dsp = def.make();
    dsp->prepare(48000.0f);
    if (values.empty())
        for (ParamDef const& p : def.params)
            values.push_back(p.def);
    Ctx ctx;
    ctx.sr = 48000.0f;
    dsp->set(values.data(), ctx);

    int const sections = def.pages.empty() ? 1 : static_cast<int>(def.pages.size());
    int draws = 0;
    drawWhileProcessing(
        [&](int block) {
            std::vector<float> l = noise(64, 1u + static_cast<std::uint32_t>(block)), r = l;
            if (block % 50 == 49)
                dsp->prepare(48000.0f);
            ctx.playing = (block / 100) % 2 == 0;
            ctx.beat = block * 64 * ctx.bpm / 60.0 / ctx.sr;
            dsp->set(values.data(), ctx);
            dsp->process(l.data(), r.data(), 64, ctx);
        },
        [&] {
            PageCanvas canvas(def);
            canvas.view.section = draws++ % sections;
            dsp->draw(canvas.view);
            EXPECT_FALSE(canvas.draws.empty());
        });
}

}  // namespace orvl::fx::test
