// Q-Link values read on the audio thread while the UI edits and hands the
// project over: the audio side reads the engine's copy and the sent
// parameters, never the UI's own.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "TempRoots.h"
#include "WaitUntil.h"
#include "app/App.h"
#include "plugins/NewProject.h"

namespace orvl::test {
namespace {

TEST(AppQLinkThreads, AudioSideReadsTheHandedOverValues) {
    TempRoots roots;
    Project project = newProject();
    project.addSequence("Seq").tracks.emplace_back();
    project.mainLevel = 0.0f;
    App app(project);
    project.qlinks[10].t = code(QLinkTarget::MainVolume);  // after the start's default assignments
    project.qlinks[11].t = code(QLinkTarget::MidiCc);
    app.startAsyncEngine();

    std::atomic<bool> stop{false};
    std::atomic<bool> sawLevel{false}, sawPosition{false};
    std::thread audio([&] {
        tAudioThread = true;
        while (!stop.load()) {
            app.engine().advance(256, 48000);
            app.locks().lockEngineTimed();
            double const level = app.engine().qlinkValue(10);
            double const cc = app.engine().qlinkValue(11);
            app.locks().engineMutex.unlock();
            if (std::abs(level - 1.0) < 1e-4) sawLevel = true;
            if (std::abs(cc - 1.0) < 1e-6) sawPosition = true;
            app.engine().writeStatus();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    waitUntil([&] { return sawLevel && sawPosition; },
              [&] {
                  {
                      App::Lock edit(app.locks());
                      project.mainLevel = 1.99526f;
                      app.ui.qlinkValues[11] = 127;
                  }
                  app.flushToEngine();
              });
    stop = true;
    audio.join();
    EXPECT_TRUE(sawLevel) << "the edited level reached the engine's copy";
    EXPECT_TRUE(sawPosition) << "the knob position reached the engine's parameters";
}

}  // namespace
}  // namespace orvl::test
