// Pad flattening through the App: the refusals, the disk job that renders on
// the offline engine, and the plain pads that replace the rendered ones.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "DeepCompare.h"
#include "WaitUntil.h"
#include "engine/Mixdown.h"
#include "screens/DiskJob.h"

namespace orvl::test {
namespace {

// A kit whose first pad, A01, plays a sample of 4410 frames. Tests call flattenPads, let
// finishJobs drive the disk job to its end, then read the outcome from the pads and from notice
// for a success or message for a refusal.
class FlattenTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        App::Lock edit(app->locks());
        kick = addSample("Kick", 4410, 0.5f);
        kit().pads[0].layers.emplace_back().sample = kick;
        kitId = kit().id;
    }

    Program& kit() { return app->project().programs.front(); }
    Pad& pad(int i) { return kit().pads[static_cast<std::size_t>(i)]; }
    std::uint32_t addSample(std::string const& name, std::size_t frames, float level) {
        SampleAudio a;
        a.rate = 44100;
        a.channels = 1;
        a.data.assign(frames, level);
        return registerSample(app->project(), app->pool(), std::move(a), name);
    }
    // Null both before a job starts and after it is done, so a test that must see a job asks for
    // it before finishJobs, which has nothing to wait for when there is none.
    DiskJobScreenA* job() const { return dynamic_cast<DiskJobScreenA*>(app->stack.top()); }
    // Ticks the job's screen until its completion has run.
    bool finishJobs() {
        return waitUntil([&] { return job() == nullptr; },
                         [&] {
                             // Looked up again for every tick, because the tick that completes the
                             // job takes its screen off the stack.
                             if (DiskJobScreenA* j = job())
                                 j->tick();
                         });
    }
    std::string message() const {
        if (!app->stack.overlay)
            return "";
        OverlayModel const& m = app->stack.overlay->model;
        return m.title + " / " + (m.fields.empty() ? "" : m.fields[0].text);
    }
    std::string notice() const { return app->notice() ? app->notice()->title + " / " + app->notice()->text : ""; }
    // What the offline engine makes of one pad of the project as it is now.
    SampleAudio render(int p, bool effects, double tail) {
        SampleAudio out;
        // Renders at the app's engine rate and from the pads as they stand: called after
        // flattenPads it would render the flat sample instead of the original.
        EXPECT_TRUE(flattenPad(app->project(), app->pool(), kitId, p, effects, tail,
                               app->engine().engineRate.load(), out, nullptr));
        return out;
    }
    Sample const* sampleOf(Pad const& p) {
        return p.layers.empty() ? nullptr : app->project().findSample(p.layers.front().sample);
    }

    std::uint32_t kick = 0;
    std::uint32_t kitId = 0;
};

TEST_F(FlattenTest, ThePadsWithLayersAreRenderedAndReplacedInOneUndoStep) {
    // Same effects and tail arguments as the flattenPads call below, and made before that call
    // replaces the pad, so the data can be compared sample for sample.
    SampleAudio const want = render(0, false, 0.25);
    Project const before = app->project();
    std::size_t const steps = app->undoHistory().size();

    app->programMode.flattenPads(kitId, {0, 2}, 0.25, false);  // A03 has no layer
    ASSERT_NE(job(), nullptr);
    EXPECT_EQ(job()->title(), "Flattening pad");
    ASSERT_TRUE(finishJobs());

    // A03 was skipped without a word: the notice speaks of one pad.
    EXPECT_EQ(notice(), "Pad flattened / A01");
    EXPECT_EQ(message(), "");
    ASSERT_EQ(pad(0).layers.size(), 1u);
    Sample const* flat = sampleOf(pad(0));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->name, "Kick Flat");
    SampleAudio const* audio = app->pool().get(flat->id);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->channels, want.channels);
    EXPECT_EQ(audio->rate, want.rate);
    EXPECT_EQ(audio->data, want.data);  // the offline engine's render, a tail of a quarter second after the hit
    EXPECT_GT(audio->frames(), 4410u);
    EXPECT_TRUE(pad(2).layers.empty());
    EXPECT_NE(app->project().findSample(kick), nullptr);  // the old sample stays in the project

    ASSERT_EQ(app->undoHistory().size(), steps + 1);
    EXPECT_EQ(app->undoHistory().back().name, "Flatten Pad");
    // Kept by value, because undo takes the flat sample out of the project that flat points into.
    std::uint32_t const flatId = flat->id;
    app->undo();
    EXPECT_TRUE(sameProject(app->project(), before));
    EXPECT_EQ(app->pool().get(flatId), nullptr);
}

