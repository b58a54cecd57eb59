/*
 * Checks the two reports on running plug-ins: the load rows and the memory total. Instances are
 * made through ClapFx::create and given hand-written measurements, so no audio has to run. The
 * reports find the live instances by themselves, which makes the lifetime of each local pointer
 * part of the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ListedPlugin.h"
#include "plugins/ClapFx.h"
#include "plugins/FxCatalog.h"
#include "plugins/Notices.h"
#include "plugins/RunningPlugins.h"
#include "platform/SystemProbes.h"

using namespace orvl;

namespace {

// Plays an instance already measured in the given window. A failed create is passed on as null for
// the caller to check.
std::unique_ptr<ClapFx> running(FxPlugin const& plugin, float share, std::int32_t epoch) {
    auto fx = ClapFx::create(plugin, 44100.0, 256);
    if (fx) {
        fx->cpuShare = share;
        fx->cpuEpoch = epoch;
        fx->cpuValid = true;
    }
    return fx;
}

TEST(RunningPlugins, BusiestFirstStaleLoadsAsZero) {
    FxCatalog const& cat = FxCatalog::get();
    FxPlugin const* reverb = cat.find("orvelin.reverb");
    ASSERT_NE(reverb, nullptr);
    // An instrument record run by the same factory.
    FxPlugin synth;
    // The shared id and factory run the reverb's code; the name and the instrument flag are what
    // tell its row apart.
    synth.id = reverb->id;
    synth.name = "Keys";
    synth.instrument = true;
    synth.factory = reverb->factory;
    res::loadWindows().store(100);

    EXPECT_TRUE(runningPlugins().empty());
    auto a = running(*reverb, 0.1f, 100);
    auto b = running(synth, 0.4f, 99);
    auto c = running(*reverb, 0.1f, 98);  // two windows ago: still counts
    auto stale = running(*reverb, 0.7f, 97);
    // Has no valid measurement, so it gets no row: five instances give four rows.
    auto unmeasured = ClapFx::create(*reverb, 44100.0, 256);
    ASSERT_TRUE(a && b && c && stale && unmeasured);
    std::vector<PluginLoad> rows = runningPlugins();
    ASSERT_EQ(rows.size(), 4u);
    struct Row {
        FxPlugin const* plugin;
        float load;
    } const want[] = {{&synth, 0.4f}, {reverb, 0.1f}, {reverb, 0.1f}, {reverb, 0.0f}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].name, want[i].plugin->name);
        EXPECT_FLOAT_EQ(rows[i].load, want[i].load);
        EXPECT_FLOAT_EQ(rows[i].limit, 0.9f);
        EXPECT_EQ(rows[i].instrument, want[i].plugin == &synth);
    }
    // The epoch counter wraps: differences are taken unsigned.
    res::loadWindows().store(static_cast<std::int32_t>(0x80000001u));
    // Unsigned, 0x80000001 - 0x7FFFFFFF = 2, which still counts as recent. A signed subtraction
    // would overflow here.
    a->cpuEpoch = static_cast<std::int32_t>(0x7FFFFFFFu);
    b.reset();
    c.reset();
    stale.reset();
    rows = runningPlugins();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FLOAT_EQ(rows[0].load, 0.1f);
    // The counter is shared by the process, so it goes back to zero for later tests.
    res::loadWindows().store(0);
}

TEST(RunningPlugins, MemoryOfCardFilesAndRunningInstances) {
    EXPECT_EQ(pluginMemBytes(), 0);  // built-ins carry no figure
    FxPlugin card;
    card.id = "test.mem.card";
    card.memBytes = 1000;
    test::ListedPlugin listed(std::move(card));
    auto fx = ClapFx::create(*FxCatalog::get().find("orvelin.reverb"), 44100.0, 256);
    ASSERT_NE(fx, nullptr);
    fx->memBytes = 24;
    // 1000 for the listed record plus 24 for the running instance; once the instance is gone, 1000
    // remain.
    EXPECT_EQ(pluginMemBytes(), 1024);
    fx.reset();
    EXPECT_EQ(pluginMemBytes(), 1000);
}

}  // namespace
