// Three streams against a publishing main thread, and stop while they run.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "StreamRig.h"

namespace orvl::test {
namespace {

// One feeder thread publishes while three streams of different scales are read. The server is then
// stopped under both, and the counts must fall to zero.
TEST(RemoteStreamThreads, ThreeStreamsTakeFramesWhilePublishingAndStopEndsThem) {
    auto rig = std::make_unique<ServerRig>();
    rig->change([](RemoteServer::Settings& s) { s.encoder = namingEncoder; });
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (std::uint8_t i = 0; !done.load(); ++i) {
            // Frames are made only on demand, so the streams get their parts only if their waiting
            // shows in wantsFrame.
            if (rig->server->wantsFrame())
                publish(*rig->server, i, 32, 24);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::vector<std::unique_ptr<StreamClient>> streams;
    for (int i = 0; i < 3; ++i)
        streams.push_back(std::make_unique<StreamClient>(rig->port, std::string("/stream?scale=") + char('1' + i)));
    // The streams are read one after another, so the later ones run unread for a while and must
    // still deliver.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(streams[static_cast<std::size_t>(i)]->head(), kStreamHead);
        std::string body;
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(streams[static_cast<std::size_t>(i)]->part(body));
        EXPECT_EQ(body.substr(0, 3), std::string("J") + char('1' + i) + ":");
    }
    // The feeder is still running here, so stop also meets a thread that goes on asking and
    // publishing.
    rig->server->stop();
    for (auto& s : streams) {
        std::string rest;
        while (s->part(rest)) {
        }
    }
    EXPECT_TRUE(waitUntil([&] { return rig->server->streams() == 0 && rig->server->connections() == 0; }));
    done.store(true);
    // The feeder uses the rig through a reference and has to be joined before the rig is
    // destroyed.
    feeder.join();
    rig.reset();
}

}  // namespace
}  // namespace orvl::test
