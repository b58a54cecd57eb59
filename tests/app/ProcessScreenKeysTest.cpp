// The process screen through the front panel's calls: PROCESS in the sample
// editor, DO IT, PREVIEW held or tapped, CANCEL, the memory guard and the
// failures the user reads; then the results taken into the project with the
// real built-in processes.

#include <gtest/gtest.h>

#include <vector>

#include "ProcessFixture.h"
#include "screens/sample/SampleEditOpen.h"

namespace orvl::test {
namespace {

// --- opening ------------------------------------------------------------------------------------------------

TEST_F(ProcessKeys, ProcessKeyOpensTheScreenWithSlotsSetFromTheSample) {
    {
        App::Lock edit(app->locks());
        sample().bpm = 96.0;
    }
    ProcessScreenA* s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id(), ScreenId::process);
    EXPECT_FALSE(s->nav.forSlice);
    EXPECT_EQ(s->nav.entries.back().name, "Bass Tone Extractor");
    // Every listed process has its slot; Time Stretch starts from the sample's tempo.
    for (ProcessNav::Entry const& e : s->nav.entries) {
        // An entry may have no plug-in behind it, and then there is no id to look a slot up by.
        if (e.plugin) {
            EXPECT_EQ(s->nav.slots.count(e.plugin->id), 1u) << e.name;
        }
    }
    choose("Time Stretch");
    EXPECT_DOUBLE_EQ(s->nav.value(s->nav.entry().plugin->params[1].id), 96.0);
    EXPECT_EQ(s->nav.name.trimmedName(), "Drum-Loop Time Stretch");
    // In CHOP only the processes that keep to a slice are offered.
    soft(0);
    // screen() casts the top of the stack, so null here means that CANCEL took the process screen
    // off it.
    ASSERT_EQ(screen(), nullptr);
    s = open(1);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->nav.forSlice);
    // An entry without a plug-in fails this check too, so the CHOP list has to consist of plug-in
    // processes alone.
    for (ProcessNav::Entry const& e : s->nav.entries)
        EXPECT_TRUE(e.plugin && ProcessNav::forSliceId(e.plugin->id)) << e.name;
}

// --- running ----------------------------------------------------------------------------------------------------

TEST_F(ProcessKeys, DoItTwiceStartsOneJobAndCancelLeavesTheProjectAlone) {
    // HeldProcess keeps its flags in static members shared by the tests. record() clears them,
    // shutting the gate and setting the run count to 0, so it has to come before a test changes or
    // reads them.
    ListedPlugin held(HeldProcess::record("test.held", "Held", true), ListedPlugin::List::Processes);
    ProcessScreenA* s = open();
    ASSERT_NE(s, nullptr);
    choose("Held");
    std::size_t const samples = app->project().samples.size();
    std::vector<float> const before = app->pool().get(sampleId)->data;
    soft(2);
    soft(2);  // while busy: nothing
    // The cancelled flag is set inside the run, when progress() returns false. CANCEL therefore
    // waits until the run has begun; the shut gate keeps it from finishing first.
    ASSERT_TRUE(waitUntil([] { return HeldProcess::started.load(); }));
    EXPECT_TRUE(s->busy);
    EXPECT_TRUE(s->modal());
    soft(0);  // CANCEL
    ASSERT_TRUE(finish());
    EXPECT_TRUE(HeldProcess::cancelled.load());
    EXPECT_EQ(HeldProcess::runs.load(), 1);
    EXPECT_EQ(screen(), s);  // the screen stays, nothing shown, nothing changed
    EXPECT_EQ(overlayTitle(), "");
    EXPECT_EQ(app->project().samples.size(), samples);
    EXPECT_EQ(app->pool().get(sampleId)->data, before);

    // Once more, let through: one job, one new sample.
    soft(2);
    // The second press must again be ignored: a queued job would push the count past 2, or add a
    // second sample.
    soft(2);
    // The started flag is still true from the cancelled run, so the count is what shows that the
    // new run has begun: one cancelled plus one now makes 2.
    ASSERT_TRUE(waitUntil([] { return HeldProcess::runs.load() == 2; }));
    HeldProcess::gate.store(true);
    ASSERT_TRUE(finish());
    EXPECT_EQ(HeldProcess::runs.load(), 2);
    EXPECT_EQ(screen(), nullptr);
    EXPECT_EQ(app->project().samples.size(), samples + 1);
    EXPECT_EQ(app->project().samples.back().name, "Drum-Loop Held");
}

