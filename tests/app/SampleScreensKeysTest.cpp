// The sample editor's other screens through the front panel's calls: the
// load-sample screen the sample browser opens for a WAV file, the sample
// list, and the BPM / KEY window.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "CutWav.h"
#include "PanelKeys.h"
#include "screens/sample/SampleEditOpen.h"
#include "TempRoots.h"
#include "WaitUntil.h"
#include "files/Wav.h"
#include "platform/SystemProbes.h"
#include "screens/DiskJob.h"
#include "screens/RenameScreen.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/sample/ConvertScreen.h"
#include "screens/sample/LoadSampleScreen.h"
#include "screens/sample/SampleListScreen.h"
#include "screens/sample/SampleScreen.h"
#include "screens/sample/TempoKeyScreen.h"

namespace orvl::test {
namespace {

// Drives the load, tempo/key, sample list, detection and convert screens of a running App, mostly
// by key, encoder and pad calls, and checks what they leave in the project, the audio pool, the
// overlay box and the undo name. SetUp registers one mono sample of 4410 frames, "Ramp", and the
// open helpers put the editor on it before they go on to the screen under test. Direct changes to
// the project are made under App::Lock, in a scope that ends before the next key or frame. A load
// runs as a disk job, so finishJobs() has to come before a look at its result.
class SampleScreensKeys : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        App::Lock edit(app->locks());
        SampleAudio a;
        a.rate = 44100;
        a.channels = 1;
        a.data.assign(4410, 0.5f);
        rampId = registerSample(app->project(), app->pool(), std::move(a), "Ramp");
    }
    // The hook is global state that the low-memory test sets and does not clear itself; left in
    // place, it would feed its tiny figure to the tests that run after it.
    void TearDown() override { mem::freeHook() = nullptr; }

    Project& proj() { return app->project(); }
    Program& kit() { return proj().programs.front(); }
    std::string overlayTitle() const { return app->stack.overlay ? app->stack.overlay->model.title : ""; }
    std::string overlayText() const {
        return app->stack.overlay && !app->stack.overlay->model.fields.empty() ? app->stack.overlay->model.fields[0].text : "";
    }
    // Ticks the disk job's screen until its completion has run.
    bool finishJobs() {
        // Looks the screen up anew at each call, because a tick can run the completion, which may
        // pop this screen or stack another; a pointer kept across the tick could dangle.
        auto job = [this] {
            IScreen* t = app->stack.top();
            return t && t->id() == DiskJobScreenA::kId ? t : nullptr;
        };
        // Only the top screen is looked at, so a key press that started no job also counts as
        // finished. The result says that nothing is running, not that the load worked; the test
        // has to check that itself.
        return waitUntil([&] { return job() == nullptr; },
                         [&] {
                             if (IScreen* t = job())
                                 t->tick();
                         });
    }
    // Takes interleaved values, so the frame count is the size divided by the channels: 4000
    // values in stereo make 2000 frames. With deep set the file is written as 24-bit, otherwise as
    // 16-bit, at 44100 Hz in both cases.
    std::string wav(std::string const& name, std::vector<float> const& samples, std::uint16_t channels = 1,
                    bool deep = false) {
        std::string const path = (dir / name).string();
        auto const frames = samples.size() / channels;
        EXPECT_TRUE(deep ? writeWav24(path, samples.data(), frames, channels, 44100)
                         : writeWav16(path, samples.data(), frames, channels, 44100));
        return path;
    }
    // Opens the editor on Ramp first, so that the load screen is stacked over it as it is in use.
    // The callback is optional and gets the id of the sample that was loaded. Returns null when
    // something other than the load screen ends up on top, which is why callers assert the pointer
    // before they use it.
    LoadSampleScreenA* openLoad(std::string const& path, SampleLoaded loaded = {}) {
        openSampleEdit(app->host(), rampId, 0, true);
        {
            App::Lock edit(app->locks());
            app->host().open(kOpenLoadSample, LoadSampleRequest{path, std::move(loaded)});
        }
        frame();
        return dynamic_cast<LoadSampleScreenA*>(top());
    }
    // Reaches the window by the editor's own shifted soft key rather than by opening its id, so
    // the key's wiring is under test too. Null if another screen came up.
    TempoKeyScreenA* openTempoKey() {
        openSampleEdit(app->host(), rampId, 0, true);
        shiftSoft(1);
        return dynamic_cast<TempoKeyScreenA*>(top());
    }
    SampleListScreenA* openList() {
        openSampleEdit(app->host(), rampId, 0, true);
        soft(0);
        return dynamic_cast<SampleListScreenA*>(top());
    }
    // Rate and channels stay at the defaults of SampleAudio; the tests that use this care about
    // the sample's name and id, not its sound.
    static SampleAudio shortAudio() {
        SampleAudio a;
        a.data.assign(100, 0.1f);
        return a;
    }
    // Compares the name exactly, case included, and returns null when there is no such sample. The
    // pointer goes into the project's own list, so fetch it again after a step that adds or
    // removes samples.
    Sample const* named(std::string const& name) {
        for (Sample const& s : proj().samples)
            if (s.name == name)
                return &s;
        return nullptr;
    }

