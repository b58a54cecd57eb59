// Stem separations of the process screen through the front panel's calls,
// with a scripted separator behind the App's factory: Separate Stems onto a
// pad, Remove Stems in place or as a new sample, the failures it tells, a
// cancel that keeps the loaded separator, and MODEL replacing it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ProcessFixture.h"
#include "ScriptedSeparator.h"
#include "screens/sample/Install.h"
#include "screens/sample/StemCalls.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// Runs stem separations from the process screen's soft keys through to the changed project, with a
// scripted separator standing behind the App. A test chooses an entry, presses DO IT and waits for
// the job's end before it looks at samples, pads, messages and logs. One shared state object
// carries the script in (holdAt, emptyStem, the failure flags) and the records out (made, loads,
// runs, lastWanted, lastPath). A factory is bound to the state it was made from, so it has to be
// set again after either the App or the state is replaced.
class ProcessStems : public ProcessKeys {
protected:
    void SetUp() override {
        ProcessKeys::SetUp();
        // Has to be in place before the first run, because the App makes its separator only when a
        // run needs one and then keeps it.
        app->stems.make = ScriptedSeparator::factory(state);
        weights(StemModel::Spleeter);
    }
    // Puts a weights file where the App looks for one of that kind.
    void weights(StemModel model) {
        fs::path const path = stemWeightsPath(model);
        // An ofstream creates no directories, so without this the write below would fail silently
        // and each run would report a missing model.
        fs::create_directories(path.parent_path());
        // The text is no real model; with the scripted separator a run only needs a file to be
        // there. The temporary stream closes at the end of the statement, so the file is complete
        // before a run looks for it.
        std::ofstream(path) << "weights";
    }
    // PROCESS on the entry, its stems set (in stem order), DO IT, and the job's end.
    ProcessScreenA* run(char const* entry, std::array<bool, 4> marks, int pad = -1) {
        ProcessScreenA* s = open();
        // ASSERT_NE works only in functions returning void, so the failure is recorded here and
        // the null is returned by hand.
        EXPECT_NE(s, nullptr);
        if (!s)
            return nullptr;
        choose(entry);
        // The marks go by stem order: 0 vocals, 1 drums, 2 bass, 3 other. A set mark means "make
        // this stem" for Separate Stems but "take this stem out" for Remove Stems, so the same
        // array asks for opposite things.
        for (int i = 0; i < 4; ++i)
            (std::string(entry) == "Remove Stems" ? s->nav.removeStems : s->nav.separateStems)[i] = marks[std::size_t(i)];
        s->nav.stemsPad = pad;
        // The marks were written straight into nav and not turned in on the panel, so the name is
        // refreshed by hand before DO IT.
        s->refreshName();
        soft(2);
        EXPECT_TRUE(finish());
        // After a successful run the screen has closed itself, so a caller may use this pointer
        // only once it has checked that screen() still equals it.
        return s;
    }
    // A new App on a new project with the sample, the scripted separator behind it.
    void freshApp(SampleAudio audio) {
        make(smallProject());
        // The new App comes with its own factory, so the scripted one has to be set again, bound
        // to the same state and its running counts.
        app->stems.make = ScriptedSeparator::factory(state);
        App::Lock edit(app->locks());
        sampleId = registerSample(app->project(), app->pool(), std::move(audio), "Drum-Loop");
    }
    Program& kit() { return app->project().programs.front(); }
    std::vector<std::string> sampleNames() const {
        std::vector<std::string> names;
        for (Sample const& s : app->project().samples)
            names.push_back(s.name);
        return names;
    }
    void closeMessage() {
        app->stack.closeOverlay();
        frame();
    }

    // Initialised with the fixture object and so before SetUp, which hands it to the factory.
    // Ownership is shared because separators kept by the App may outlive a test's switch to
    // another state.
    std::shared_ptr<ScriptedSeparator::State> state = std::make_shared<ScriptedSeparator::State>();
};

// --- Separate Stems -------------------------------------------------------------------------------------------

