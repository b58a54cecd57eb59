// The remote server's jobs as the main loop answers them, the frames it hands
// to the stream, and the USB trace writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "EntryLoopRig.h"
#include "TempRoots.h"
#include "app/RemoteJobs.h"
#include "platform/UsbChannels.h"
#include "remote/RemoteServer.h"

namespace orvl::test {
namespace {

// Runs the remote server's jobs through the main loop on the test's own thread, without starting
// the server on a port. The job tests go through answer(), which queues a job, lets answerJobs()
// run once and reads the reply from the job's future; they then check what the job left in the
// app, the loop or the guard pipe. The stream test calls streamFrame() directly and reads back
// server->frame(). The statistics and USB trace tests need neither the queue nor the loop, and the
// trace test works on a temporary folder tree.
class RemoteJobsLoop : public EntryLoop {
protected:
    void SetUp() override {
        EntryLoop::SetUp();
        // The loop gets a plain pointer; the fixture's shared_ptr keeps the server alive until
        // after TearDown.
        mainLoop->remote = server.get();
    }
    void TearDown() override {
        server->stop();
        EntryLoop::TearDown();
    }
    // Queues a job as a connection would and lets one pass of the job step answer it.
    std::string answer(RemoteServer::Job::Kind kind, std::string const& arg) {
        auto job = std::make_shared<RemoteServer::Job>();
        job->kind = kind;
        job->arg = arg;
        std::future<std::string> f = job->answer.get_future();
        server->queue(job);
        mainLoop->answerJobs(lightsSnapshot(*app));
        EXPECT_EQ(server->queuedJobs(), 0u);
        // answerJobs() has already run on this thread, so the reply must be there now. The zero
        // wait turns a job left unanswered into a failed comparison, where a bare get() would
        // block forever.
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? f.get() : "(no answer)";
    }
    std::shared_ptr<RemoteServer> server = RemoteServer::create();
};

using Kind = RemoteServer::Job::Kind;

TEST_F(RemoteJobsLoop, KeyTokensRunWithShiftForTheirPrefixAndTheUnknownAreSaid) {
    struct Case {
        char const* token;
        char const* answer;
    };
    // An accepted token answers with empty text. "s_" alone has nothing left after its prefix, so
    // it counts as unknown just as "s_bogus" does.
    for (Case const& c : {Case{"play", ""}, Case{"s_stop", ""}, Case{"bogus", "unknown token"}, Case{"s_", "unknown token"},
                          Case{"s_bogus", "unknown token"}})
        EXPECT_EQ(answer(Kind::Key, c.token), c.answer) << c.token;
    // Shift for "s_stop" must last for that key only and not stay held for later input.
    EXPECT_FALSE(app->ui.shiftHeld);
    EXPECT_TRUE(mainLoop->redraw);
}

TEST_F(RemoteJobsLoop, TheLightReportListsSixteenPadsAndTheSlider) {
    std::string const report = answer(Kind::Leds, "");
    std::size_t lines = 0;
    for (char c : report)
        lines += c == '\n';
    EXPECT_EQ(report.rfind("pad 1: ", 0), 0u) << report;
    EXPECT_NE(report.find("\npad 16: "), std::string::npos) << report;
    char slider[32];
    // The mask drops the alpha byte, so %06X prints exactly six digits.
    std::snprintf(slider, sizeof slider, "slider: %06X\n", static_cast<unsigned>(app->padKeys.sliderColour() & 0xFFFFFF));
    EXPECT_TRUE(report.ends_with(slider)) << report;
    bool const driven = lightsSnapshot(*app).padsDriven;
    EXPECT_EQ(report.find("(pads: not driven by the screen; a hit pad flashes white)\n") != std::string::npos, !driven);
    // Sixteen pads and the slider make 17 lines; the note about undriven pads makes 18.
    EXPECT_EQ(lines, driven ? 17u : 18u);
}

TEST_F(RemoteJobsLoop, TouchesAnswerBadTouchOnlyForAShortText) {
    EXPECT_EQ(answer(Kind::Touch, "down"), "bad touch");
    // A refused touch must leave the stored state alone, so the mode is still 0.
    EXPECT_EQ(app->prefs.remoteTouch.mode, 0);
    EXPECT_EQ(answer(Kind::Touch, "down 150 120"), "");
    EXPECT_EQ(app->prefs.remoteTouch.mode, 3);
    EXPECT_EQ(answer(Kind::Touch, "up 150 120"), "");
    EXPECT_EQ(app->prefs.remoteTouch.mode, 0);
}

TEST_F(RemoteJobsLoop, TheScreenJobAnswersAPngOfTheFrame) {
    std::string const png = answer(Kind::Screen, "");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    juce::Image const back = juce::ImageFileFormat::loadFrom(png.data(), png.size());
    ASSERT_TRUE(back.isValid());
    // PNG is lossless, so a decoded pixel must equal the one in the frame exactly.
    EXPECT_EQ(back.getPixelAt(5, 120).getARGB(), image.getPixelAt(5, 120).getARGB());
}

TEST_F(RemoteJobsLoop, AReloadEndsTheLoopAndTellsTheGuard) {
    int pipeFds[2];
    // Non-blocking, so a missing guard byte makes the read below fail at once instead of hanging
    // the test.
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
    int const before = usbch::guardFd();
    usbch::guardFd() = pipeFds[1];
    EXPECT_EQ(answer(Kind::Reload, ""), "");
    usbch::guardFd() = before;
    char got[4] = {};
    // The buffer has room for four bytes, so a result of 1 also shows that nothing followed the
    // 'R'.
    EXPECT_EQ(::read(pipeFds[0], got, sizeof got), 1);
    EXPECT_EQ(got[0], 'R');
    EXPECT_EQ(keepRunning().load(), 0);
    EXPECT_TRUE(mainLoop->reloadAsked);
    // The reload left the run flag at 0; it goes back to 1 so the loop counts as running again.
    keepRunning().store(1);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST_F(RemoteJobsLoop, FramesGoToTheStreamOnlyWhileOneWaitsAndOnlyWhenNew) {
    mainLoop->renderFrame();
    mainLoop->streamFrame();
    EXPECT_EQ(server->frame().seq, 0u) << "no stream client, no copy";
    // Holding the slot stands in for a connected stream client, so the next streamFrame() copies
    // the image.
    RemoteServer::StreamSlot const client(*server);
    mainLoop->streamFrame();
    RemoteServer::Frame frame = server->frame();
    ASSERT_EQ(frame.seq, 1u);
    ASSERT_EQ(frame.rgb.size(), 320u * 240u * 3u);
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 240);
    // Changed behind the renderer's back: with no new render and no new client, sequence 1 must
    // stay even though the pixels differ.
    image.setPixelAt(7, 3, juce::Colour(0x12, 0x34, 0x56));
    mainLoop->streamFrame();
    EXPECT_EQ(server->frame().seq, 1u) << "the same frame again";
    {
        // The slot is gone at once, but its request stays, so the next call sends the current
        // image as sequence 2 without another render.
        RemoteServer::StreamSlot const another(*server);  // a new stream asks for a frame
    }
    mainLoop->streamFrame();
    frame = server->frame();
    ASSERT_EQ(frame.seq, 2u);
    // Three bytes a pixel, row by row: (3 * 320 + 7) * 3 = 2901 is the red byte of pixel (7, 3).
    std::size_t const at = (3u * 320u + 7u) * 3u;
    EXPECT_EQ(frame.rgb[at], 0x12);
    EXPECT_EQ(frame.rgb[at + 1], 0x34);
    EXPECT_EQ(frame.rgb[at + 2], 0x56);
    EXPECT_FALSE(server->frameWanted());
}

// A connection thread may still hold the statistics provider when main leaves,
// by its end or an early return: once the feed is gone it no longer reads the App.
TEST_F(RemoteJobsLoop, AStatsProviderThatOutlivesItsFeedNoLongerReadsTheApp) {
    std::function<std::string()> provider;
    {
        StatsFeed feed(*app);
        provider = feed.provider();
        EXPECT_NE(provider(), "{}\n") << "the App's figures while the feed stands";
    }
    // The app still exists here, so the empty object comes from the feed's end and not from a
    // missing app.
    EXPECT_EQ(provider(), "{}\n");
}

TEST(RemoteTrace, TheOnTextReportsSuccessOnlyWhenEveryWriteWorked) {
    TempDir dir;
    // The slash is needed because file names are appended to this text directly.
    std::string const tracing = dir.path().string() + "/";
    char const* const files[] = {"events/dwc3/dwc3_gadget_giveback/filter", "events/dwc3/dwc3_gadget_giveback/enable",
                                 "events/gadget/usb_gadget_giveback_request/filter",
                                 "events/gadget/usb_gadget_giveback_request/enable", "events/dwc3/dwc3_gadget_ep_cmd/filter",
                                 "events/dwc3/dwc3_gadget_ep_cmd/enable", "buffer_size_kb", "trace", "tracing_on"};
    for (char const* f : files) {
        std::filesystem::create_directories(std::filesystem::path(tracing + f).parent_path());
        std::ofstream(tracing + f) << "";
    }
    EXPECT_EQ(usbTrace(tracing, "on"), "usb trace on (failed transfers only)");
    auto read = [&](char const* f) {
        std::ifstream in(tracing + f);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read("events/dwc3/dwc3_gadget_ep_cmd/filter"), "name == \"ep2in\" && cmd != 460807\n");
    EXPECT_EQ(read("tracing_on"), "1\n");
    // With the file gone, "on" must name it and give the system's error, which also shows that the
    // write does not create it.
    std::filesystem::remove(tracing + "buffer_size_kb");
    EXPECT_EQ(usbTrace(tracing, "on"), "buffer_size_kb: No such file or directory\n");
    EXPECT_EQ(usbTrace(tracing, "other"), "usb trace off");
    std::string const off = usbTrace(tracing, "off");
    // The dwc3_event folder was not made above, so "off" has a failed write to report.
    EXPECT_NE(off.find("events/dwc3/dwc3_event/enable: "), std::string::npos) << off;
}

}  // namespace
}  // namespace orvl::test
