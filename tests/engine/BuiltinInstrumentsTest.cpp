// The built-in instruments as a plug-in program plays them: the drum
// machine on the engine's instrument bus (note flow, the mute fade, all
// notes off at stop), and each instrument mixed down from a one-bar track
// (every note from its frame, the pitched ones at their keys' pitch).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Mixdown.h"
#include "engine/Sampler.h"

namespace orvl {
namespace {

constexpr std::uint32_t kSynth = 9;

// A plug-in program on one track, playing `id` with the given values.
struct Rig {
    // Builds the smallest project that plays one instrument: a single program, a one-bar sequence
    // with one track, and a song that plays it and ends. The return effects are cleared so that
    // nothing but the instrument shapes the output.
    explicit Rig(char const* id, std::vector<std::pair<std::uint32_t, double>> values = {}) {
        project.bpm = 120.0;
        for (FxReturn& r : project.returns)
            r.fx = {};
        Program& p = project.programs.emplace_back(kSynth, "Synth", ProgramType::Plugin);
        p.instrument.id = id;
        p.instrument.values = std::move(values);
        Sequence& s = project.sequences.emplace_back(1, "A");
        s.bars = 1;
        s.loopEnd = 1;
        Track& t = s.tracks.emplace_back();
        t.id = 21;
        t.program = kSynth;
        project.songs[0].steps = {{1, 1}, {0, SongStep::kEnd}};
    }
    Track& track() { return project.sequences[0].tracks[0]; }
    Program& program() { return project.programs[0]; }
    AudioPool pool;
    Project project;
};

// ---- On the instrument bus ----

class DrumsOnTheBus : public ::testing::Test {
protected:
    static constexpr unsigned kRate = 48000;
    // The engine keeps plain pointers into rig.project, so the project must outlive it. Members
    // are destroyed in reverse order of declaration, which is why rig stands before engine. The
    // effects are prepared and synced here, before a test sends its first note.
    void SetUp() override {
        engine = std::make_unique<Sampler>(map, kRate, 8);
        engine->project = &rig.project;
        engine->sequence = &rig.project.sequences[0];
        engine->prepareFx(rig.project);
        engine->syncFx(rig.project, 120.0);
        engine->freeStopped();
        engine->readyInsts.clear();
    }
    // Sends a note at full velocity that starts at the given frame of the next rendered block. The
    // event frame is engine state, so it goes back to 0 afterwards, or later events would inherit
    // the offset.
    void on(int key, unsigned frame = 0) {
        NoteEvent e;
        e.n = static_cast<std::uint16_t>(key);
        e.v = 127;
        engine->setEventFrame(frame);
        engine->noteOn(rig.track(), &rig.program(), e);
        engine->setEventFrame(0);
    }
    // Renders the next 256 frames, about 5.3 ms at 48 kHz, and returns the left channel alone. The
    // engine carries its state over, so successive calls give consecutive stretches of sound.
    std::vector<float> render() {
        std::vector<float> l(256), r(256);
        engine->renderBlock(l.data(), r.data(), 256, nullptr);
        return l;
    }
    Rig rig{"orvelin.drums", {{17, 0.0}}};  // LEVEL 0 dB
    AudioPool::Map map;
    std::unique_ptr<Sampler> engine;
};

TEST_F(DrumsOnTheBus, ANoteSoundsFromItsFrame) {
    auto const it = engine->instBuses.find(kSynth);
    // Checked first so that a missing instrument shows up here and not as a silent block further
    // down.
    ASSERT_TRUE(it != engine->instBuses.end() && it->second->inst);
    on(36, 100);
    std::vector<float> const out = render();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out[i], 0.0f) << i;
    float peak = 0.0f;
    for (int i = 100; i < 256; ++i)
        peak = std::max(peak, std::fabs(out[i]));
    EXPECT_GT(peak, 0.05f);
}

TEST_F(DrumsOnTheBus, AMuteFadesItOut) {
    on(36);
    render();
    rig.track().mute = true;
    std::vector<float> const out = render();
    // The first frame after the mute must still sound, which tells a fade from a hard cut. Silence
    // is due from frame 240, 5 ms at 48 kHz.
    EXPECT_NE(out[0], 0.0f);
    for (int i = 240; i < 256; ++i)
        EXPECT_EQ(out[i], 0.0f) << i;
}

TEST_F(DrumsOnTheBus, StopLetsEveryVoiceFadeWithin28Ms) {
    for (int key = 36; key <= 47; ++key)
        on(key);
    render();
    engine->stopAll();
    std::vector<float> out;
    // Eight blocks make 2048 frames. Silence is due from frame 1408, which is 0.028 * 48000 = 1344
    // plus 64, so 640 frames are left to check.
    for (int b = 0; b < 8; ++b) {
        std::vector<float> const block = render();
        out.insert(out.end(), block.begin(), block.end());
    }
    for (std::size_t i = 1344 + 64; i < out.size(); ++i)  // 28 ms and a voice block
        ASSERT_EQ(out[i], 0.0f) << i;
}

// ---- Mixed down ----

constexpr unsigned kRate = 44100;
// Four beats of half a second last 2 s, or 88200 frames.
constexpr unsigned long kBar = 2 * kRate;  // 4/4 at 120 BPM

// A beat has 960 ticks here, so the default length of 240 is a quarter of a beat: 0.125 s at 120
// BPM, about 5512 frames at 44.1 kHz.
NoteEvent note(int tick, int key, int length = 240) {
    NoteEvent n;
    n.t = static_cast<std::uint32_t>(tick);
    n.n = static_cast<std::uint16_t>(key);
    n.v = 127;
    n.d = static_cast<std::uint32_t>(length);
    return n;
}

// Measures pitch from the rising zero crossings in the range, as whole periods divided by the time
// between the first and the last. The first crossing only sets the start, so count holds periods:
// crossings at 10, 110 and 210 give 44100 * 2 / 200 = 441 Hz. With fewer than two crossings the
// result is 0.
double crossingHz(std::vector<float> const& x, std::size_t from, std::size_t to) {
    double first = -1.0, last = -1.0;
    int count = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            // Places the crossing between two samples on a straight line: with -0.25 followed by
            // 0.75 it lies 0.25 of a frame after the earlier sample. Whole frames would be too
            // coarse for the 2 cents allowed below.
            double const t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    }
    return count > 0 ? kRate * count / (last - first) : 0.0;
}

