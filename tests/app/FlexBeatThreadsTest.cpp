// Flex Beat while the audio thread renders: the bank reaches the engine under
// its mutex, and the pads' pattern and the settings reach the processor
// through its atomics.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "AppFixture.h"
#include "ScopedEnv.h"
#include "WaitUntil.h"

namespace orvl::test {
namespace {

class FlexBeatThreads : public AppTest {
protected:
    void SetUp() override {
        env.set("ORVL_XPJ_SKELETON", ORVL_SKELETON_FILE);
        AppTest::SetUp();
    }
    ScopedEnv env;
};

TEST_F(FlexBeatThreads, TheRenderingEngineTakesTheBankAndThePattern) {
    app->startAsyncEngine();
    app->publish();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        tAudioThread = true;
        std::array<float, 256> left{}, right{};
        while (!stop.load()) {
            app->engine().advance(256, 48000);
            app->engine().renderPeriod(left.data(), right.data(), 256, nullptr);
            app->engine().writeStatus();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    app->setShift(true);
    app->onPadFx();
    app->setShift(false);
    app->flexBeat().setSettings(false, true, 0.5f);  // TC off: a chosen pattern plays at once
    bool const played = waitUntil([&] { return app->sampler().flex.shown.load() == 5; },
                                  [&] {
                                      app->padKeys.padDown(5, 100, false, 0);
                                      app->padKeys.padUp(5, false);
                                  });
    stop = true;
    audio.join();
    ASSERT_NE(app->flexBeat().bank(), nullptr);
    EXPECT_EQ(app->sampler().flex.patterns, app->flexBeat().bank()->data());
    EXPECT_TRUE(played) << "the requested pattern reached the processor";
    EXPECT_FLOAT_EQ(app->sampler().flex.mix.load(), 0.5f);
}

}  // namespace
}  // namespace orvl::test
