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
#include "engine/Audio.h"
#include "app/EntryLoop.h"
#include "platform/PanelInput.h"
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
    RemoteServer::StreamSlot const slot(*server);
    loop.remote = server.get();
    // The stream's side: waits for each frame and takes its copy, as streamLoop does.
    std::atomic<bool> done{false};
    std::thread client([&] {
        RemoteServer::Frame copy;
        while (!done.load())
            server->waitFrame(copy.seq, copy, std::chrono::milliseconds(50));
    });
    for (auto _ : state) {
        ++loop.frameCount;  // a new frame was rendered
        loop.streamFrame();
    }
    done.store(true);
    client.join();
    benchmark::DoNotOptimize(loop.streamedFrame);
}

}  // namespace

BENCHMARK(BM_StreamStepWithAClient)->Unit(benchmark::kMicrosecond);
