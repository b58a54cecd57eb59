// The main loop's stream step with a stream client waiting: the frame image
// copied into packed RGB, swapped into the server and the waiter woken, as a
// pass does after each new frame while a stream runs. Budget: 0.5 ms.

#include <benchmark/benchmark.h>

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "TempRoots.h"
#include "app/App.h"
#include "app/Audio.h"
#include "app/EntryLoop.h"
#include "app/PanelInput.h"
#include "app/PanelRoutes.h"
#include "engine/PcmSystem.h"
#include "platform/display/MemoryDisplay.h"
#include "plugins/NewProject.h"
#include "remote/RemoteServer.h"

using namespace orvl;

namespace {

void BM_StreamStepWithAClient(benchmark::State& state) {
    test::TempRoots roots;
    Project project = newProject();
    App app(project);
    MemoryDisplay display(320, 240, steadyClock(), roots.base().string());
    juce::Image image(juce::Image::RGB, 320, 240, true);
    image.clear(image.getBounds(), juce::Colour(0x20, 0x40, 0x60));
    auto sound = makePacedSound("");
    Audio audio(*sound);
    McuReader reader;
    AppPanel panelApp(app, &audio, nullptr);
    PanelInput panel(panelApp);
    MainLoop loop(app, audio, display, image, reader, panel);
    std::shared_ptr<RemoteServer> server = RemoteServer::create();
    server->running_.store(true);
    server->streams_.store(1);
    loop.remote = server.get();
    // The stream's side: waits for each frame and takes its copy, as streamLoop does.
    std::atomic<bool> done{false};
    std::thread client([&] {
        std::uint64_t seen = 0;
        std::vector<std::uint8_t> copy;
        std::unique_lock<std::mutex> hold(server->frameMutex_);
        while (!done.load()) {
            server->frameCv_.wait_for(hold, std::chrono::milliseconds(50), [&] { return done.load() || server->frameSeq_ != seen; });
            if (server->frameSeq_ != seen) {
                copy = server->frame_;
                seen = server->frameSeq_;
            }
        }
    });
    for (auto _ : state) {
        ++loop.frameCount;  // a new frame was rendered
        loop.streamFrame();
    }
    done.store(true);
    server->frameCv_.notify_all();
    client.join();
    server->running_.store(false);
    benchmark::DoNotOptimize(loop.streamedFrame);
}

}  // namespace

BENCHMARK(BM_StreamStepWithAClient)->Unit(benchmark::kMicrosecond);
