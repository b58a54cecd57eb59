// A processor that cannot get its memory fails its plug-in's start, and the
// host is left without an instance instead of ending the program.

#include <gtest/gtest.h>

#include <new>

#include "ListedBuiltin.h"
#include "StockProbe.h"
#include "WrapperHarness.h"
#include "plugins/ClapFx.h"

namespace orvl::fx {
namespace {

// Sizes its lines in prepare and runs out of memory doing so.
struct OutOfMemory : orvl::test::StockProbe {
    static inline int prepares = 0;
    void prepare(float sr) override {
        ++prepares;
        if (sr > 40000.0f)
            throw std::bad_alloc();
        StockProbe::prepare(sr);
    }
};

struct NotEvenMade : orvl::test::StockProbe {
    NotEvenMade() { throw std::bad_alloc(); }
};

EffectDef probeWith(DspFactory make) {
    EffectDef d = orvl::test::stockProbeDef();
    d.id = "orvelin.stock.kit-probe-failing";
    d.make = std::move(make);
    return d;
}

TEST(PrepareFailure, TheActivationFails) {
    EffectDef const def = probeWith(dsp<OutOfMemory>());
    struct Case {
        double rate;
        bool active;
    } const cases[] = {{44100, false}, {96000, false}, {32000, true}};
    for (Case const& c : cases) {
        OutOfMemory::prepares = 0;
        fx::test::Instance fx(def, c.rate);
        EXPECT_TRUE(fx.initOk());
        EXPECT_EQ(fx.activeOk(), c.active) << c.rate;
        EXPECT_EQ(OutOfMemory::prepares, 1);
    }
    // A later activation at a rate that fits still works.
    fx::test::Instance fx(def, 0);
    EXPECT_FALSE(fx.plugin()->activate(fx.plugin(), 48000, 1, 256));
    EXPECT_TRUE(fx.plugin()->activate(fx.plugin(), 32000, 1, 256));
    fx::test::Stereo buf(256, 0.25f, 0.25f);
    EXPECT_EQ(fx.run(buf, 256), CLAP_PROCESS_CONTINUE);
}

TEST(PrepareFailure, AProcessorThatCannotBeMadeFailsTheInit) {
    fx::test::Instance fx(probeWith(dsp<NotEvenMade>()), 0);
    EXPECT_FALSE(fx.initOk());
}

TEST(PrepareFailure, TheHostGetsNoInstance) {
    EffectDef const failing = probeWith(dsp<OutOfMemory>());
    orvl::test::ListedBuiltin listed(failing);
    EXPECT_EQ(FxCatalog::get().find(failing.id), &listed.plugin());
    EXPECT_EQ(ClapFx::create(listed.plugin(), 44100, 256), nullptr);
    EXPECT_NE(ClapFx::create(listed.plugin(), 32000, 256), nullptr);
    EXPECT_EQ(listed.plugin().users.load(), 0) << "a failed start gives back its use";
}

}  // namespace
}  // namespace orvl::fx