    TempDir dir;
    std::uint32_t rampId = 0;
};

// --- loading ------------------------------------------------------------------------------------------------

TEST_F(SampleScreensKeys, LoadFilesTheFileUnderItsNameAndPutsItOnThePad) {
    struct Case {
        char const* file;
        bool deep;
        std::uint16_t channels;
    };
    // The two cases differ in depth and channels but both hold 2000 frames: 2000 values for the
    // mono file and 4000 for the stereo one. A loader that took values for frames would report
    // 4000 for the second.
    for (Case const c : {Case{"Kick 16.wav", false, 1}, Case{"Stereo 24.wav", true, 2}}) {
        SCOPED_TRACE(c.file);
        std::vector<float> samples(2000u * c.channels);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = (static_cast<float>(i % 100) - 50.0f) / 100.0f;
        std::string const path = wav(c.file, samples, c.channels, c.deep);
        std::uint32_t told = 0;
        // The callback notes the id it is given, which is compared below with the id of the sample
        // found by name. told starts at 0 in each case, so an id from the case before cannot pass.
        LoadSampleScreenA* screen = openLoad(path, [&](std::uint32_t id) { told = id; });
        ASSERT_NE(screen, nullptr);
        {
            App::Lock edit(app->locks());
            // Emptied so that the single layer found on this pad after the load must be the one
            // that the load put there, also in the second case, where the first has already filled
            // the pad.
            kit().pads[3].layers.clear();
        }
        hit(3);  // a pad hit picks the target
        EXPECT_EQ(screen->nav.pad, 3);
        soft(2);
        ASSERT_TRUE(finishJobs());
        frame();
        // The sample is named after the file without its extension: "Kick 16.wav" gives "Kick 16".
        std::string const name = std::filesystem::path(c.file).stem().string();
        Sample const* s = named(name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(told, s->id);
        EXPECT_EQ(s->file, path);
        EXPECT_EQ(s->frames, 2000u);
        EXPECT_EQ(s->ch, c.channels);
        ASSERT_NE(app->pool().get(s->id), nullptr);
        EXPECT_EQ(app->pool().get(s->id)->frames(), 2000u);
        ASSERT_EQ(kit().pads[3].layers.size(), 1u);
        EXPECT_EQ(kit().pads[3].layers[0].sample, s->id);
        EXPECT_EQ(kit().pads[3].layers[0].sliceN, -1);
        EXPECT_NE(top(), screen);  // popped
    }
}

// The stem "RAMP" matches "Ramp" when case is ignored, so the load takes over the existing sample:
// id and name stay, while the audio, the frame count and the file path change. Layers that refer
// to the id therefore play the new audio without being touched.
TEST_F(SampleScreensKeys, LoadByANameInAnotherCaseReplacesThatSamplesAudio) {
    // 300 frames against Ramp's 4410, so the count alone tells whether the old or the new audio is
    // in place.
    std::string const path = wav("RAMP.wav", std::vector<float>(300, -0.25f));
    LoadSampleScreenA* screen = openLoad(path);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->nav.view().nameInUse);
    EXPECT_EQ(screen->nav.pad, -1);
    std::size_t const before = proj().samples.size();
    {
        App::Lock edit(app->locks());
        Layer l;
        l.sample = rampId;
        // One layer that already plays Ramp. With no pad chosen the load must neither add a second
        // layer nor take this one away.
        kit().pads[0].layers = {l};
    }
    soft(2);
    ASSERT_TRUE(finishJobs());
    EXPECT_EQ(proj().samples.size(), before);
    Sample const* s = proj().findSample(rampId);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, "Ramp");
    EXPECT_EQ(s->frames, 300u);
    EXPECT_EQ(s->file, path);
    ASSERT_NE(app->pool().get(rampId), nullptr);
    EXPECT_EQ(app->pool().get(rampId)->frames(), 300u);
    EXPECT_EQ(kit().pads[0].layers.size(), 1u);  // "None": no pad touched
}

