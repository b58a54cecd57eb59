// The preview screen on a fake host: the song's length from its steps,
// signatures and tempo, the outcomes once its thread is done (the file read
// back, the notice, the messages), CANCEL and a cleared stack, and the dialog
// over its screen against a PNG golden.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sample/orvl_test_screens_sample --gtest_filter='*PreviewRender*Golden*'

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "PreviewGate.h"
#include "TempRoots.h"
#include "WaitUntil.h"
#include "files/Wav.h"
#include "screens/browse/ProjectWindow.h"
#include "screens/sample/PreviewRenderScreen.h"
#include "screens/sample/SampleRecorder.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

TEST(PreviewLength, IsRoundedToWholeSeconds) {
    struct Case {
        double seconds;
        std::int32_t rate;
        char const* text;
    } const cases[] = {
        {95.4, 44100, "1:35"}, {0.0, 44100, "0:00"},  {59.5, 44100, "1:00"}, {59.4, 48000, "0:59"},
        {600.0, 44100, "10:00"}, {3725.0, 44100, "62:05"}, {95.0, 0, "1:35"},
    };
    for (Case const& c : cases) {
        std::int32_t const rate = c.rate > 0 ? c.rate : 1;
        auto const frames = static_cast<std::uint64_t>(c.seconds * rate);
        EXPECT_EQ(previewLengthText(frames, c.rate), c.text) << c.seconds << " s at " << c.rate;
    }
}

// A sequence of whole bars at a tempo (0: the project's).
Sequence& addSequence(Project& p, char const* name, std::uint16_t bars, double bpm) {
    Sequence& s = p.addSequence(name);
    s.bars = bars;
    s.loopEnd = bars;
    s.bpm = bpm;
    return s;
}

// The App's side as a preview sees it: only the rate differs from the defaults.
struct RateCalls final : PreviewRenderCalls {
    unsigned value = 44100;
    unsigned rate() override { return value; }
    TrackMuteType muteType() override { return TrackMuteType{0}; }
    flex::Processor const* flex() override { return nullptr; }
    std::shared_ptr<flex::Preset const> flexPatterns() override { return nullptr; }
};

struct PreviewRig {
    PreviewRig() {
        project().bpm = 120.0;
        host.projectFile = (dir / "Beat.xpj").string();
    }
    Project& project() { return host.projectValue; }
    std::string previewPath() const { return (dir / "[Previews]" / "Beat.xpj.wav").string(); }
    // Starts the preview over the screen on top (the base screen when nothing is stacked).
    PreviewRenderScreenA& start(int song, std::uint32_t sequence, std::string label = "Beat") {
        IScreen& below = host.stack.empty() ? static_cast<IScreen&>(plain) : *host.stack.back();
        host.pushScreen(std::make_unique<PreviewRenderScreenA>(host, host, below, song, sequence, previewPath(),
                                                               std::move(label), calls));
        return static_cast<PreviewRenderScreenA&>(*host.stack.back());
    }
    // Starts the preview of a 2-bar sequence and waits until the gate holds its render.
    PreviewRenderScreenA& startHeld(PreviewGate& gate) {
        PreviewRenderScreenA& screen = start(-1, addSequence(project(), "Beat", 2, 0.0).id);
        gate.watch(screen.job().cancel);
        EXPECT_TRUE(waitUntil([&] { return gate.entered(); }));
        return screen;
    }
    // Waits for the thread's end and ticks the screen once.
    bool finish(PreviewRenderScreenA& screen) {
        bool const done = waitUntil([&] { return screen.job().done.load(); });
        screen.tick();
        return done;
    }

    struct Plain final : IScreen {
        ScreenId id() const override { return ScreenId(92); }
        void encoder(int) override {}
        void shiftEncoder(int) override {}
    } plain;
    TempDir dir;
    FakeScreenHost host;
    PreviewRenderCalls* calls = nullptr;  // none: the defaults
};