// A tap lets the preview sound once the job is done. A hold of 500 ms ends with the release, and
// when the job is still running at that moment its result must not be heard at all.
TEST_F(ProcessKeys, PreviewHeldWhileBusyPlaysNothingATapPlays) {
    ListedPlugin held(HeldProcess::record("test.held", "Held", true), ListedPlugin::List::Processes);
    struct Case {
        std::uint32_t heldMs;
        bool plays;
    };
    for (Case const c : {Case{500, false}, Case{120, true}}) {
        SCOPED_TRACE(c.heldMs);
        // The previous case left the gate open. It is shut again so that the job is still running
        // when PREVIEW is released.
        HeldProcess::gate.store(false);
        ProcessScreenA* s = open();
        ASSERT_NE(s, nullptr);
        choose("Held");
        soft(1, c.heldMs);
        ASSERT_TRUE(s->busy);
        // The release cannot stop a voice that does not exist yet, so the screen remembers the
        // wish until the job ends.
        EXPECT_EQ(s->stopPreviewWhenDone, !c.plays);
        HeldProcess::gate.store(true);
        ASSERT_TRUE(finish());
        periods(1);
        EXPECT_EQ(previewVoice() != nullptr, c.plays);
        // The held case must not leave its result in the pool either, even though the run went
        // through to the end.
        EXPECT_EQ(app->pool().get(kProcessPreviewId) != nullptr, c.plays);
        EXPECT_EQ(screen(), s);  // a preview keeps the screen
        soft(0);
        EXPECT_EQ(screen(), nullptr);
        EXPECT_EQ(app->pool().get(kProcessPreviewId), nullptr);  // gone with the screen
    }
}

TEST_F(ProcessKeys, PreviewsPlayTheSpanOfTheirResult) {
    // params holds pairs of parameter index and value for setParam; from and to are frames in the
    // result, not in the source. For Time Stretch at 200 percent the 10000 frames of the range
    // become 20000, so the voice plays 10000 to 30000, and the whole result has 44100 + 10000 =
    // 54100 frames.
    struct Case {
        char const* process;
        std::vector<std::pair<std::size_t, double>> params;
        std::uint64_t from, to, frames;
    };
    // START 10000, END 20000 of 44100 frames.
    Case const cases[] = {
        {"Normalize", {}, 10000, 20000, 44100},                  // the range, in place
        {"Time Stretch", {{0, 1}, {3, 200}}, 10000, 30000, 54100},  // the range, twice as long
        {"Copy", {}, 0, 44100, 44100},                            // the whole result
    };
    app->host().browserSettings().previewVolume = 50;  // a preview sounds at (50 / 100)^2
    for (Case const& c : cases) {
        SCOPED_TRACE(c.process);
        // open() would press PROCESS straight away; here START and END have to be set in the
        // editor before that.
        openSampleEdit(app->host(), sampleId, 0, true);
        {
            App::Lock edit(app->locks());
            editor().setStart(10000);
            editor().setEnd(20000);
        }
        soft(2);
        ProcessScreenA* s = screen();
        ASSERT_NE(s, nullptr);
        choose(c.process);
        for (auto const& [i, v] : c.params)
            setParam(i, v);
        soft(1);
        ASSERT_TRUE(finish());
        EXPECT_EQ(overlayTitle(), "");
        ASSERT_NE(app->pool().get(kProcessPreviewId), nullptr);
        EXPECT_EQ(app->pool().get(kProcessPreviewId)->frames(), c.frames);
        periods(1);
        Voice const* v = previewVoice();
        ASSERT_NE(v, nullptr);
        EXPECT_DOUBLE_EQ(v->start, double(c.from));
        EXPECT_DOUBLE_EQ(v->end, double(c.to));
        EXPECT_FLOAT_EQ(v->gain, 0.25f);
        EXPECT_EQ(sample().frames, kFrames);  // a preview changes nothing
        soft(0);
    }
}