TEST_F(ProcessStems, SeparateStemsBecomeSamplesAndThePadsLayers) {
    struct Case {
        char const* what;
        double tempo;               // of the edited sample
        int pad;                    // ASSIGN TO PAD
        ProgramType type;           // of the current track's program
        bool onPad;                 // the pad holds the stems afterwards
        char const* message;        // shown after the screen closed
    };
    char const* const noDrums =
        "The stems are in the sample pool. They were not put on a pad: the track has no drum program.";
    // The last row still makes both stems: a program that is no drum program costs only the pad
    // assignment, which the message explains.
    Case const cases[] = {
        {"onto a pad, with the tempo", 96.0, 5, ProgramType::Drum, true, ""},
        {"onto a pad, no tempo", 0.0, 5, ProgramType::Drum, true, ""},
        {"no pad", 96.0, -1, ProgramType::Drum, false, ""},
        {"not a drum program", 96.0, 5, ProgramType::Keygroup, false, noDrums},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new App for each case keeps the stems at indexes 1 and 2 of the sample list and leaves
        // no layers from the case before.
        freshApp(sine(kFrames, 1));
        Layer old;
        {
            App::Lock edit(app->locks());
            sample().bpm = c.tempo;
            kit().type = c.type;
            old.sample = sampleId;
            old.gain = 0.5f;
            // Three old layers against two new stems: a run that overwrote layers one by one would
            // leave the third behind. The gain of 0.5 likewise shows up if a new layer inherits
            // anything from an old one.
            kit().pads[5].layers.assign(3, old);
            // A value neither the sample nor the defaults supply here, so finding 77 later means
            // that the pad's tempo was left alone.
            kit().pads[5].sampleBpm = 77.0;
        }
        // A copy and not a reference, since the run changes the pool.
        SampleAudio const source = *app->pool().get(sampleId);

        run("Separate Stems", {true, false, false, true}, c.pad);  // VOCALS and OTHER
        EXPECT_EQ(screen(), nullptr);
        EXPECT_EQ(overlayText(), c.message);
        EXPECT_EQ(sampleNames(), (std::vector<std::string>{"Drum-Loop", "Drum-Loop Vocals", "Drum-Loop Other"}));
        EXPECT_EQ(state->lastWanted, (std::array<bool, 4>{true, false, false, true}));
        EXPECT_EQ(state->lastThreads, 3);
        EXPECT_EQ(state->lastPath, stemWeightsPath(StemModel::Spleeter));
        EXPECT_EQ(lastUndoName(), "Process Sample");

        std::array<SampleAudio, 4> const bands = ScriptedSeparator::split(source);
        std::uint32_t const vocals = app->project().samples[1].id;
        std::uint32_t const other = app->project().samples[2].id;
        EXPECT_EQ(app->pool().get(vocals)->data, bands[0].data);
        EXPECT_EQ(app->pool().get(other)->data, bands[3].data);
        // A tempo of 96 is above 20 and goes over to the stems; 0 means none, so the stems get the
        // default of Sample::kBpm.
        EXPECT_EQ(sample(vocals).bpm, c.tempo > 20 ? c.tempo : Sample::kBpm.def);
        EXPECT_EQ(sample(other).bpm, sample(vocals).bpm);
        EXPECT_EQ(sample(vocals).start, 0u) << "no settings of the source but the tempo";
        EXPECT_EQ(editor().sampleId, vocals);

        Pad const& pad = kit().pads[5];
        if (c.onPad) {
            // Compared as whole layers: apart from the sample id, a stem's layer has to equal a
            // default one.
            Layer fresh;
            ASSERT_EQ(pad.layers.size(), 2u);
            fresh.sample = vocals;
            EXPECT_EQ(pad.layers[0], fresh);
            fresh.sample = other;
            EXPECT_EQ(pad.layers[1], fresh);
            // Without a usable tempo in the sample there is nothing to pass on, so the pad keeps
            // its 77.
            EXPECT_EQ(pad.sampleBpm, c.tempo > 20 ? c.tempo : 77.0);
        } else {
            EXPECT_EQ(pad.layers, std::vector<Layer>(3, old));
            EXPECT_EQ(pad.sampleBpm, 77.0);
        }
        app->stack.closeOverlay();
    }
}

