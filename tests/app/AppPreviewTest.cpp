// SAVE PREVIEW's DO IT on the App: the sequence or song the rows pick, the
// HOLD refusal, the rate the App runs at, the file beside the project read
// back once the frames have ticked the screen, and a write that fails.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "AppFixture.h"
#include "PreviewGate.h"
#include "WaitUntil.h"
#include "files/Wav.h"
#include "screens/sample/PreviewRenderScreen.h"
#include "screens/sample/SampleRecorder.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class AppPreview : public AppTest {
protected:
    // The project file is set before the project window opens. The preview's path follows from it:
    // Beat.xpj gives [Previews]/Beat.xpj.wav in the same folder, which previewPath spells out for
    // the checks.
    void SetUp() override {
        AppTest::SetUp();
        app->document.projectFile = (dir / "Beat.xpj").string();
        app->files.openProjectWindow();
    }
    void TearDown() override { app.reset(); }  // the screens before the project they copied

    // Opens SAVE PREVIEW, sets its rows and presses DO IT.
    void doIt(int from, int row) {
        app->files.openSavePreview();
        ASSERT_TRUE(app->stack.overlay);
        // The rows are set in the overlay's own model, because DO IT works from that model. With
        // from 0 the row goes to the "seq" field, with from 1 to "song"; a row counts from 0 in
        // the list offered.
        for (OverlayField& f : app->stack.overlay->model.fields) {
            if (f.key == "from")
                f.index = from;
            if (f.key == (from == 0 ? "seq" : "song"))
                f.index = row;
        }
        app->overlaySoftKey(2);
    }
    // Null for an empty stack as well as for another screen on top, since dynamic_cast of a null
    // pointer gives null. finish uses that as its sign that the render screen has left.
    PreviewRenderScreenA* preview() const { return dynamic_cast<PreviewRenderScreenA*>(app->stack.top()); }
    void frame() {
        // The picture is thrown away; the call is made for the tick that comes with drawing, which
        // moves the render screen on to its end.
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
    }
    // Frames until the preview screen has gone.
    bool finish() {
        return waitUntil([&] { return preview() == nullptr; }, [&] { frame(); });
    }
    // Joins the box's title and its first field, so one comparison checks both. Without an
    // overlay, or with one that has no fields, it is empty.
    std::string message() const {
        return app->stack.overlay && !app->stack.overlay->model.fields.empty()
                   ? app->stack.overlay->model.title + " / " + app->stack.overlay->model.fields[0].text
                   : "";
    }
    std::string previewPath() const { return (dir / "[Previews]" / "Beat.xpj.wav").string(); }
    // An empty stack gives -1, so a test can compare the id without reading through a null screen.
    ScreenId topId() const { return app->stack.top() ? app->stack.top()->id() : ScreenId(-1); }

    TempDir dir;
};

TEST_F(AppPreview, ASequenceBecomesThePreviewBesideTheProjectAndTheWindowCloses) {
    Sequence& two = project->addSequence("Two");
    two.bars = 2;
    two.loopEnd = 2;
    std::uint32_t const twoId = two.id;
    doIt(0, 1);
    PreviewRenderScreenA* screen = preview();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->job().name, "Two");
    EXPECT_EQ(screen->job().path, previewPath());
    // 2 bars of 4 beats at 0.5 s a beat are 4 s, so 4 x 44100 = 176400 frames.
    EXPECT_EQ(screen->expectedFrames(), 4u * 44100) << "2 bars at the project's 120";
    ASSERT_TRUE(finish());
    EXPECT_NE(topId(), ScreenId::projectWindow) << "the window closes with the saved preview";
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Preview saved");
    EXPECT_EQ(app->notice()->text, "Two · 0:04");
    EXPECT_FALSE(app->stack.overlay);

    EXPECT_EQ(storage::findProjectPreview(app->document.projectFile), previewPath()) << "where the browser looks";
    SampleAudio audio;
    ASSERT_TRUE(readWav(previewPath(), audio));
    EXPECT_EQ(audio.channels, 2);
    EXPECT_EQ(audio.frames(), 4u * 44100);
    // readWav hands back samples without their width on disk, so the raw header is read too. In a
    // plain PCM WAV the bits per sample are the two bytes at offset 34, the last of these 36.
    std::ifstream in(previewPath(), std::ios::binary);
    char header[36] = {};
    in.read(header, sizeof header);
    std::uint16_t bits = 0;
    std::memcpy(&bits, header + 34, 2);
    EXPECT_EQ(bits, 16);
    // Still the two sequences from before: the render has added nothing to the open project.
    EXPECT_EQ(project->sequences.size(), 2u);
    EXPECT_EQ(project->songs[0].steps.size(), 0u) << "the sequence's song was made in the copy";
    EXPECT_NE(project->findSequence(twoId), nullptr);
}