// A file cut short inside its audio loads what it holds and says so, in the
// words and the log line of a project's load; a whole file says nothing.
TEST_F(SampleScreensKeys, ALoadOfAFileCutShortKeepsWhatItHoldsAndSaysSo) {
    struct Case {
        char const* file;
        bool cut;
        std::uint64_t frames;
        char const* title;  // "" no box
        char const* text;
    };
    for (Case const c : {Case{"Whole.wav", false, 2000, "", ""},
                         Case{"Halved.wav", true, 1000, "SAMPLE LOADED", "1 file cut short."}}) {
        SCOPED_TRACE(c.file);
        std::string const path = wav(c.file, std::vector<float>(2000, 0.25f));
        if (c.cut) {
            ASSERT_TRUE(cutInsideData(path));
        }
        LoadSampleScreenA* screen = openLoad(path);
        ASSERT_NE(screen, nullptr);
        // The capture has to end before the first ASSERT that can leave the test, so the result of
        // finishJobs() is kept in a variable and checked only after the log has been fetched.
        testing::internal::CaptureStderr();
        soft(2);
        bool const finished = finishJobs();
        std::string const log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(finished);
        Sample const* s = named(std::filesystem::path(c.file).stem().string());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->frames, c.frames);
        ASSERT_NE(app->pool().get(s->id), nullptr);
        EXPECT_EQ(app->pool().get(s->id)->frames(), c.frames);
        EXPECT_EQ(overlayTitle(), c.title);
        EXPECT_EQ(overlayText(), c.text);
        // The whole line is matched, with folder, file name and line end. The shorter search for
        // "cut short" below it catches the whole file being reported in some other wording.
        std::string const line = "[orvelin] sample: 1 sample file cut short in " + dir.path().string() + ": " +
                                 c.file + "\n";
        EXPECT_EQ(log.find(line) != std::string::npos, c.cut) << log;
        EXPECT_EQ(log.find("cut short") != std::string::npos, c.cut) << log;
        // Only the cut file brings up a box. It is answered here so that it cannot still be open
        // if another case follows.
        if (app->stack.overlay)
            app->overlaySoftKey(2);
    }
}