// Samples and layers have to belong to one undo step: a single undo goes from 5 samples to 1 and
// from 4 layers back to the old one.
TEST_F(ProcessStems, OneUndoTakesTheStemsAndThePadBack) {
    Layer old;
    {
        App::Lock edit(app->locks());
        old.sample = sampleId;
        kit().pads[0].layers.assign(1, old);
    }
    run("Separate Stems", {true, true, true, true}, 0);
    ASSERT_EQ(app->project().samples.size(), 5u);
    ASSERT_EQ(kit().pads[0].layers.size(), 4u);
    app->undo();
    frame();
    EXPECT_EQ(sampleNames(), std::vector<std::string>{"Drum-Loop"});
    EXPECT_EQ(kit().pads[0].layers, std::vector<Layer>(1, old));
}

TEST_F(ProcessStems, AStemLeftWithoutFramesIsSkipped) {
    state->emptyStem = 1;  // drums
    run("Separate Stems", {true, true, true, true});
    EXPECT_EQ(screen(), nullptr);
    // Stems join the project as Drums, Bass, Vocals, Other, which is not the order of the marks.
    // With drums empty the other three keep their places and the run still counts as a success.
    EXPECT_EQ(sampleNames(),
              (std::vector<std::string>{"Drum-Loop", "Drum-Loop Bass", "Drum-Loop Vocals", "Drum-Loop Other"}));
}

TEST_F(ProcessStems, StemNamesAreMadeUniqueAfterTheSuffix) {
    {
        App::Lock edit(app->locks());
        // Takes the name the stem would get. The number then has to follow the suffix, not the
        // source's name as in "Drum-Loop 2 Drums".
        registerSample(app->project(), app->pool(), sine(100, 1), "Drum-Loop Drums");
    }
    run("Separate Stems", {false, true, false, false});
    EXPECT_EQ(app->project().samples.back().name, "Drum-Loop Drums 2");
}

// --- Remove Stems ---------------------------------------------------------------------------------------------

TEST_F(ProcessStems, RemoveStemsSumsWhatStaysInPlaceOrAsANewSample) {
    for (bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "Replace" : "New Sample");
        freshApp(sine(kFrames, 2));
        {
            App::Lock edit(app->locks());
            sample().start = 1000;
            sample().end = 30000;
        }
        SampleAudio const source = *app->pool().get(sampleId);
        ProcessScreenA* s = open();
        ASSERT_NE(s, nullptr);
        choose("Remove Stems");
        s->nav.replace = replace;
        s->refreshName();
        soft(2);  // VOCALS removed, the other three kept
        ASSERT_TRUE(finish());
        EXPECT_EQ(screen(), nullptr);
        // The separator is asked for the stems that stay, so this is the removal marks inverted.
        EXPECT_EQ(state->lastWanted, (std::array<bool, 4>{false, true, true, true}));

        // Replace keeps the sample's id and changes the audio behind it; New Sample appends, so
        // the result is the last one.
        std::uint32_t const result = replace ? sampleId : app->project().samples.back().id;
        EXPECT_EQ(app->project().samples.size(), replace ? 1u : 2u);
        if (!replace) {
            EXPECT_EQ(sample(result).name, "Drum-Loop no Vocals");
            EXPECT_EQ(app->pool().get(sampleId)->data, source.data) << "the source stays";
        }
        SampleAudio const& sum = *app->pool().get(result);
        EXPECT_EQ(sum.channels, 2) << "the stereo layout of the first kept stem";
        EXPECT_EQ(sum.rate, 44100u);
        EXPECT_EQ(sample(result).ch, 2);
        ASSERT_EQ(sum.data.size(), source.data.size());
        // What stays is the input without its vocals band.
        std::array<SampleAudio, 4> const bands = ScriptedSeparator::split(source);
        double worst = 0;
        for (std::size_t i = 0; i < sum.data.size(); ++i)
            worst = std::max(worst, double(std::abs(sum.data[i] - (source.data[i] - bands[0].data[i]))));
        // Adding three float bands rounds differently from subtracting one from the source, hence
        // a tolerance and not equality.
        EXPECT_LT(worst, 1e-5);
        // Points stay where they were (the whole sample, one length).
        EXPECT_EQ(sample(result).start, 1000u);
        EXPECT_EQ(sample(result).end, 30000u);
    }
}

