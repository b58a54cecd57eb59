// Uploads arriving at once on their connection threads: the claims keep any
// two off one target, and what lands is always one upload's bytes whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FileRig.h"

namespace orvl::test {
namespace {

TEST(RemoteUploadThreads, UploadsAtOnceNeverMixTheirBytes) {
    FileRig f;
    constexpr int kClients = 6;
    constexpr int kRounds = 8;
    std::vector<std::string> bodies;
    for (int i = 0; i < kClients; ++i)
        bodies.push_back(std::string(40000 + 1000 * i, static_cast<char>('a' + i)));
    std::mutex mutex;
    std::vector<int> statuses;
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i)
        clients.emplace_back([&, i] {
            for (int round = 0; round < kRounds; ++round) {
                // Every client on one shared name (in its own letter case) and one of its own.
                std::string const shared = i % 2 ? "Samples/Loop.wav" : "Samples/LOOP.WAV";
                int const a = statusOf(f.put("/put?root=card&path=" + shared, bodies[i]));
                int const b = statusOf(f.put("/put?root=card&path=Samples/own" + std::to_string(i) + ".wav", bodies[i]));
                std::lock_guard<std::mutex> hold(mutex);
                statuses.push_back(a);
                EXPECT_EQ(b, 200) << i;
            }
        });
    for (std::thread& t : clients)
        t.join();
    int installed = 0;
    for (int s : statuses) {
        EXPECT_TRUE(s == 200 || s == 409) << s;
        installed += s == 200;
    }
    EXPECT_GT(installed, 0);
    for (char const* name : {"Samples/Loop.wav", "Samples/LOOP.WAV"}) {
        std::filesystem::path const p = f.card() / name;
        if (!std::filesystem::exists(p))
            continue;
        std::string const got = FileRig::read(p);
        EXPECT_NE(std::find(bodies.begin(), bodies.end(), got), bodies.end()) << name << " " << got.size();
    }
    for (int i = 0; i < kClients; ++i)
        EXPECT_EQ(FileRig::read(f.card() / ("Samples/own" + std::to_string(i) + ".wav")), bodies[i]);
    EXPECT_EQ(f.rig.server->claims(), 0u);
}

}  // namespace
}  // namespace orvl::test