TEST_F(ProcessKeys, InChopAProcessWorksOnTheSelectedSlice) {
    openSampleEdit(app->host(), sampleId, 1, true);
    {
        App::Lock edit(app->locks());
        sample().slices = {0, 10000, 30000};
        sample().chopEnd = 0;
        sample().sliceLink = Sample::SliceLink::Thru;  // to the end cap: a process stops at the next slice
        // Slice 1 runs from its own start, 10000, to the start of slice 2, 30000.
        editor().slice = 1;
    }
    soft(2);
    ProcessScreenA* s = screen();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->nav.forSlice);
    choose("Normalize");
    soft(1);
    ASSERT_TRUE(finish());
    EXPECT_EQ(s->rangeStart, 10000u);
    EXPECT_EQ(s->rangeEnd, 30000u);
    periods(1);
    Voice const* v = previewVoice();
    ASSERT_NE(v, nullptr);
    // Normalize keeps the length, so the slice lies at the same frames in the result and the voice
    // plays just that part of it.
    EXPECT_DOUBLE_EQ(v->start, 10000.0);
    EXPECT_DOUBLE_EQ(v->end, 30000.0);
}

TEST_F(ProcessKeys, ANewSampleMadeInChopModeComesBackChopped) {
    openSampleEdit(app->host(), sampleId, 1, true);
    {
        App::Lock edit(app->locks());
        sample().slices = {0, 10000, 30000};
        sample().chopEnd = 0;
        editor().slice = 1;
    }
    soft(2);
    ASSERT_NE(screen(), nullptr);
    choose("Extract");
    soft(2);
    ASSERT_TRUE(finish());
    ASSERT_EQ(screen(), nullptr);
    Sample const& made = app->project().samples.back();
    // Had no sample been added, back() would be the source itself and the checks below would look
    // at the wrong one.
    ASSERT_NE(made.id, sampleId);
    ASSERT_EQ(editor().sampleId, made.id);
    EXPECT_EQ(editor().mode, 1u);
    EXPECT_FALSE(made.slices.empty()) << "the pads play its slices at once";
}