// --- failures -------------------------------------------------------------------------------------------------

TEST_F(ProcessStems, FailuresAreToldAndTheScreenStays) {
    std::string const missing = stemWeightsPath(StemModel::Spleeter);
    struct Case {
        char const* what;
        char const* entry;
        bool noFile, damaged, allEmpty, throws, removeAll;
        std::string text;
        int runs;  // separations the run reached
    };
    // The runs column tells where each failure strikes: a missing or damaged model and an empty
    // selection stop before separating (0), while silent stems and a throw come out of a
    // separation that began (1).
    Case const cases[] = {
        {"no weights file", "Separate Stems", true, false, false, false, false,
         "Stem separation failed: stem model not found: " + missing + ".", 0},
        {"damaged weights", "Separate Stems", false, true, false, false, false,
         "Stem separation failed: stem model damaged: bad header.", 0},
        {"no stem with audio", "Separate Stems", false, false, true, false, false, "Stem separation failed.", 1},
        {"the separator throws", "Remove Stems", false, false, false, true, false, "Stem separation failed.", 1},
        {"nothing would stay", "Remove Stems", false, false, false, false, true, "Keep at least one stem.", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state clears the flags and the run count of the case before, and the factory below
        // has to be rebuilt around it.
        state = std::make_shared<ScriptedSeparator::State>();
        state->failLoad = c.damaged;
        state->allEmpty = c.allEmpty;
        state->throwInRun = c.throws;
        app->stems.make = ScriptedSeparator::factory(state);
        {
            App::Lock edit(app->locks());
            // Asking for the other kind drops the kept Spleeter separator. Otherwise that one
            // would be reused, still tied to the old state, and this case's flags would never be
            // read.
            app->sampleFamily().stems->separator(StemModel::Demucs);  // the next run makes a new one
        }
        if (c.noFile)
            fs::remove(missing);
        else
            weights(StemModel::Spleeter);
        // Copied before the run to show that a failure leaves the sample's audio untouched.
        std::vector<float> const before = app->pool().get(sampleId)->data;
        testing::internal::CaptureStderr();
        ProcessScreenA* s = run(c.entry, c.removeAll ? std::array<bool, 4>{true, true, true, true}
                                                     : std::array<bool, 4>{true, false, false, false});
        // Fetched ahead of the asserts: leaving the test with the capture still on would make the
        // next CaptureStderr abort.
        std::string const log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(screen(), s);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->busy);
        EXPECT_EQ(overlayTitle(), "STEMS");
        EXPECT_EQ(overlayText(), c.text);
        EXPECT_EQ(state->runs.load(), c.runs);
        EXPECT_EQ(sampleNames(), std::vector<std::string>{"Drum-Loop"});
        EXPECT_EQ(app->pool().get(sampleId)->data, before);
        // The message stays general for a throw; the exception's own text goes only to the log.
        if (c.throws) {
            EXPECT_NE(log.find("[orvelin] stems: stopped by an error: scripted failure\n"), std::string::npos) << log;
        }
        closeMessage();
        soft(0);
    }
}

TEST_F(ProcessStems, RunsLogTheirStartAndEnd) {
    testing::internal::CaptureStderr();
    run("Separate Stems", {false, false, true, false});
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[orvelin] stems: Spleeter, 1.0 s of audio, 3 thread(s)\n"), std::string::npos) << log;
    // The time taken differs from run to run, so the line is matched in two parts, up to the time
    // and after it. Only bass was marked, so only the third frame count is not 0.
    std::string const end = "[orvelin] stems: separate (Spleeter, ";
    std::size_t const at = log.find(end);
    ASSERT_NE(at, std::string::npos) << log;
    std::string const rest = log.substr(at + end.size());
    EXPECT_NE(rest.find(" s) ok=1 cancel=0 error='' frames=0/0/44100/0\n"), std::string::npos) << log;
}

