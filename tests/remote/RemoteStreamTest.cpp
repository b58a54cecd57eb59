// The screen stream read back: its head, its parts, the pacing and the limit of three.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "StreamRig.h"

namespace orvl::test {
namespace {

using Steady = std::chrono::steady_clock;

TEST(RemoteStream, TheHeadThenWholePartsOfTheScaledFrame) {
    ServerRig rig;
    // Parts from this encoder can be compared as text: the bodies below spell out the scale, the
    // scaled size and the number given to publish.
    rig.change([](RemoteServer::Settings& s) { s.encoder = namingEncoder; });
    StreamClient s(rig.port, "/stream?scale=2");
    // Publishing waits until the stream has asked for a frame, so frame 7 goes out to a taker that
    // is already there.
    ASSERT_TRUE(waitUntil([&] { return rig.server->frameWanted(); }));
    publish(*rig.server, 7, 320, 240);
    EXPECT_EQ(s.head(), kStreamHead);
    EXPECT_EQ(kStreamHead.size(), 124u);
    std::string body;
    ASSERT_TRUE(s.part(body));
    // The frame is 320x240 and the request asks for scale 2, so the part reads 640x480, followed
    // by the published 7.
    EXPECT_EQ(body, "J2:640x480:7");
    // A still screen: the same frame again once its second is up, no publication needed.
    ASSERT_TRUE(s.part(body));
    EXPECT_EQ(body, "J2:640x480:7");
}

TEST(RemoteStream, FramesComeNoFasterThanThirtyASecond) {
    ServerRig rig;
    rig.change([](RemoteServer::Settings& s) { s.encoder = namingEncoder; });
    // Timed from before the request: the first frame cannot leave earlier,
    // so a late first read never shortens the span.
    auto const first = Steady::now();
    StreamClient s(rig.port, "/stream");
    ASSERT_EQ(s.head(), kStreamHead);
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        // The counter wraps from 255 to 0, which does no harm because the check at the end leaves
        // the frame number out.
        for (std::uint8_t i = 0; !done.load(); ++i) {
            publish(*rig.server, i);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::string body;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(s.part(body));
    auto const took = Steady::now() - first;
    done.store(true);
    feeder.join();
    // Six parts have five gaps between them. At 33 ms a gap that is 165 ms, less one for rounding,
    // so 164 ms is the least that passes.
    EXPECT_GE(took, std::chrono::milliseconds(5 * 33 - 1));
    EXPECT_EQ(body.substr(0, 8), "J3:12x6:");
}

TEST(RemoteStream, AFourthIsRefusedUntilOneLeavesAndTheSwitchEndsThemAll) {
    ServerRig rig;
    rig.change([](RemoteServer::Settings& s) { s.encoder = namingEncoder; });
    publish(*rig.server, 1);
    std::vector<std::unique_ptr<StreamClient>> streams;
    for (int i = 0; i < 3; ++i) {
        streams.push_back(std::make_unique<StreamClient>(rig.port, "/stream?scale=1"));
        ASSERT_EQ(streams.back()->head(), kStreamHead);
    }
    // The count is polled, because the fourth request is sure to be refused only once all three
    // streams are counted.
    ASSERT_TRUE(waitUntil([&] { return rig.server->streams() == 3; }));
    std::string const refused = rig.get("/stream");
    EXPECT_EQ(statusOf(refused), 503);
    EXPECT_EQ(bodyOf(refused), "too many streams\n");
    streams.front()->client.close();
    // The server notices a closed client in its own time. Asking again before the count drops
    // could still meet the limit and get the 503.
    ASSERT_TRUE(waitUntil([&] { return rig.server->streams() == 2; }));
    streams.front() = std::make_unique<StreamClient>(rig.port, "/stream?scale=1");
    ASSERT_EQ(streams.front()->head(), kStreamHead);
    std::string body;
    ASSERT_TRUE(streams.front()->part(body));
    // The single frame published before any stream opened still serves this late one.
    EXPECT_EQ(body, "J1:4x2:1");

    rig.server->applySwitches(true, false, "127.0.0.1", "", "", "");
    for (auto& s : streams) {
        std::string rest;
        // Parts already on their way are read off first; the loop ends when no whole part is left.
        while (s->part(rest)) {
        }
        // Ended without a closing boundary.
        EXPECT_EQ(s->buffer.find("--orvlframe--"), std::string::npos);
    }
    EXPECT_TRUE(waitUntil([&] { return rig.server->streams() == 0; }));
}

TEST(RemoteStream, WithoutAnEncoderTheStreamIs500) {
    ServerRig rig;
    std::string const reply = rig.get("/stream");
    EXPECT_EQ(statusOf(reply), 500);
    EXPECT_EQ(bodyOf(reply), "no encoder\n");
}

}  // namespace
}  // namespace orvl::test
