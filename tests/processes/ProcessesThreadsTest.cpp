// Several threads build the descriptions at once and run processes side by
// side, each with its own request and outputs, as process workers may.

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "ProcessAudio.h"
#include "fx/Registry.h"

namespace orvl {
namespace {

// Collects what a process emits. The host holds a pointer back to this object, so it must stay
// where it was built: a copy's host would still write into the first one.
struct Kept {
    fx::ProcessHost host{};
    std::vector<std::vector<float>> results;
    Kept() {
        host.context = this;
        host.emit = [](fx::ProcessHost const* h, char const*, uint32_t, uint32_t ch, uint64_t n, float const* d) {
            // The samples are copied out during the call, n frames of ch channels each, so nothing
            // relies on the pointer d afterwards.
            static_cast<Kept*>(h->context)->results.emplace_back(d, d + n * ch);
            return true;
        };
    }
};

// Runs one process over frames 1000..3000 with each parameter at its default. The values go in by
// position, in the order of def.params. Everything but def and audio is local, so threads can call
// this side by side.
std::vector<std::vector<float>> runOne(fx::ProcessDef const& def, SampleAudio const& audio) {
    std::vector<float> values;
    for (fx::ParamDef const& p : def.params)
        values.push_back(p.def);
    Kept kept;
    def.run({&audio, 1000, 3000, values.data()}, &kept.host);
    return kept.results;
}

TEST(ProcessesThreads, DescriptionsAreBuiltOnceAndRunsOverlap) {
    constexpr int kThreads = 6;
    SampleAudio const audio = test::sine(44100, 2, 6000, 500.0, 0.6);
    std::latch start(kThreads);
    // Sized before the threads start. Each thread writes only to its own element t, so no lock is
    // needed.
    std::vector<std::vector<fx::ProcessDef const*> const*> lists(kThreads);
    std::vector<std::vector<std::vector<std::vector<float>>>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Holds the threads until all six have arrived, so that their first calls to
            // builtinProcesses() fall together.
            start.arrive_and_wait();
            lists[t] = &fx::builtinProcesses();
            // Thread t takes every sixth process: of the 17, thread 0 runs 0, 6 and 12, and thread
            // 5 runs 5 and 11.
            for (std::size_t i = static_cast<std::size_t>(t); i < lists[t]->size(); i += kThreads)
                got[t].push_back(runOne(*(*lists[t])[i], audio));
        });
    for (std::thread& th : threads)
        th.join();
    auto const& defs = fx::builtinProcesses();
    ASSERT_EQ(defs.size(), 17u);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(lists[t], &defs) << "one list for every thread";
        std::size_t n = 0;
        // Walks the same stride as the thread did, so n matches the order of its results. The
        // samples must be equal bit for bit.
        for (std::size_t i = static_cast<std::size_t>(t); i < defs.size(); i += kThreads, ++n)
            EXPECT_EQ(got[t][n], runOne(*defs[i], audio)) << defs[i]->id << ": the same as alone";
    }
}

}  // namespace
}  // namespace orvl