// --- the kept separator ------------------------------------------------------------------------------------------

TEST_F(ProcessStems, CancelShowsNothingAndKeepsTheSeparatorLoaded) {
    // Makes the separator stop at a progress report, 0.25 as checked below, so that CANCEL meets a
    // run that is surely under way.
    state->holdAt = 1;
    ProcessScreenA* s = open();
    ASSERT_NE(s, nullptr);
    choose("Separate Stems");
    soft(2);
    soft(2);  // while busy: nothing
    // Frames go on being drawn while waiting. Pressing CANCEL before held is set could end the job
    // before any separation started, and runs would not be 1.
    ASSERT_TRUE(waitUntil([&] { return state->held.load(); }, [&] { frame(); }));
    EXPECT_TRUE(s->busy);
    EXPECT_TRUE(s->modal());
    EXPECT_FLOAT_EQ(s->progress.load(), 0.25f);
    soft(0);  // CANCEL
    // The flag is only a request: the worker ends at its next look at it, so finish() is still
    // needed.
    EXPECT_TRUE(s->cancel.load());
    ASSERT_TRUE(finish());
    EXPECT_EQ(screen(), s);
    EXPECT_EQ(overlayTitle(), "");
    EXPECT_EQ(sampleNames(), std::vector<std::string>{"Drum-Loop"});
    EXPECT_EQ(state->runs.load(), 1);
    ASSERT_NE(app->stems.kept(), nullptr);
    EXPECT_TRUE(app->stems.kept()->loaded());

    // The next run of the same kind skips loading.
    state->holdAt = -1;
    soft(2);
    ASSERT_TRUE(finish());
    EXPECT_EQ(screen(), nullptr);
    EXPECT_EQ(state->made.load(), 1);
    EXPECT_EQ(state->loads.load(), 1);
    EXPECT_EQ(state->runs.load(), 2);
    EXPECT_EQ(app->project().samples.size(), 5u);
}

TEST_F(ProcessStems, SwitchingModelReplacesTheSeparator) {
    weights(StemModel::Demucs);
    struct Step {
        int turns;  // MODEL detents before DO IT (a new screen starts on Spleeter)
        StemModel model;
        int made, loads;
    };
    // The counts are running totals. Only one separator is kept, so going to Demucs drops
    // Spleeter, and the way back costs a third make and load.
    Step const steps[] = {
        {0, StemModel::Spleeter, 1, 1},
        {0, StemModel::Spleeter, 1, 1},  // kept: no load
        {1, StemModel::Demucs, 2, 2},
        {0, StemModel::Spleeter, 3, 3},  // back again: loaded anew
    };
    for (Step const& step : steps) {
        ProcessScreenA* s = open();
        ASSERT_NE(s, nullptr);
        choose("Separate Stems");
        std::vector<PField> const fields = s->nav.fields();
        // Looked up by kind, so the test does not depend on where the MODEL row stands in the
        // list.
        auto const model = std::find_if(fields.begin(), fields.end(), [](PField const& f) { return f.kind == 9; });
        ASSERT_NE(model, fields.end());
        s->nav.focusIndex = int(model - fields.begin());
        if (step.turns) {
            // While editing, a turn changes the focused value; otherwise it would move the focus.
            // It is switched off again before DO IT.
            app->ui.editing = true;
            turn(step.turns);
            app->ui.editing = false;
        }
        soft(2);
        ASSERT_TRUE(finish());
        EXPECT_EQ(screen(), nullptr);
        ASSERT_NE(app->stems.kept(), nullptr);
        EXPECT_EQ(app->stems.kept()->model(), step.model);
        EXPECT_EQ(state->made.load(), step.made);
        EXPECT_EQ(state->loads.load(), step.loads);
        EXPECT_EQ(state->lastPath, stemWeightsPath(step.model));
    }
}

}  // namespace
}  // namespace orvl::test
