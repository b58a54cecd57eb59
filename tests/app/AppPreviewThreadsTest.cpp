// The preview render's thread against the App's main loop (also under
// ThreadSanitizer): a render to its end while the frames draw and tick the
// screen, CANCEL while it runs, and the stack cleared under it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "AppFixture.h"
#include "PreviewGate.h"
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
        app->projectFile = (dir / "Beat.xpj").string();
        app->openProjectWindow();
    }
    void TearDown() override { app.reset(); }

    PreviewRenderScreenA* start() {
        app->openSavePreview();
        if (!app->overlay)
            return nullptr;
        app->overlaySoftKey(2);  // the current sequence
        return dynamic_cast<PreviewRenderScreenA*>(app->topScreen());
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
        return waitUntil([&] { return app->topScreen() == nullptr || app->topScreen()->id() != ScreenId::render; },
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
    EXPECT_FALSE(app->overlay);
    EXPECT_EQ(app->topScreen()->id(), ScreenId::projectWindow);
    EXPECT_FALSE(fs::exists(dir / "[Previews]"));
}

TEST_F(AppPreviewThreads, ClearingTheStackCancelsTheRenderAndJoinsIt) {
    PreviewGate gate;
    ASSERT_NE(startHeld(gate), nullptr);
    app->backToPreviousMode();  // every stacked screen goes, the render's with its thread
    EXPECT_TRUE(gate.sawCancel());
    EXPECT_EQ(dynamic_cast<PreviewRenderScreenA*>(app->topScreen()), nullptr);
    frame();
    EXPECT_FALSE(app->notice());
    EXPECT_FALSE(fs::exists(dir / "[Previews]"));
}

}  // namespace
}  // namespace orvl::test