TEST(BuiltinInstrumentsMixdown, EveryNoteStartsAtItsFrameAndPlaysItsPitch) {
    struct Case {
        char const* id;
        std::vector<std::pair<std::uint32_t, double>> values;
        std::vector<int> keys;
        bool pitched;
        float quiet = 0.0f;  // the largest magnitude before the first note
    } const cases[] = {
        {"orvelin.drums", {}, {36, 38, 42, 47}, false},
        {"orvelin.orvelinpoly", {{0, 3}, {1, 0}, {3, 20000}, {5, 0}, {9, 100}}, {57, 64, 69, 76}, true},
        {"orvelin.orvelind", {{5, 3}, {6, 0}, {15, 0}, {19, 20000}, {20, 0}}, {57, 64, 69, 76}, true},
        {"orvelin.fm", {{13, 0}, {11, 100}}, {57, 64, 69, 76}, true},
        {"orvelin.acid", {{0, 8000}, {1, 0}, {2, 0}}, {57, 64, 69, 76}, true},
        // Only 8', no click, drive or speaker modulation: one sine a key. The
        // speaker's first 512 frames carry its denormal guard (1e-20).
        {"orvelin.organ", {{0, 0}, {1, 0}, {12, 0}, {14, 0}, {15, 0}}, {57, 64, 69, 76}, true, 1e-15f},
        // The violin's 8' alone through the darkest tone, no ensemble (its
        // moving delays bend the pitch); short releases keep the notes apart.
        {"orvelin.strings", {{0, 100}, {1, 0}, {2, 0}, {4, 0}, {5, 1}, {6, 20}, {8, 0}}, {69, 76, 81, 88}, true},
        {"orvelin.tines", {{1, 0}, {2, 0}, {7, 20}}, {57, 64, 69, 76}, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        Rig rig(c.id, c.values);
        for (std::size_t i = 0; i < c.keys.size(); ++i)  // the off-beats: 0.5, 1.5, 2.5, 3.5
            rig.track().events.push_back(note(480 + 960 * static_cast<int>(i), c.keys[i]));
        SampleAudio out;
        ASSERT_TRUE(mixdownSong(rig.project, rig.pool, 0, 0.0, kRate, out, kBar, nullptr, nullptr, 0, false, -1,
                                nullptr));
        ASSERT_EQ(out.channels, 2u);
        std::vector<float> left;
        for (std::size_t f = 0; f < out.data.size() / 2; ++f)
            left.push_back(out.data[2 * f]);
        // Guards the reads below: the last note starts at 11025 + 3 * 22050 = 77175, and its pitch
        // window ends at 82175.
        ASSERT_GE(left.size(), kBar);
        // Tick 480 is half a beat, 0.25 s or 11025 frames, and the 960 ticks between notes are
        // 22050 frames.
        std::size_t const first = 11025;
        for (std::size_t f = 0; f < first; ++f)
            ASSERT_LE(std::fabs(left[f]), c.quiet) << "silent before the first note, at " << f;
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            std::size_t const at = first + 22050 * i;
            float peak = 0.0f;
            for (std::size_t f = at; f < at + 256; ++f)
                peak = std::max(peak, std::fabs(left[f]));
            EXPECT_GT(peak, 1e-3f) << "note " << i << " sounds from its frame";
            if (c.pitched) {
                double const want = 440.0 * std::pow(2.0, (c.keys[i] - 69) / 12.0);
                // The window skips the first 1500 frames, where the onset could disturb the
                // crossings, and ends before the note is released at about 5512. Key 57 should
                // give 220 Hz, some 17 periods in these 3500 frames.
                double const hz = crossingHz(left, at + 1500, at + 5000);
                // The error is taken in cents so that every key has the same relative tolerance; 2
                // cents at 440 Hz is about 0.5 Hz. A measured 0 Hz turns into minus infinity and
                // fails.
                EXPECT_NEAR(1200.0 * std::log2(hz / want), 0.0, 2.0) << "key " << c.keys[i];
            }
        }
    }
}

}  // namespace
}  // namespace orvl
