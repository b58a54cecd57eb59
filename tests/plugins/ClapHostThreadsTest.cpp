/*
 * Runs the plug-in log and the callback requests from several threads at once. The log tests start
 * by draining, so that the ring is empty, then write with a null host and count what comes out
 * again. The callback test uses a fake plug-in, reached through gAsker, whose requests come from
 * four threads while the test's own thread pumps. Where timing decides the result, only bounds are
 * checked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "AllocGuard.h"
#include "plugins/ClapHost.h"

using namespace orvl;

TEST(PluginLogThreads, FourWritersFillTheRingInOrderAndTheRestIsDropped) {
    drainPluginLog([](char const*) {});
    constexpr int kWriters = 4, kEach = 20;  // 80 lines for 64 slots
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([w] {
            char text[32];
            for (int i = 0; i < kEach; ++i) {
                // The buffer is reused for the next line and gone when the thread ends, so
                // pluginLog has to copy the text before it returns.
                std::snprintf(text, sizeof text, "%d %02d", w, i);
                pluginLog(nullptr, CLAP_LOG_INFO, text);
            }
        });
    // Nothing is drained until all writers have finished, so exactly 64 of the 80 lines survive
    // and 16 are lost.
    for (auto& t : writers)
        t.join();
    std::map<int, std::vector<int>> seen;
    std::size_t const n = drainPluginLog([&](char const* line) {
        int w = -1, i = -1;
        ASSERT_EQ(std::sscanf(line, "a plugin (info): %d %d", &w, &i), 2) << line;
        seen[w].push_back(i);
    });
    EXPECT_EQ(n, 64u);
    // Writers may interleave and lines may be missing, but what is left of one writer has to be in
    // the order it was logged.
    for (auto const& [w, lines] : seen)
        for (std::size_t k = 1; k < lines.size(); ++k)
            EXPECT_LT(lines[k - 1], lines[k]) << "writer " << w;
    EXPECT_EQ(drainPluginLog([](char const*) {}), 0u);
}

TEST(PluginLogThreads, ReaderDrainsWhileWritersLog) {
    drainPluginLog([](char const*) {});
    std::atomic<bool> done{false};
    std::size_t got = 0;
    std::thread reader([&] {
        while (!done.load())
            got += drainPluginLog([](char const*) {});
        // Lines can arrive between the last drain in the loop and the moment done is seen. This
        // drain collects them.
        got += drainPluginLog([](char const*) {});
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([] {
            for (int i = 0; i < 500; ++i)
                pluginLog(nullptr, CLAP_LOG_WARNING, "line");
        });
    for (auto& t : writers)
        t.join();
    done = true;
    reader.join();
    // Lines are dropped whenever the ring is full, so the exact count depends on timing. The upper
    // bound is 4 * 500 = 2000.
    EXPECT_GT(got, 0u);
    EXPECT_LE(got, 2000u);
}

TEST(PluginLogThreads, LoggingFromTheAudioThreadAllocatesNothing) {
    drainPluginLog([](char const*) {});
    {
        // The guard's scope holds just the logging call, which keeps the drain below out of the
        // count.
        test::AllocGuard guard;
        pluginLog(nullptr, CLAP_LOG_ERROR, "from the audio thread");
        EXPECT_EQ(guard.count(), 0u);
    }
    EXPECT_EQ(drainPluginLog([](char const*) {}), 1u);
}

namespace {

// answered is atomic because it is counted in the callback. answeredOn is a plain value, written
// and read on the pumping thread.
struct Asker {
    clap_plugin_t plugin{};
    clap_host_t const* host = nullptr;
    std::atomic<int> answered{0};
    std::thread::id answeredOn;
};
Asker* gAsker = nullptr;
// Lists no plug-ins and has no descriptor to give, so createInstance has to manage with the
// record's id alone.
clap_plugin_factory_t const kAskerFactory{
    [](clap_plugin_factory_t const*) { return 0u; },
    [](clap_plugin_factory_t const*, std::uint32_t) { return static_cast<clap_plugin_descriptor_t const*>(nullptr); },
    [](clap_plugin_factory_t const*, clap_host_t const* host, char const*) -> clap_plugin_t const* {
        gAsker->host = host;
        gAsker->plugin.plugin_data = gAsker;
        gAsker->plugin.init = [](clap_plugin_t const*) { return true; };
        gAsker->plugin.on_main_thread = [](clap_plugin_t const* p) {
            auto* a = static_cast<Asker*>(p->plugin_data);
            a->answeredOn = std::this_thread::get_id();
            ++a->answered;
        };
        return &gAsker->plugin;
    }};

}  // namespace

TEST(HostCallbackThreads, RequestsFromAnyThreadAreAnsweredByThePump) {
    Asker asker;
    gAsker = &asker;
    FxPlugin rec;
    rec.id = "test.asker";
    clap_plugin_t const* inst = createInstance(&kAskerFactory, rec);
    ASSERT_NE(inst, nullptr);
    std::atomic<bool> done{false};
    std::vector<std::thread> askers;
    for (int i = 0; i < 4; ++i)
        askers.emplace_back([&] {
            for (int k = 0; k < 200; ++k)
                asker.host->request_callback(asker.host);
        });
    // Joining happens on a thread of its own, so that this one can keep pumping while requests
    // come in.
    std::thread stopper([&] {
        for (auto& t : askers)
            t.join();
        done = true;
    });
    while (!done.load())
        pumpCallbacks();
    stopper.join();
    // A request may come after the loop's last pump and before done is set. This pump answers it,
    // so the later check for silence holds.
    pumpCallbacks();
    // Requests that meet before a pump share one answer, so 4 * 200 requests give between 1 and
    // 800 calls.
    EXPECT_GE(asker.answered.load(), 1);
    EXPECT_LE(asker.answered.load(), 800);
    EXPECT_EQ(asker.answeredOn, std::this_thread::get_id());
    int const before = asker.answered.load();
    pumpCallbacks();
    EXPECT_EQ(asker.answered.load(), before);  // nothing asked since
    destroyInstance(inst);
}
