// The resample wizard's Disk step end to end through the App: three tracks
// with stems from SHIFT + pad 11 over a stem folder that is already there,
// through the real render screen and its thread, down to the files on disk
// and the notice on Main. Waits on the render thread, so it does not run
// under emulation.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PanelKeys.h"
#include "screens/sample/ResampleOpen.h"
#include "WaitUntil.h"
#include "files/Wav.h"
#include "screens/sample/ResampleFolderScreen.h"
#include "screens/sample/ResamplePlaceScreen.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kSample = 900;

// Three tracks of one drum program's pad A01, one note each, a one-bar
// sequence that song 0 plays once.
Project threeTracks() {
    Project p = smallProject(false);
    Sequence& s = p.sequences.front();
    s.name = "Beat";
    s.bars = 1;
    s.tracks.resize(3);
    Program& kit = p.programs.front();
    kit.pads[0].layers.emplace_back().sample = kSample;
    for (std::size_t k = 0; k < 3; ++k) {
        Track& t = s.tracks[k];
        if (t.id == 0)
            t.id = p.newId();
        t.program = kit.id;
        t.name = std::array<char const*, 3>{"Kick", "Snare/1", "Snare:1"}[k];
        t.events.clear();
        NoteEvent n;
        n.t = static_cast<std::uint32_t>(480 * k);
        n.v = static_cast<std::uint8_t>(40 + 40 * k);
        n.d = 240;
        t.events.push_back(n);
    }
    p.songs[0].steps = {{s.id, 1}, {0, SongStep::kEnd}};
    return p;
}

std::string slurp(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bits per sample of a WAV file's "fmt " chunk; 0 when there is none.
int wavBits(fs::path const& path) {
    std::string const bytes = slurp(path);
    std::size_t const at = bytes.find("fmt ");
    if (at == std::string::npos || at + 24 > bytes.size())
        return 0;
    return static_cast<unsigned char>(bytes[at + 22]) | static_cast<unsigned char>(bytes[at + 23]) << 8;
}

class AppResampleDisk : public PanelKeys {
protected:
    void SetUp() override {
        make(threeTracks());
        SampleAudio audio;
        audio.channels = 1;
        for (unsigned i = 0; i < 11025; ++i)
            audio.data.push_back(0.5f * static_cast<float>(std::sin(i * 0.07)));
        app->pool().set(kSample, std::move(audio));
        app->ui.currentSequenceId = seqId();
    }
    void openStep(ResamplePlan plan) {
        App::Lock edit(app->locks());
        ASSERT_TRUE(app->host().open(kOpenResampleFolder,
                                     ResampleFolderAsk{std::move(plan), roots.internal().string()}));
    }
    bool rendered() {
        return waitUntil([&] { return !top() || top()->id() != ScreenId::render; }, [&] { frame(); });
    }
    fs::path stems(std::string const& name = {}) const {
        return name.empty() ? roots.internal() / "Beat Stems" : roots.internal() / "Beat Stems" / name;
    }
};

TEST_F(AppResampleDisk, AThreeTrackSongGoesToDiskWithItsStemsAndTheOtherFilesStay) {
    fs::create_directories(stems());
    std::ofstream(stems("Other.wav")) << "kept";
    std::ofstream(stems("Kick.wav")) << "old";
    shift(true);
    hit(10);  // SHIFT + pad 11: the wizard
    shift(false);
    soft(2);  // STEMS: each track with notes is a stem of its own
    soft(2);  // CONTINUE
    ASSERT_NE(dynamic_cast<ResamplePlaceScreenA*>(top()), nullptr);
    soft(2);  // Disk
    auto* step = dynamic_cast<ResampleFolderScreenA*>(top());
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->plan().stemNames, (std::vector<std::string>{"", "Kick", "Snare/1", "Snare:1"}));
    EXPECT_EQ(step->nav.current, roots.internal().string());

    soft(2);  // SAVE: the stem folder is there
    ASSERT_TRUE(app->stack.overlay.has_value());
    EXPECT_EQ(app->stack.overlay->model.title, "FOLDER ALREADY EXISTS");
    soft(0);  // CANCEL keeps everything
    EXPECT_FALSE(app->stack.overlay.has_value());
    ASSERT_NE(dynamic_cast<ResampleFolderScreenA*>(top()), nullptr);
    EXPECT_EQ(slurp(stems("Kick.wav")), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(stems()), fs::directory_iterator()), 2);

    soft(2);
    soft(2);  // DO IT
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->id(), ScreenId::render);
    ASSERT_TRUE(rendered());
    EXPECT_FALSE(app->stack.pushed());
    EXPECT_EQ(base(), ScreenId::main);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title + " / " + app->notice()->text, "Mixed down / Saved Beat Stems");

    EXPECT_EQ(slurp(stems("Other.wav")), "kept");
    std::uint64_t frames = 0;
    std::vector<std::vector<float>> heard;
    for (char const* name : {"Mixdown.wav", "Kick.wav", "Snare_1.wav", "Snare_1 2.wav"}) {
        SampleAudio a;
        ASSERT_TRUE(readWav(stems(name).string(), a)) << name;
        EXPECT_EQ(wavBits(stems(name)), 16) << name;
        EXPECT_EQ(a.channels, 2) << name;
        if (frames == 0)
            frames = a.frames();
        EXPECT_EQ(a.frames(), frames) << "one length: " << name;
        float peak = 0.0f;
        for (float v : a.data)
            peak = std::max(peak, std::abs(v));
        EXPECT_GT(peak, 0.01f) << "each file holds its track: " << name;
        heard.push_back(a.data);
    }
    EXPECT_GE(frames, 2u * 44100u) << "the bar at 120 BPM";
    EXPECT_NE(heard[1], heard[2]) << "the stems are their own tracks";
    EXPECT_NE(heard[2], heard[3]);
    EXPECT_EQ(std::distance(fs::directory_iterator(stems()), fs::directory_iterator()), 5);
}

TEST_F(AppResampleDisk, AMixdownReplacesItsFileOnlyAfterDoIt) {
    fs::path const file = roots.internal() / "Beat.wav";
    std::ofstream(file) << "old";
    openStep(newResamplePlan(app->host(), app->host(), 0, "Beat"));
    soft(2);
    ASSERT_TRUE(app->stack.overlay.has_value());
    EXPECT_EQ(app->stack.overlay->model.title, "FILE ALREADY EXISTS");
    soft(0);
    EXPECT_EQ(slurp(file), "old");
    soft(2);
    soft(2);
    ASSERT_TRUE(rendered());
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->text, "Saved Beat.wav");
    SampleAudio a;
    ASSERT_TRUE(readWav(file.string(), a));
    EXPECT_EQ(wavBits(file), 16);
    EXPECT_GE(a.frames(), 2u * 44100u);
}

}  // namespace
}  // namespace orvl::test
