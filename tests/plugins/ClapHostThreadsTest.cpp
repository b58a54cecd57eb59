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
                std::snprintf(text, sizeof text, "%d %02d", w, i);
                pluginLog(nullptr, CLAP_LOG_INFO, text);
            }
        });
    for (auto& t : writers)
        t.join();
    std::map<int, std::vector<int>> seen;
    std::size_t const n = drainPluginLog([&](char const* line) {
        int w = -1, i = -1;
        ASSERT_EQ(std::sscanf(line, "a plugin (info): %d %d", &w, &i), 2) << line;
        seen[w].push_back(i);
    });
    EXPECT_EQ(n, 64u);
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
    EXPECT_GT(got, 0u);
    EXPECT_LE(got, 2000u);
}

TEST(PluginLogThreads, LoggingFromTheAudioThreadAllocatesNothing) {
    drainPluginLog([](char const*) {});
    {
        test::AllocGuard guard;
        pluginLog(nullptr, CLAP_LOG_ERROR, "from the audio thread");
        EXPECT_EQ(guard.count(), 0u);
    }
    EXPECT_EQ(drainPluginLog([](char const*) {}), 1u);
}