// Checks the guard at its exact edge for each process: one byte short is refused with a message
// and no job, the exact need is let through.
TEST_F(ProcessKeys, LowMemoryRefusesBeforeAnyCopy) {
    std::uint64_t const n = kFrames;  // mono: one float a frame
    struct Case {
        char const* process;
        std::vector<std::pair<std::size_t, double>> params;
        // The needs fit one copy of the source plus two of the result. With n at 44100 frames, one
        // copy is 176400 bytes: Normalize takes 1 + 2 = 3 copies, Resample to 88200 takes 1 + 2 *
        // 2 = 5, and a stretch to three times the length 1 + 2 * 3 = 7. Separate Stems counts
        // differently, at ten copies.
        std::uint64_t need;  // bytes
    };
    Case const cases[] = {
        {"Normalize", {}, 3 * n * 4},                          // three copies
        {"Resample", {{0, 88200}}, 5 * n * 4},                 // two copies at twice the rate
        {"Time Stretch", {{0, 1}, {3, 300}}, 7 * n * 4},       // by length: three times as long
        {"Time Stretch", {{0, 0}, {1, 120}, {2, 40}}, 7 * n * 4},  // by tempo: 120 to 40
        {"Separate Stems", {}, 10 * n * 4},                    // four stems and six
    };
    for (Case const& c : cases) {
        for (bool enough : {false, true}) {
            SCOPED_TRACE(std::string(c.process) + (enough ? " enough" : " short"));
            ProcessScreenA* s = open();
            ASSERT_NE(s, nullptr);
            choose(c.process);
            for (auto const& [i, v] : c.params)
                setParam(i, v);
            std::uint64_t const free = enough ? c.need : c.need - 1;
            // The guard holds kReserve back from what the hook reports. Adding it here makes free
            // the amount a job may really use, so that need - 1 and need fall on either side of
            // the limit.
            mem::freeHook() = [free] { return static_cast<unsigned long>(free + mem::kReserve); };
            soft(2);
            EXPECT_EQ(overlayTitle() == "LOW MEMORY", !enough);
            if (!enough) {
                EXPECT_EQ(overlayText(), "Not enough memory to perform sample edit processing.");
                EXPECT_FALSE(s->busy);
                app->stack.closeOverlay();
            }
            mem::freeHook() = nullptr;
            ASSERT_TRUE(finish());
            // A refusal leaves the screen open, while a finished job may have closed it or shown a
            // message. Both are cleared so that the next case starts from the editor.
            if (screen())
                soft(0);
            if (app->stack.overlay)
                app->stack.closeOverlay();
        }
    }
}

TEST_F(ProcessKeys, FailuresAreToldAndTheScreenStays) {
    // With starts false the record has no instance and its factory returns null. The failure is
    // known as soon as DO IT is pressed, which is why busy is checked without waiting for a job.
    ListedPlugin dead(HeldProcess::record("test.dead", "Dead Card", false), ListedPlugin::List::Processes);
    ProcessScreenA* s = open();
    ASSERT_NE(s, nullptr);
    choose("Dead Card");
    soft(2);
    EXPECT_FALSE(s->busy);
    EXPECT_EQ(overlayTitle(), "PROCESS");
    EXPECT_EQ(overlayText(), "Dead Card failed: the plugin did not start.");
    app->stack.closeOverlay();
    frame();

    // A range process over an empty range (points read from a file the editor has not tidied).
    soft(0);
    openSampleEdit(app->host(), sampleId, 0, true);
    {
        App::Lock edit(app->locks());
        // Written straight into the sample, so START can lie behind END when the process screen
        // opens.
        sample().start = 30000;
        sample().end = 20000;
    }
    soft(2);
    choose("Normalize");
    soft(2);
    ASSERT_TRUE(finish());
    EXPECT_EQ(overlayTitle(), "PROCESS");
    EXPECT_EQ(overlayText(), "Set START before END first.");
    EXPECT_NE(screen(), nullptr);
}

TEST_F(ProcessKeys, ARunThatThrowsIsLoggedAndFails) {
    ListedPlugin held(HeldProcess::record("test.held", "Held", true), ListedPlugin::List::Processes);
    // This has to follow record(), which sets throws back to false.
    HeldProcess::throws.store(true);
    ProcessScreenA* s = open();
    ASSERT_NE(s, nullptr);
    choose("Held");
    std::size_t const samples = app->project().samples.size();
    // Capturing starts before DO IT and is read after the job has ended, so the line logged in
    // between is caught. The search below allows for other output around it.
    testing::internal::CaptureStderr();
    soft(2);
    ASSERT_TRUE(finish());
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[orvelin] process: stopped by an error: the held run broke\n"), std::string::npos) << log;
    EXPECT_EQ(overlayTitle(), "PROCESS");
    // The text of the exception goes to the log; the user reads just the name of the process.
    EXPECT_EQ(overlayText(), "Held failed.");
    EXPECT_EQ(screen(), s);
    EXPECT_EQ(app->project().samples.size(), samples);
}

// --- applying -----------------------------------------------------------------------------------------------------

