// The remote server of a headless run of the program itself: keys, the
// screen picture, touches, the USB trace and the reload with its exit status.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "ChildRun.h"
#include "DemoProject.h"
#include "LocalAsk.h"
#include "TempRoots.h"
#include "WaitUntil.h"

namespace orvl::test {
namespace {

// One request to the program's server at the port; the whole reply ("" when nothing listens).
std::string askAt(int port, std::string const& method, std::string const& target, std::string const& body = {}) {
    // Content-Length is sent even for an empty body, where it reads 0, so a GET and a POST take
    // the same path through here.
    return askLocal(port, method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Cuts at the first blank line, and the 4 skips its "\r\n\r\n". A reply without one gives "", so a
// server that did not answer fails the caller's comparison.
std::string bodyOf(std::string const& reply) {
    std::size_t const at = reply.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : reply.substr(at + 4);
}

// Compares decoded pixels, not file bytes, so two encodings of one picture still match. Data that
// does not decode counts as different, which lets a polling caller simply try again. The bounds
// are compared first, so the loops read the same area of both images.
bool samePixels(std::string const& a, std::string const& b) {
    juce::Image const x = juce::ImageFileFormat::loadFrom(a.data(), a.size());
    juce::Image const y = juce::ImageFileFormat::loadFrom(b.data(), b.size());
    if (!x.isValid() || !y.isValid() || x.getBounds() != y.getBounds())
        return false;
    for (int j = 0; j < x.getHeight(); ++j)
        for (int i = 0; i < x.getWidth(); ++i)
            if (x.getPixelAt(i, j).getARGB() != y.getPixelAt(i, j).getARGB())
                return false;
    return true;
}

TEST(RemoteRun, KeysTheScreenTheTraceAndAReloadThroughTheServer) {
    TempDir dir;
    std::string const folder = dir.path().string();
    std::string error;
    ASSERT_TRUE(writeDemoProject(folder, error)) << error;
    // A tracing folder whose files all take writes.
    std::string const tracing = folder + "/root/sys/kernel/debug/tracing/";
    for (char const* f : {"events/dwc3/dwc3_gadget_giveback/filter", "events/dwc3/dwc3_gadget_giveback/enable",
                          "events/gadget/usb_gadget_giveback_request/filter",
                          "events/gadget/usb_gadget_giveback_request/enable", "events/dwc3/dwc3_gadget_ep_cmd/filter",
                          "events/dwc3/dwc3_gadget_ep_cmd/enable", "buffer_size_kb", "trace", "tracing_on"}) {
        // The folders come first because an ofstream creates a missing file but not a missing
        // folder.
        std::filesystem::create_directories(std::filesystem::path(tracing + f).parent_path());
        std::ofstream(tracing + f) << "";
    }
    auto env = headlessEnv(folder);
    // Must be set before ChildRun is built, as the environment is handed over there.
    env["ORVL_REMOTE"] = "1";
    ChildRun run(folder, env, {folder + "/" + kDemoFile});
    int const port = run.remotePort();
    ASSERT_NE(port, 0) << run.log();
    ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << run.log();
    auto ask = [port](std::string const& method, std::string const& target, std::string const& body = {}) {
        return askAt(port, method, target, body);
    };
    EXPECT_EQ(bodyOf(ask("GET", "/status")), "{\"control\":true,\"stream\":true}\n");

    // The picture is the frame the display shows.
    std::string shot, screen;
    // Both pictures are fetched again on each try: a frame drawn between the two reads makes them
    // differ once, and the next try compares a fresh pair.
    EXPECT_TRUE(waitUntil([&] {
        screen = bodyOf(ask("GET", "/screen?now"));
        shot = readAll(folder + "/screen.png");
        return samePixels(screen, shot);
    })) << "the picture never matched screen.png";

    // PLAY through a key script: the light and the sound.
    int const lights = ::open((folder + "/panel-lights").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(lights, 0);
    std::string seen;
    auto readLights = [&] {
        char bytes[4096];
        // The descriptor is non-blocking, so the loop ends when nothing is waiting instead of
        // hanging the test. Bytes are added to what earlier calls read, so a message split over
        // two reads is still found.
        for (ssize_t n; (n = ::read(lights, bytes, sizeof bytes)) > 0;)
            seen.append(bytes, static_cast<std::size_t>(n));
    };
    EXPECT_EQ(bodyOf(ask("POST", "/keys", "play")), "ok\n");
    std::string const playLit("\xB0\x52\x03", 3);
    EXPECT_TRUE(waitUntil([&] {
        readLights();
        return seen.find(playLit) != std::string::npos;
    }));
    ::close(lights);
    // The key's reply does not mean that sound has been written yet, so the file is polled.
    EXPECT_TRUE(waitUntil([&] { return playedSinceFirstSound(folder + "/audio.wav") > 4410; }));
    // The reply names the unknown token alone; the valid stop before it gets no line of its own.
    EXPECT_EQ(bodyOf(ask("POST", "/keys", "stop, s_bogus")), "s_bogus: unknown token\n");

    // A press of the third soft key and its release; a text without its point.
    EXPECT_EQ(bodyOf(ask("POST", "/touch", "down 300 20")), "ok\n");
    EXPECT_EQ(bodyOf(ask("POST", "/touch", "up 300 20")), "ok\n");
    EXPECT_EQ(bodyOf(ask("POST", "/touch", "down")), "bad touch\n");

    EXPECT_EQ(bodyOf(ask("POST", "/usbtrace", "on")), "usb trace on (failed transfers only)\n");
    // Read once, without waiting: the server has to have written the file before it answers the
    // request.
    EXPECT_EQ(readAll(tracing + "tracing_on"), "1\n");

    // The reply must reach the client before the program goes down, so it is checked ahead of the
    // exit status.
    EXPECT_EQ(bodyOf(ask("POST", "/reload")), "reloading\n");
    EXPECT_EQ(run.wait(), 75) << run.log();
    // Looked at after the wait, when the shutdown lines can be in the log. The key from the start
    // of the run has to come before the reload, and the display has to close before the final
    // line, which repeats the exit status 75.
    EXPECT_TRUE(inOrder(run.log(), {"[orvelin] remote: key play\n", "[orvelin] remote: reload requested\n",
                                    "[orvelin] shutdown: display closed\n", "[orvelin] shutdown: done (status 75)\n"}));
}

}  // namespace
}  // namespace orvl::test