// Two refusals at different points. The broken file is found out by the disk job, so finishJobs()
// comes before the checks; the lack of memory is reported on the key press itself, with no job to
// wait for. Both leave the sample count as it was and the load screen on top, so the user can
// choose again.
TEST_F(SampleScreensKeys, ALoadThatCannotGoAheadLeavesTheProjectAndTheScreen) {
    std::string const bad = (dir / "Broken.wav").string();
    std::ofstream(bad) << "not a wave file at all";
    std::size_t const before = proj().samples.size();
    LoadSampleScreenA* screen = openLoad(bad);
    ASSERT_NE(screen, nullptr);
    soft(2);
    ASSERT_TRUE(finishJobs());
    EXPECT_EQ(overlayTitle(), "LOAD");
    EXPECT_EQ(overlayText(), "Load failed: the file could not be read.");
    EXPECT_EQ(proj().samples.size(), before);
    EXPECT_EQ(top(), screen);
    app->overlaySoftKey(2);

    std::string const good = wav("Fine.wav", std::vector<float>(3000, 0.1f));
    screen = openLoad(good);
    ASSERT_NE(screen, nullptr);
    // Set only after the screen is open, so that the figure is in force when LOAD is pressed.
    // TearDown takes the hook out again.
    mem::freeHook() = [] { return 10ul; };
    soft(2);
    EXPECT_EQ(overlayTitle(), "LOW MEMORY");
    EXPECT_EQ(overlayText(), "Not enough memory to load sample.");
    EXPECT_EQ(top(), screen);
    EXPECT_EQ(proj().samples.size(), before);
}

// --- BPM / KEY --------------------------------------------------------------------------------------------

TEST_F(SampleScreensKeys, TempoKeyWindowSetsTempoKeyAndRootAsOneStep) {
    {
        App::Lock edit(app->locks());
        // A tempo of 0 and a key of -1 are the unknown values, and both show as "?". The root has
        // no such state and starts at 60.
        proj().findSample(rampId)->bpm = 0;
        proj().findSample(rampId)->root = 60;
        proj().findSample(rampId)->key = -1;
    }
    TempoKeyScreenA* screen = openTempoKey();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->model.title, "BPM / KEY");
    frame();
    EXPECT_EQ(screen->model.fields[0].text, "?");
    push();  // edit the BPM row
    // Turning down from "?" stays there; the first step up lands on 120.0. From then on a step is
    // 0.1, so five more give 120.5.
    turn(-1);
    frame();
    EXPECT_EQ(screen->model.fields[0].text, "?");
    turn(1);
    frame();
    EXPECT_EQ(screen->model.fields[0].text, "120.0");
    turn(5);
    frame();
    EXPECT_EQ(screen->model.fields[0].text, "120.5");
    // Far past the lower end, to show that the tempo stops at 20.0. The 1005 steps up that follow
    // add 100.5 and so return it to 120.5, the value that is checked after the save.
    app->onEncoder(-20000);
    frame();
    EXPECT_EQ(screen->model.fields[0].text, "20.0");  // never back to "?"
    app->onEncoder(1005);
    push();
    // The key row: A minor moves the root C3 to A3.
    turn(1);
    push();
    // The row starts on "?" at index 0, so 22 steps reach index 22, which is stored as key 21, one
    // less than the index. The root follows from 60 to 69, nine semitones up from C to A.
    turn(22);
    EXPECT_EQ(screen->model.fields[1].options[static_cast<std::size_t>(screen->model.fields[1].index)], "A min");
    EXPECT_EQ(screen->model.fields[2].index, 69);
    soft(2);
    Sample const* s = proj().findSample(rampId);
    EXPECT_DOUBLE_EQ(s->bpm, 120.5);
    EXPECT_EQ(s->key, 21);
    EXPECT_EQ(s->root, 69);
    // One undo() brings tempo, key and root back together, which shows that the window filed them
    // as a single step. The sample is looked up again afterwards instead of reusing the pointer
    // from before the undo.
    app->undoCommit();
    EXPECT_EQ(lastUndoName(), "BPM / Key");
    app->undo();
    s = proj().findSample(rampId);
    EXPECT_EQ(s->bpm, 0.0);
    EXPECT_EQ(s->key, -1);
    EXPECT_EQ(s->root, 60);
}