TEST_F(ProcessKeys, ReplaceOfAnotherLengthMovesEveryPointThatPlaysTheSample) {
    {
        App::Lock edit(app->locks());
        Sample& s = sample();
        s.start = 10000;
        s.end = 20000;
        s.loopAt = 15000;
        s.slices = {0, 5000, 30000};
        s.chopEnd = 40000;
        Layer l;
        l.sample = sampleId;
        l.sliceN = -2;  // its own region
        l.sliceStart = 25000;
        l.sliceEnd = 40000;
        app->project().programs.front().pads[3].layers = {l};
    }
    ProcessScreenA* s = open();
    ASSERT_NE(s, nullptr);
    choose("Time Stretch");
    setParam(0, 1);    // by length
    setParam(3, 200);  // twice as long
    s->nav.replace = true;
    soft(2);
    ASSERT_TRUE(finish());
    EXPECT_EQ(screen(), nullptr);
    // The range 10000 to 20000 becomes 10000 to 30000. Points before it stay, points inside move
    // in proportion, and points from its end on move by the 10000 added frames: the loop at 15000
    // goes to 10000 + 5000 * 2 = 20000, the slice at 5000 stays, and the one at 30000 goes to
    // 40000. The layer's own region follows the same rule, 25000 to 35000.
    Sample const& after = sample();
    EXPECT_EQ(after.name, "Drum-Loop");
    EXPECT_EQ(after.frames, 54100u);
    EXPECT_EQ(app->pool().get(sampleId)->frames(), 54100u);
    EXPECT_EQ(after.start, 10000u);
    EXPECT_EQ(after.end, 30000u);
    EXPECT_EQ(after.loopAt, 20000u);
    EXPECT_EQ(std::vector<std::uint64_t>(after.slices.begin(), after.slices.end()),
              (std::vector<std::uint64_t>{0, 5000, 40000}));
    EXPECT_EQ(after.chopEnd, 50000u);
    Layer const& l = app->project().programs.front().pads[3].layers.front();
    EXPECT_EQ(l.sliceStart, 35000u);
    EXPECT_EQ(l.sliceEnd, 50000u);
    EXPECT_EQ(editor().sampleId, sampleId);
    EXPECT_EQ(lastUndoName(), "Process Sample");
    // One undo step brings the audio and every point back.
    app->undo();
    frame();
    EXPECT_EQ(sample().frames, kFrames);
    EXPECT_EQ(app->pool().get(sampleId)->frames(), kFrames);
    EXPECT_EQ(sample().end, 20000u);
    EXPECT_EQ(app->project().programs.front().pads[3].layers.front().sliceEnd, 40000u);
}

TEST_F(ProcessKeys, NewSamplesTakeTheSettingsAndTheirOwnPoints) {
    {
        App::Lock edit(app->locks());
        Sample& s = sample();
        s.start = 10000;
        s.end = 20000;
        s.loopAt = 12000;
        s.bpm = 90;
        s.root = 48;
    }
    ProcessScreenA* s = open();
    ASSERT_NE(s, nullptr);
    choose("Discard");
    EXPECT_EQ(s->nav.name.trimmedName(), "Drum-Loop Discard");
    soft(2);
    ASSERT_TRUE(finish());
    EXPECT_EQ(screen(), nullptr);
    Sample const& made = app->project().samples.back();
    EXPECT_NE(made.id, sampleId);
    EXPECT_EQ(made.name, "Drum-Loop Discard");
    EXPECT_EQ(made.frames, 10000u);
    // START to END is the whole new sample; the loop keeps its place in it.
    EXPECT_EQ(made.start, 0u);
    EXPECT_EQ(made.end == 0 ? made.frames : made.end, 10000u);  // 0: the end
    // The new sample begins at the old START, so the loop lies at 12000 - 10000 = 2000.
    EXPECT_EQ(made.loopAt, 2000u);
    EXPECT_DOUBLE_EQ(made.bpm, 90.0);
    EXPECT_EQ(made.root, 48);
    EXPECT_EQ(editor().sampleId, made.id);  // the editor shows it
    EXPECT_EQ(sample().frames, kFrames);     // the source stays as it was
    EXPECT_EQ(sample().start, 10000u);

    // Replace on a process that always makes a new sample still adds one.
    std::size_t const count = app->project().samples.size();
    // The editor has moved on to the new sample, so the source has to be opened again by its id.
    openSampleEdit(app->host(), sampleId, 0, true);
    soft(2);
    choose("Copy");
    screen()->nav.replace = true;
    soft(2);
    ASSERT_TRUE(finish());
    EXPECT_EQ(app->project().samples.size(), count + 1);
    EXPECT_EQ(app->project().samples.back().name, "Drum-Loop Copy");
    EXPECT_EQ(sample().frames, kFrames);
}