TEST_F(FlattenTest, RefusalsChangeNothing) {
    std::uint32_t keys = 0;
    {
        App::Lock edit(app->locks());
        Program& k = app->project().addProgram("Keys", ProgramType::Keygroup);
        k.keygroups.emplace_back().layers.emplace_back().sample = kick;
        keys = k.id;
        // A02 gets a sample so that its Sample Play can refuse the job; A06 stays empty to show
        // that layers are looked at before Sample Play.
        pad(1).layers.emplace_back().sample = kick;
    }
    std::string const drumOnly = "FLATTEN PAD / Only a drum program's pads can be flattened.";
    std::string const noteOn = "FLATTEN PAD / Unable to flatten pad with Sample Play set to Note On or Toggle.";
    std::string const empty = "FLATTEN PAD / There is no sample on this pad.";
    // One unfit pad refuses the whole list, wherever it stands in it: {0, 1} and {1, 0} both fail
    // on pad 1. An empty list and the indexes -1 and 128 end in the same message as empty pads.
    struct Case {
        char const* what;
        bool keygroup;
        std::uint32_t id;  // 0: the kit
        std::vector<int> pads;
        std::uint8_t trig;  // Sample Play of A02 and of the empty A06
        std::string message;
    } const cases[] = {
        {"Note On beside a One Shot pad", false, 0, {0, 1}, 2, noteOn},
        {"Toggle", false, 0, {1, 0}, 3, noteOn},
        {"Note On on a pad without layers is skipped first", false, 0, {2, 5}, 2, empty},
        {"no listed pad has a layer", false, 0, {2, 3, 127}, 0, empty},
        {"an empty list", false, 0, {}, 0, empty},
        {"pads outside the program", false, 0, {-1, 128}, 0, empty},
        {"a keygroup program", true, 0, {0}, 0, drumOnly},
        {"a program that is gone", false, 999, {0}, 0, drumOnly},
    };
    for (Case const& c : cases) {
        {
            App::Lock edit(app->locks());
            pad(1).trig = pad(5).trig = c.trig;
        }
        // Taken after trig is set, so the comparison sees only what flattenPads did.
        Project const before = app->project();
        app->programMode.flattenPads(c.keygroup ? keys : (c.id ? c.id : kitId), c.pads, 0.0, false);
        EXPECT_EQ(job(), nullptr) << c.what;
        EXPECT_EQ(message(), c.message) << c.what;
        EXPECT_TRUE(sameProject(app->project(), before)) << c.what;
        // Otherwise the next case would find this one's message still open.
        app->stack.closeOverlay();
    }
}