TEST(PreviewRenderScreen, TheLengthCountsTheStepsUpToTheEndAtTheTempoTheSongPlays) {
    struct Case {
        char const* what;
        int song;  // -1: the sequence S alone
        bool oneTempo;
        bool master;
        unsigned rate;
        double bpmA, bpmB;  // the sequences' own tempi (0: the project's)
        std::uint64_t frames;
        double tempo;
    };
    // Song 5: A x 2, B x 1, an end step, C x 3. Song 1: S once.
    // A: 1 bar of 4/4 at the project's 120 (2 s). B: 2 bars of 4/4 (8 s at 60).
    // S: 4 bars of 4/4, then 2 of 7/8: 22,080 ticks, 23 quarters.
    Case const cases[] = {
        {"A twice and B once, nothing after the end step", 5, false, false, 44100, 0.0, 60.0, 12 * 44100, 0.0},
        {"the same at the first step's one tempo", 5, true, false, 44100, 0.0, 60.0, 8 * 44100, 120.0},
        {"the master tempo for every step", 5, false, true, 44100, 0.0, 60.0, 8 * 44100, 0.0},
        {"one tempo under the master tempo", 5, true, true, 44100, 90.0, 60.0, 8 * 44100, 120.0},
        {"a step tempo below 1 BPM counts as 1", 5, false, false, 44100, 0.0, 0.25, (4 + 480) * 44100ull, 0.0},
        {"a one tempo below 1 BPM counts as 1", 5, true, false, 44100, 0.5, 60.0, (2 * 240 + 480) * 44100ull, 0.5},
        {"a signature change at a fixed 120", 1, true, false, 44100, 0.0, 60.0, 507150, 120.0},
        {"the sequence alone at 48 kHz", -1, false, false, 48000, 0.0, 60.0, 552000, 0.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        FreeMemory none(0);  // the memory check refuses: nothing renders
        PreviewRig rig;
        Project& p = rig.project();
        p.bpmIsMaster = c.master;
        std::uint32_t const a = addSequence(p, "A", 1, c.bpmA).id;
        std::uint32_t const b = addSequence(p, "B", 2, c.bpmB).id;
        std::uint32_t const other = addSequence(p, "C", 8, 0.0).id;
        Sequence& s = addSequence(p, "S", 6, 0.0);
        s.tsig = {{4, 7, 8}};
        std::uint32_t const sig = s.id;
        p.songs[5].name = "Live";
        p.songs[5].steps = {{a, 2}, {b, 1}, {b, SongStep::kEnd}, {other, 3}};
        p.songs[5].ignoreTempo = c.oneTempo;
        p.songs[1].steps = {{sig, 1}};
        p.songs[1].ignoreTempo = c.oneTempo;
        std::vector<Song> const songs = p.songs;
        RateCalls rate;
        rate.value = c.rate;
        rig.calls = &rate;
        PreviewRenderScreenA& screen = c.song >= 0 ? rig.start(c.song, 0) : rig.start(-1, sig);
        EXPECT_EQ(screen.expectedFrames(), c.frames);
        EXPECT_DOUBLE_EQ(screen.tempo(), c.tempo);
        EXPECT_EQ(screen.job().rate, static_cast<std::int32_t>(c.rate));
        ASSERT_TRUE(rig.finish(screen));
        EXPECT_TRUE(rig.host.stack.empty());
        EXPECT_EQ(rig.host.log, (std::vector<std::string>{"save failed", "message LOW MEMORY / " + std::string(mem::kRecordMsg)}));
        EXPECT_FALSE(fs::exists(rig.previewPath()));
        EXPECT_EQ(p.songs, songs) << "the sequence's song is made in the copy only";
    }
}

// The channel count and bits per sample of a plain 44-byte WAV header.
struct WavFormat {
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
};
WavFormat wavFormat(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    char header[44] = {};
    in.read(header, sizeof header);
    WavFormat f;
    std::memcpy(&f.channels, header + 22, 2);
    std::memcpy(&f.bits, header + 34, 2);
    return f;
}

TEST(PreviewRenderScreen, ADoneRenderSaysHowItWentAndLeavesTheProjectWindow) {
    struct Case {
        char const* what;
        bool window;     // started over the project window
        bool blocked;    // the preview folder's place is a file
        bool sequence;   // the render has a sequence to play
        std::vector<std::string> log;
        std::size_t stacked;  // what stays on the stack
    };
    Case const cases[] = {
        {"written over the project window", true, false, true, {"notice Preview saved / Beat · 0:04"}, 0},
        {"written over another screen", false, false, true, {"notice Preview saved / Beat · 0:04"}, 1},
        {"the file cannot be written", true, true, true, {"save failed", "message SAVE PREVIEW / Save preview failed."}, 1},
        {"nothing to render", true, false, false, {"save failed", "message SAVE PREVIEW / Save preview failed."}, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        PreviewRig rig;
        std::uint32_t const seq = addSequence(rig.project(), "Beat", 2, 0.0).id;
        if (c.window)
            rig.host.pushScreen(std::make_unique<ProjectWindowScreenA>(rig.host));
        else
            rig.host.pushScreen(std::make_unique<PreviewRig::Plain>());
        if (c.blocked)
            std::ofstream(rig.dir / "[Previews]") << "a file";
        PreviewRenderScreenA& screen = rig.start(-1, c.sequence ? seq : seq + 100);
        EXPECT_EQ(screen.expectedFrames(), c.sequence ? 4u * 44100 : 0u);
        ASSERT_TRUE(rig.finish(screen));
        EXPECT_EQ(rig.host.log, c.log);
        EXPECT_EQ(rig.host.stack.size(), c.stacked);
        bool const written = c.log.back().rfind("notice", 0) == 0;
        EXPECT_EQ(fs::is_regular_file(rig.previewPath()), written);
        if (!written)
            continue;
        SampleAudio audio;
        ASSERT_TRUE(readWav(rig.previewPath(), audio));
        EXPECT_EQ(audio.channels, 2);
        EXPECT_EQ(audio.rate, 44100u);
        EXPECT_EQ(audio.frames(), 4u * 44100) << "a silent song ends where its steps end";
        WavFormat const format = wavFormat(rig.previewPath());
        EXPECT_EQ(format.channels, 2);
        EXPECT_EQ(format.bits, 16);
    }
}

TEST(PreviewRenderScreen, CancelWritesNothingAndSaysNothing) {
    PreviewGate gate;
    PreviewRig rig;
    rig.host.pushScreen(std::make_unique<ProjectWindowScreenA>(rig.host));
    PreviewRenderScreenA& screen = rig.startHeld(gate);
    screen.softKey(1, false);
    screen.softKey(2, true);
    EXPECT_FALSE(screen.job().cancel.load()) << "only the first key cancels";
    screen.tick();
    EXPECT_EQ(rig.host.stack.size(), 2u) << "the render is still running";
    screen.softKey(0, false);
    ASSERT_TRUE(rig.finish(screen));
    EXPECT_TRUE(gate.sawCancel());
    EXPECT_TRUE(rig.host.log.empty());
    ASSERT_EQ(rig.host.stack.size(), 1u) << "the project window stays";
    EXPECT_EQ(rig.host.stack.back()->id(), ScreenId::projectWindow);
    EXPECT_FALSE(fs::exists(rig.previewPath()));
    EXPECT_FALSE(fs::exists(rig.dir / "[Previews]"));
}

TEST(PreviewRenderScreen, ClearingTheStackCancelsTheRenderAndWaitsForIt) {
    PreviewGate gate;
    PreviewRig rig;
    rig.startHeld(gate);
    rig.host.stack.clear();  // joins the thread, which the gate holds until the cancel
    EXPECT_TRUE(gate.sawCancel());
    EXPECT_TRUE(rig.host.log.empty());
    EXPECT_FALSE(fs::exists(rig.previewPath()));
}

TEST(PreviewRenderScreen, TheDialogOverItsScreenMatchesTheGolden) {
    PreviewGate gate;
    TempRoots roots;  // no default template: the project window's rows are fixed
    PreviewRig rig;
    rig.host.pushScreen(std::make_unique<ProjectWindowScreenA>(rig.host));
    PreviewRenderScreenA& screen = rig.startHeld(gate);
    screen.job().progress.store(0.4f);  // the render waits at the gate: only the test writes it
    juce::Image image(juce::Image::RGB, 320, 240, true);
    {
        juce::Graphics g(image);
        screen.draw(g, 320, 240, true, false);
    }
    EXPECT_TRUE(matchesGolden(image, "preview-render"));
}

}  // namespace
}  // namespace orvl::test