TEST_F(SampleScreensKeys, TempoKeyWindowWithoutChangesWritesOnlyTheRoot) {
    {
        App::Lock edit(app->locks());
        Sample* s = proj().findSample(rampId);
        // Has more decimals than the window shows. If the window wrote back its displayed "95.0",
        // the stored 95.04 would be lost; an untouched row must leave its value exactly as it was.
        s->bpm = 95.04;
        s->key = 3;
        s->root = 40;
    }
    TempoKeyScreenA* screen = openTempoKey();
    ASSERT_NE(screen, nullptr);
    frame();
    EXPECT_EQ(screen->model.fields[0].text, "95.0");
    turn(2);
    push();
    turn(-3);  // the root only: "?" is not chosen, the key stays
    soft(2);
    Sample const* s = proj().findSample(rampId);
    EXPECT_DOUBLE_EQ(s->bpm, 95.04);
    EXPECT_EQ(s->key, 3);
    EXPECT_EQ(s->root, 37);

    // Choosing "?" leaves the root alone; a sample deleted before DO IT is not written.
    screen = openTempoKey();
    ASSERT_NE(screen, nullptr);
    turn(1);
    push();
    // Key 3 sits at index 4, so 30 steps down run into the end of the row and stop at "?". The
    // root stays on the 37 saved above, since an unknown key has no note to move it to.
    turn(-30);
    EXPECT_EQ(screen->model.fields[1].index, 0);
    EXPECT_EQ(screen->model.fields[2].index, 37);
    {
        App::Lock edit(app->locks());
        // The window is still open on the id that goes away here. DO IT must cope with finding no
        // such sample, and must not bring it back.
        std::erase_if(proj().samples, [&](Sample const& x) { return x.id == rampId; });
    }
    soft(2);
    EXPECT_EQ(proj().findSample(rampId), nullptr);
}

// The lock is held from the start of the detection until the sample is gone, and the copy to
// compare with is taken after the delete. Frames then run until the editor no longer waits for a
// result, so a late result that was written to some sample would show up as a difference.
TEST_F(SampleScreensKeys, DetectionOfASampleDeletedBeforeItsResultChangesNothing) {
    openSampleEdit(app->host(), rampId, 0, true);
    SampleScreenA& editor = *app->padKeys.sampleScreen();
    Project before;
    {
        App::Lock edit(app->locks());
        editor.startDetect();  // no frame in between: the result cannot land before the delete
        ASSERT_TRUE(editor.detectPending());
        std::erase_if(proj().samples, [&](Sample const& x) { return x.id == rampId; });
        before = proj();
    }
    ASSERT_TRUE(waitUntil([&] { return !editor.detectPending(); }, [this] { frame(); }));
    EXPECT_EQ(proj().samples, before.samples);  // no sample took the result
}

// --- the sample list --------------------------------------------------------------------------------------

TEST_F(SampleScreensKeys, SampleListPicksCopiesAndFindsUnusedSamples) {
    std::uint32_t other = 0;
    {
        App::Lock edit(app->locks());
        other = registerSample(proj(), app->pool(), shortAudio(), "abc");
        Layer l;
        l.sample = rampId;
        kit().pads[0].layers = {l};
    }
    // Ramp is on a pad and "abc" is on none, so the unused list holds just the new one.
    EXPECT_EQ(SampleListScreenA::unusedSamples(proj()), (std::vector<std::uint32_t>{other}));
    SampleListScreenA* list = openList();
    ASSERT_NE(list, nullptr);
    // In plain byte order "R" comes before "a", so Ramp at index 1 shows that the list sorts
    // without regard to case.
    EXPECT_EQ(list->focus, 1);  // "abc" sorts before "Ramp"
    turn(-5);
    EXPECT_EQ(list->focus, 0);
    soft(2);  // COPY: the name entry proposes a free name
    auto* rename = dynamic_cast<RenameScreenA*>(top());
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->title, "Copy Sample");
    soft(2);
    Sample const* copy = named("abc 2");
    ASSERT_NE(copy, nullptr);
    // Both ids share one audio buffer, so a copy costs no second block of memory. The new row
    // lands between "abc" and "Ramp", and the focus moves to it at index 1.
    EXPECT_EQ(app->pool().share(copy->id), app->pool().share(other));  // one buffer
    EXPECT_EQ(list->focus, 1);
    push();  // pick the copy for the editor
    EXPECT_EQ(app->padKeys.sampleScreen()->nav.sampleId, copy->id);
}