TEST_F(FlattenTest, TheNewPadKeepsOnlyItsPlayingAndRoutingFields) {
    for (bool const effects : {false, true}) {
        SCOPED_TRACE(effects ? "effects rendered" : "effects kept");
        Pad old;
        {
            App::Lock edit(app->locks());
            Pad& p = pad(0);
            // The first round leaves a flattened pad here; both rounds start from a default one.
            p = Pad{};
            Layer& l = p.layers.emplace_back();
            l.sample = kick;
            l.semitone = 5;
            l.gain = 0.5f;
            l.sliceN = -2;
            l.sliceStart = 100;
            l.root = 60;
            p.layers.push_back(l);  // a second layer, rendered into the one sample
            // Carried over.
            p.trig = 1;
            p.polyphony = 4;
            p.mg = 7;
            p.cuts = {3, 4, -1, -1};
            p.plays = {9, -1, -1, -1};
            p.velLvl = 0.3f;
            p.outDest = 1;
            p.outSub = 2;
            p.sends = {0.1f, 0.2f, 0.3f, 0.4f};
            p.level = 0.7f;
            p.pan = -0.25f;
            p.mute = true;
            p.solo = true;
            p.fx[1].id = "orvelin.utility";
            p.fx[1].values = {{0, -6.0}};
            // Left behind: what the render already holds.
            p.lplay = 2;
            p.loopLock = false;
            p.amp.attack = 0.2f;
            p.ft = 4;
            p.fc = 800.0f;
            p.fenv.decay = 1.0f;
            p.outBits = 1;
            p.warp = true;
            p.stretch = 150.0f;
            p.sampleBpm = 90.0;
            p.warpAlgo = Pad::kWarpAlgoOther;
            p.velStart = 0.5f;
            old = p;
        }
        app->programMode.flattenPads(kitId, {0}, 0.0, effects);
        ASSERT_TRUE(finishJobs());
        EXPECT_EQ(notice(), "Pad flattened / A01");

        // Starts from a default pad and gets only the carried fields, so the comparison also fails
        // when a field the render already holds, such as the 150 stretch or the 90 BPM, stays on
        // the pad.
        Pad want;
        want.trig = old.trig;
        want.polyphony = old.polyphony;
        want.mg = old.mg;
        want.cuts = old.cuts;
        want.plays = old.plays;
        want.velLvl = old.velLvl;
        want.outDest = old.outDest;
        want.outSub = old.outSub;
        want.sends = old.sends;
        want.level = old.level;
        want.pan = old.pan;
        want.mute = old.mute;
        want.solo = old.solo;
        // Rendered effects are already in the sample; kept on the pad they would be heard twice.
        if (!effects)
            want.fx = old.fx;
        Sample const* flat = sampleOf(pad(0));
        ASSERT_NE(flat, nullptr);
        Layer& only = want.layers.emplace_back();
        only.sample = flat->id;
        EXPECT_EQ(pad(0), want);
        // The defaults as numbers: the comparison above takes them from the same types on both
        // sides and would not notice a changed one.
        EXPECT_EQ(only.sliceN, -1);
        EXPECT_EQ(want.sampleBpm, 120.0);
        EXPECT_EQ(want.warpAlgo, 13);
        EXPECT_FLOAT_EQ(only.shape.ts, 0.5f);
    }
}

TEST_F(FlattenTest, NamesAreMadeUniqueAndSeveralPadsAreTold) {
    {
        App::Lock edit(app->locks());
        // Occupies the first name, so pad 3 has to take number 2 and pad 0 number 3.
        addSample("kick flat", 10, 0.1f);  // names compare without regard to case
        pad(1).layers.emplace_back().sample = 4242;  // a sample that is not in the project
        pad(3).layers.emplace_back().sample = kick;
    }
    // Pad 0 is listed twice but flattened once: the notice tells of three pads, not four.
    app->programMode.flattenPads(kitId, {3, 0, 1, 0}, 0.0, false);
    ASSERT_TRUE(finishJobs());
    EXPECT_EQ(notice(), "Pads flattened / 3 pads");
    ASSERT_NE(sampleOf(pad(3)), nullptr);
    ASSERT_NE(sampleOf(pad(0)), nullptr);
    ASSERT_NE(sampleOf(pad(1)), nullptr);
    EXPECT_EQ(sampleOf(pad(3))->name, "Kick Flat 2");  // in list order
    EXPECT_EQ(sampleOf(pad(0))->name, "Kick Flat 3");
    // With no sample to name it after, the pad's own name is used.
    EXPECT_EQ(sampleOf(pad(1))->name, "A02 Flat");

    app->programMode.flattenPads(kitId, {4, 5, 6}, 0.0, false);
    EXPECT_EQ(message(), "FLATTEN PAD / There is no sample on this pad.");
    app->stack.closeOverlay();
    {
        App::Lock edit(app->locks());
        pad(4).layers.emplace_back().sample = kick;
        pad(5).layers.emplace_back().sample = kick;
    }
    app->programMode.flattenPads(kitId, {4, 5}, 0.0, false);
    ASSERT_TRUE(finishJobs());
    // Two neighbours are named by their first and last pad, where the three scattered pads were
    // only counted. The literal is split because the A after \x93 would be read as another hex
    // digit.
    EXPECT_EQ(notice(), "Pads flattened / A05\xE2\x80\x93" "A06");
}

}  // namespace
}  // namespace orvl::test
