// The registries and factories are built on first use from whichever thread
// asks first; every thread must see the same, complete lists.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fx/BuiltinPlugin.h"
#include "fx/ProcessPlugin.h"
#include "fx/Registry.h"

namespace orvl::fx {
namespace {

// Eight threads ask for the lists at about the same moment and note what they got; the notes are
// compared after all have ended. The race to build happens only if nothing earlier in the process
// has used the registries.
TEST(RegistryThreads, FirstUseFromManyThreadsSeesOneList) {
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    // Sized before the threads start and not resized later; each thread writes only its own slot
    // t, so the vectors need no lock.
    std::vector<void const*> lists(kThreads), descriptors(kThreads), processes(kThreads);
    std::vector<std::uint32_t> counts(kThreads), presetCounts(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Spins until all eight have arrived, so no thread can build the lists before the last
            // one is running.
            while (ready.load() < kThreads) {
            }
            lists[t] = &builtinEffects();
            clap_plugin_factory_t const* f = builtinFactory();
            counts[t] = f->get_plugin_count(f);
            descriptors[t] = counts[t] ? f->get_plugin_descriptor(f, 0) : nullptr;
            clap_plugin_factory_t const* pf = builtinProcessFactory();
            processes[t] = &builtinProcesses();
            (void)pf->get_plugin_count(pf);
            clap_preset_discovery_factory_t const* pre = builtinPresetFactory();
            presetCounts[t] = pre->count(pre);
        });
    }
    for (std::thread& th : threads)
        th.join();
    // Thread 0 is the reference. Equal addresses mean one shared list, not equal copies.
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(lists[t], lists[0]);
        EXPECT_EQ(counts[t], counts[0]);
        EXPECT_EQ(descriptors[t], descriptors[0]);
        EXPECT_EQ(processes[t], processes[0]);
        EXPECT_EQ(presetCounts[t], presetCounts[0]);
    }
    EXPECT_EQ(counts[0], builtinEffects().size());
}

}  // namespace
}  // namespace orvl::fx