// Ramp is on two layers of pad 0 and one of pad 1, and the number in the question counts those
// layers: 2 + 1 = 3. Deleting takes out the layers with the sample and its pool entry, while the
// other sample's layer between them stays. That layer also keeps the first purge from finding
// anything; once it is cleared, the second purge has one sample to remove.
TEST_F(SampleScreensKeys, SampleListDeleteCountsLayersAndPurgeTakesTheUnused) {
    std::uint32_t other = 0;
    {
        App::Lock edit(app->locks());
        other = registerSample(proj(), app->pool(), shortAudio(), "Other");
        Layer ramp;
        ramp.sample = rampId;
        Layer keep;
        keep.sample = other;
        kit().pads[0].layers = {ramp, keep, ramp};
        kit().pads[1].layers = {ramp};
    }
    SampleListScreenA* list = openList();
    ASSERT_NE(list, nullptr);
    list->focus = 1;  // "Ramp"
    shiftSoft(2);
    EXPECT_EQ(overlayTitle(), "DELETE SAMPLE");
    EXPECT_EQ(overlayText(), "Delete Ramp? 3 pads play it.");
    app->overlaySoftKey(2);
    frame();
    EXPECT_EQ(proj().findSample(rampId), nullptr);
    EXPECT_EQ(app->pool().get(rampId), nullptr);
    ASSERT_EQ(kit().pads[0].layers.size(), 1u);
    EXPECT_EQ(kit().pads[0].layers[0].sample, other);
    EXPECT_TRUE(kit().pads[1].layers.empty());
    // One row is left, so the focus has to come back from 1 to 0.
    EXPECT_EQ(list->focus, 0);

    shiftSoft(1);
    EXPECT_EQ(overlayTitle(), "PURGE");
    EXPECT_EQ(overlayText(), "There are no unused samples in this project.");
    app->overlaySoftKey(2);
    {
        App::Lock edit(app->locks());
        kit().pads[0].layers.clear();
    }
    shiftSoft(1);
    EXPECT_EQ(overlayText(), "Purge 1 unused sample?");
    app->overlaySoftKey(2);
    frame();
    EXPECT_TRUE(proj().samples.empty());
    EXPECT_EQ(app->pool().get(other), nullptr);
}

// --- convert --------------------------------------------------------------------------------------------

class ConvertKeys : public SampleScreensKeys {
protected:
    // Gives Ramp evenly spaced slices, 200 frames apart, and a tempo to be carried over to the
    // pads. With 16 slices the last starts at 3000, inside the 4410 frames; more than 23 would
    // start beyond the end.
    ConvertScreenA* openConvert(int slices) {
        {
            App::Lock edit(app->locks());
            std::vector<std::uint64_t> starts;
            for (int i = 0; i < slices; ++i)
                starts.push_back(static_cast<std::uint64_t>(i) * 200);
            proj().findSample(rampId)->slices = starts;
            proj().findSample(rampId)->bpm = 93.0;
        }
        openSampleEdit(app->host(), rampId, 0, true);
        {
            App::Lock edit(app->locks());
            app->host().open(ScreenId::convert);
        }
        frame();
        return dynamic_cast<ConvertScreenA*>(top());
    }
    Program const* program(std::string const& name) {
        for (Program const& p : proj().programs)
            if (p.name == name)
                return &p;
        return nullptr;
    }
};

