// A connection thread outliving stop keeps the server it uses.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "ServerRig.h"

namespace orvl::test {
namespace {

TEST(RemoteServerThreads, StopWakesAHeldConnectionAndAThreadOutlivingItKeepsTheServer) {
    std::weak_ptr<RemoteServer> weak;
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    {
        ServerRig rig;
        ASSERT_TRUE(rig.started);
        weak = rig.server;
        rig.change([&](RemoteServer::Settings& s) {
            s.stopWaits = 1;
            s.stats = [&] {
                inside.store(true);
                waitUntil([&] { return release.load(); });
                return std::string("{}");
            };
        });
        Client silent(rig.port);  // sends nothing: stop shuts it down
        Client slow(rig.port);
        ASSERT_TRUE(slow.send("GET /stats HTTP/1.0\r\n\r\n"));
        ASSERT_TRUE(waitUntil([&] { return inside.load(); }));
        ASSERT_TRUE(waitUntil([&] { return rig.server->connections() == 2; }));
        rig.server->stop();
        EXPECT_EQ(silent.readAll(), "");
        EXPECT_TRUE(waitUntil([&] { return rig.server->connections() == 1; }));
    }
    // The rig let go of the server; the thread in the provider holds it.
    EXPECT_FALSE(weak.expired());
    release.store(true);
    EXPECT_TRUE(waitUntil([&] { return weak.expired(); }));
}

}  // namespace
}  // namespace orvl::test