TEST_F(AppPreview, ASongStartsAtTheRateTheAppRunsAtUnlessItHoldsAStep) {
    std::uint32_t const a = seqId();  // 4 bars of 4/4 at 120: 8 s
    Sequence& b = project->addSequence("B");
    b.bars = 2;
    b.bpm = 60.0;  // 8 s
    std::uint32_t const bId = b.id;
    Sequence& c = project->addSequence("C");
    std::uint32_t const cId = c.id;
    struct Case {
        char const* what;
        std::vector<SongStep> steps;
        bool refused;
        std::uint64_t frames;  // at 48 kHz
    };
    // The first song is A twice (16 s) and B once (8 s), 24 s in all; C comes after the end step
    // and adds nothing. A HOLD step refuses the song when it stands before the end, as in the
    // second case, and is ignored behind it, as in the third.
    Case const cases[] = {
        {"A x 2, B x 1, a 0 step, C", {{a, 2}, {bId, 1}, {bId, SongStep::kEnd}, {cId, 1}}, false, 24 * 48000},
        {"a HOLD step after a playable one", {{a, 1}, {bId, SongStep::kHold}, {cId, 1}}, true, 0},
        {"a HOLD step after the end", {{a, 1}, {bId, SongStep::kEnd}, {cId, SongStep::kHold}}, false, 8 * 48000},
    };
    app->engine().engineRate.store(48000);
    project->songs[2].steps = {{a, 1}};  // offered first: the second entry is song 7
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        // The previous case leaves its message box open, and message() must not read that old one.
        app->stack.closeOverlay();
        FreeMemory none(0);  // the memory check refuses: nothing renders
        project->songs[6].name = "Live";
        project->songs[6].steps = k.steps;
        doIt(1, 1);
        if (k.refused) {
            EXPECT_EQ(preview(), nullptr);
            EXPECT_EQ(message(), "SAVE PREVIEW / The song has a HOLD step.");
            EXPECT_EQ(topId(), ScreenId::projectWindow);
            // A refused song has no render screen, so there is nothing to wait for.
            continue;
        }
        PreviewRenderScreenA* screen = preview();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->job().name, "Live");
        EXPECT_EQ(screen->job().rate, 48000);
        // Read before the frames run: the length is known from the steps alone, even though this
        // render is then refused for memory.
        EXPECT_EQ(screen->expectedFrames(), k.frames);
        ASSERT_TRUE(finish());
        EXPECT_EQ(message(), "LOW MEMORY / " + std::string(mem::kRecordMsg));
        EXPECT_EQ(topId(), ScreenId::projectWindow) << "the window stays after a failure";
        EXPECT_FALSE(fs::exists(previewPath()));
    }
}

TEST_F(AppPreview, AWriteThatFailsSaysSo) {
    // The stream is a temporary, so the file is written and closed before DO IT. A regular file
    // under that name keeps the folder from being made, and the write fails.
    std::ofstream(dir / "[Previews]") << "a file where the folder goes";
    doIt(0, 0);
    ASSERT_NE(preview(), nullptr);
    ASSERT_TRUE(finish());
    EXPECT_EQ(message(), "SAVE PREVIEW / Save preview failed.");
    EXPECT_FALSE(app->notice());
    EXPECT_EQ(topId(), ScreenId::projectWindow);
    EXPECT_TRUE(fs::is_regular_file(dir / "[Previews]")) << "the file in the way is left alone";
}

}  // namespace
}  // namespace orvl::test