// With pad parameters each of the 16 slices gets a pad whose layer holds its own start and end,
// marked by a sliceN of -2. Without them the layers name a slice by number, and all 128 pads are
// filled although the sample has only 16 slices. Either way the new program becomes the armed
// track's program.
TEST_F(ConvertKeys, NewProgramOfSixteenSlicesBothWays) {
    for (bool padParameters : {true, false}) {
        SCOPED_TRACE(padParameters);
        ConvertScreenA* screen = openConvert(16);
        ASSERT_NE(screen, nullptr);
        // Read before the key press, because a successful convert leaves this screen and the name
        // is needed to find the new program.
        std::string const name = screen->nav.name.trimmedName();
        screen->nav.type = padParameters;
        soft(2);
        Program const* made = program(name);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->type, ProgramType::Drum);
        Track const* armed = app->host().armedTrack();
        ASSERT_NE(armed, nullptr);
        EXPECT_EQ(armed->program, made->id);
        Sample const& s = *proj().findSample(rampId);
        int const filled = padParameters ? 16 : 128;
        for (int i = 0; i < 128; ++i) {
            Pad const& pad = made->pads[static_cast<std::size_t>(i)];
            if (i >= filled) {
                EXPECT_TRUE(pad.layers.empty()) << i;
                continue;
            }
            ASSERT_EQ(pad.layers.size(), 1u) << i;
            Layer const& l = pad.layers[0];
            EXPECT_EQ(l.sample, rampId);
            EXPECT_EQ(pad.polyphony, 1);
            EXPECT_EQ(pad.sampleBpm, 93.0);
            if (padParameters) {
                // 4410 is Ramp's length in frames as set up by the fixture, the same bound that
                // the convert has to use for the regions to agree.
                PlayRegion const r = sliceRegion(s, i, 4410);
                EXPECT_EQ(l.sliceN, -2);
                EXPECT_EQ(l.sliceStart, r.start);
                EXPECT_EQ(l.sliceEnd, r.end);
            } else {
                EXPECT_EQ(l.sliceN, i);
                EXPECT_EQ(l.sliceStart, 0u);
            }
        }
        EXPECT_NE(top(), screen);
    }
}

TEST_F(ConvertKeys, ExistingProgramFromH10AndATakenName) {
    {
        App::Lock edit(app->locks());
        Layer a;
        // An id that is not Ramp's, so old layers can be told from new ones. The three on pad 121
        // must give way to one, and the one on pad 120, just before the first pad, must survive.
        a.sample = 555;
        kit().pads[121].layers = {a, a, a};
        kit().pads[120].layers = {a};
    }
    ConvertScreenA* screen = openConvert(16);
    ASSERT_NE(screen, nullptr);
    screen->nav.target = 1;  // "Kit"
    screen->nav.firstPad = 121;
    soft(2);
    // H10 is index 121, seven banks of 16 pads and nine more. Only pads 121 to 127 are left from
    // there, so seven of the 16 slices are placed and the rest are dropped.
    for (int i = 0; i < 7; ++i) {
        Pad const& pad = kit().pads[static_cast<std::size_t>(121 + i)];
        ASSERT_EQ(pad.layers.size(), 1u) << i;
        EXPECT_EQ(pad.layers[0].sample, rampId);
        EXPECT_EQ(pad.layers[0].sliceN, i);
    }
    ASSERT_EQ(kit().pads[120].layers.size(), 1u);
    EXPECT_EQ(kit().pads[120].layers[0].sample, 555u);

    screen = openConvert(4);
    ASSERT_NE(screen, nullptr);
    // Differs from the program "Kit" in case only, and still counts as taken. The refusal adds no
    // program and keeps the screen open for another name.
    screen->nav.name = ProjectSaveNav("KIT", false, ConvertNav::kWidth, nameCharset());
    std::size_t const programs = proj().programs.size();
    soft(2);
    EXPECT_EQ(overlayTitle(), "CONVERT");
    EXPECT_EQ(overlayText(), "Name already in use.");
    EXPECT_EQ(proj().programs.size(), programs);
    EXPECT_EQ(top(), screen);
}

}  // namespace
}  // namespace orvl::test