TEST_F(ProcessKeys, SplitGivesTwoUniqueSamplesAndTheEditorShowsTheFirst) {
    std::uint32_t stereo = 0;
    {
        App::Lock edit(app->locks());
        stereo = registerSample(app->project(), app->pool(), sine(1000, 2), "Pair");
        // Takes the name the left half would get, so that half must become Pair L 2, while Pair R
        // is still free.
        registerSample(app->project(), app->pool(), sine(10, 1), "Pair L");
        sampleId = stereo;
    }
    ProcessScreenA* s = open();
    ASSERT_NE(s, nullptr);
    choose("Stereo to Mono");
    setParam(0, 3);  // Split to 2
    // Split leaves out the process name that other results carry, because L and R are added to
    // this base name instead.
    EXPECT_EQ(s->nav.name.trimmedName(), "Pair");
    soft(2);
    ASSERT_TRUE(finish());
    EXPECT_EQ(screen(), nullptr);
    auto const& samples = app->project().samples;
    ASSERT_GE(samples.size(), 2u);
    // The halves are added left first, so the left one is second from the end.
    Sample const& left = samples[samples.size() - 2];
    Sample const& right = samples.back();
    EXPECT_EQ(left.name, "Pair L 2");
    EXPECT_EQ(right.name, "Pair R");
    EXPECT_EQ(left.ch, 1);
    EXPECT_EQ(right.frames, 1000u);
    EXPECT_EQ(editor().sampleId, left.id);
}

TEST_F(ProcessKeys, TrimSilenceMovesPointsByItsOwnMap) {
    {
        App::Lock edit(app->locks());
        SampleAudio a = sine(30000, 1);
        // One loop silences both ends, frames 0 to 9999 and 20000 to 29999; the sine stays in the
        // middle third.
        for (std::size_t f = 0; f < 10000; ++f)
            a.data[f] = a.data[f + 20000] = 0.f;  // silent ends
        std::uint32_t const id = registerSample(app->project(), app->pool(), std::move(a), "Quiet");
        Sample& s = *app->project().findSample(id);
        s.loopAt = 15000;
        sampleId = id;
    }
    ProcessScreenA* s = open();
    ASSERT_NE(s, nullptr);
    choose("Trim Silence");
    s->nav.replace = true;
    soft(2);
    ASSERT_TRUE(finish());
    EXPECT_EQ(screen(), nullptr);
    Sample const& after = sample();
    ASSERT_GT(after.frames, 0u);
    EXPECT_LT(after.frames, 30000u);
    std::uint64_t const cut = 30000 - after.frames;
    // There are 20000 silent frames, but the test asks for more than 15000, which leaves the
    // process room to keep a little silence around the sound.
    EXPECT_GT(cut, 15000u);
    // The loop point moves with the cut-away lead, not to the start.
    EXPECT_GT(after.loopAt, 0u);
    // The loop began in the middle of the sound. If the whole lead of 10000 were cut it would land
    // at 5000; only bounds are checked, as the exact cut is left to the process.
    EXPECT_LT(after.loopAt, 15000u);
}

}  // namespace
}  // namespace orvl::test
