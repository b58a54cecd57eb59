// The preview render's thread against the App's main loop (also under
// ThreadSanitizer): a render to its end while the frames draw and tick the
// screen, CANCEL while it runs, the stack cleared under it, and the Flex Beat
// bank loaded while it runs.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "AppFixture.h"
#include "PreviewGate.h"
#include "ScopedEnv.h"
#include "WaitUntil.h"
#include "files/Wav.h"
#include "screens/sample/PreviewRenderScreen.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class AppPreviewThreads : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        seq().bars = 1;  // 2 s at 120
        seq().loopEnd = 1;
        app->document.projectFile = (dir / "Beat.xpj").string();
        app->files.openProjectWindow();
    }
    void TearDown() override { app.reset(); }

    PreviewRenderScreenA* start() {
        app->files.openSavePreview();
        if (!app->stack.overlay)
            return nullptr;
        app->overlaySoftKey(2);  // the current sequence
        return dynamic_cast<PreviewRenderScreenA*>(app->stack.top());
    }
    void frame() {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
    }
    // Starts it and waits until the gate holds its render.
    PreviewRenderScreenA* startHeld(PreviewGate& gate) {
        PreviewRenderScreenA* screen = start();
        if (!screen)
            return nullptr;
        gate.watch(screen->job().cancel);
        return waitUntil([&] { return gate.entered(); }, [&] { frame(); }) ? screen : nullptr;
    }
    bool finish() {
        return waitUntil([&] { return app->stack.top() == nullptr || app->stack.top()->id() != ScreenId::render; },
                         [&] { frame(); });
    }
    std::string previewPath() const { return (dir / "[Previews]" / "Beat.xpj.wav").string(); }

    TempDir dir;
};

TEST_F(AppPreviewThreads, ARenderEndsInTheFileWhileTheFramesDrawIt) {
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(finish());
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->text, "Seq · 0:02");
    SampleAudio audio;
    ASSERT_TRUE(readWav(previewPath(), audio));
    EXPECT_EQ(audio.frames(), 2u * 44100);
}

TEST_F(AppPreviewThreads, CancelWhileItRunsWritesAndSaysNothing) {
    PreviewGate gate;
    ASSERT_NE(startHeld(gate), nullptr);
    app->onSoftKey(0);
    app->onSoftKeyUp(0);
    ASSERT_TRUE(finish());
    EXPECT_TRUE(gate.sawCancel());
    EXPECT_FALSE(app->notice());
    EXPECT_FALSE(app->stack.overlay);
    EXPECT_EQ(app->stack.top()->id(), ScreenId::projectWindow);
    EXPECT_FALSE(fs::exists(dir / "[Previews]"));
}

TEST_F(AppPreviewThreads, ClearingTheStackCancelsTheRenderAndJoinsIt) {
    PreviewGate gate;
    ASSERT_NE(startHeld(gate), nullptr);
    app->backToPreviousMode();  // every stacked screen goes, the render's with its thread
    EXPECT_TRUE(gate.sawCancel());
    EXPECT_EQ(dynamic_cast<PreviewRenderScreenA*>(app->stack.top()), nullptr);
    frame();
    EXPECT_FALSE(app->notice());
    EXPECT_FALSE(fs::exists(dir / "[Previews]"));
}

TEST_F(AppPreviewThreads, ARenderPlaysTheFlexBeatBankThereWasWhenItStarted) {
    ScopedEnv env;
    env.set("ORVL_XPJ_SKELETON", ORVL_SKELETON_FILE);
    // A tone on the first pad all through the bar, under pattern 5 over the whole mix.
    SampleAudio tone;
    tone.rate = 44100;
    tone.channels = 1;
    tone.data.resize(2 * 44100);
    for (std::size_t i = 0; i < tone.data.size(); ++i)
        tone.data[i] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    Program& kit = project->programs.front();
    kit.pads[0].layers.emplace_back().sample = registerSample(*project, app->pool(), std::move(tone), "Tone");
    NoteEvent n;
    n.n = 0;
    n.v = 127;
    n.d = 3840;
    seq().tracks.front().events.push_back(n);
    app->sampler().flex.shown.store(5);  // as the live processor shows a pattern it plays
    auto rendered = [&] {
        SampleAudio audio;
        EXPECT_TRUE(readWav(previewPath(), audio));
        return audio.data;
    };

    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(finish());
    std::vector<float> const without = rendered();

    app->files.openProjectWindow();  // the finished render left an empty stack
    PreviewGate gate;
    PreviewRenderScreenA* screen = startHeld(gate);
    ASSERT_NE(screen, nullptr);
    app->flexBeat().open();  // the live processor takes the bank while the render runs
    ASSERT_NE(app->flexBeat().bank(), nullptr);
    EXPECT_EQ(app->sampler().flex.patterns, app->flexBeat().bank()->data());
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return screen->job().done.load(std::memory_order_acquire); }));
    ASSERT_TRUE(screen->job().result);
    EXPECT_EQ(rendered(), without) << "the render played a bank loaded after it started";

    app->backToPreviousMode();
    app->files.openProjectWindow();
    ASSERT_NE(start(), nullptr);
    ASSERT_TRUE(finish());
    EXPECT_NE(rendered(), without) << "a render started with the bank plays its pattern";
}

}  // namespace
}  // namespace orvl::test
