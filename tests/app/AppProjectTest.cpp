/*
 * Checks what swapping the open project does to the rest of the App, by way of new projects,
 * templates, loads from disk and folders that move. The tests first put the App in a state that
 * could leak across, such as an edited tempo, an undo entry, a project file or a running
 * recording, then make the swap and read the App back. A swap that succeeds leaves no undo
 * history, while a load that fails keeps the open project and its file. Templates are saved by a
 * background job, so finishJobs must come between saveDefaultTemplate and the newProject that
 * reads the result.
 */
#include <algorithm>
#include <filesystem>

#include "CutWav.h"
#include "Emulation.h"
#include "SaveFixture.h"
#include "SideFixtures.h"
#include "files/Wav.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// The id that ties soundingProject's sample to the audio addAudio puts in the pool; the two must
// agree or no voice sounds.
constexpr std::uint32_t kSample = 900;

class AppProject : public SaveTest {
protected:
    void addAudio() {
        SampleAudio audio;
        audio.data.assign(48000, 0.5f);
        app->pool().set(kSample, std::move(audio));
    }
    // The factory's scratch folders go to the temporary folder, which this
    // test has for itself: other test programs make and remove theirs meanwhile.
    void SetUp() override {
        SaveTest::SetUp();
        fs::create_directories(dir / "tmp");
        env.set("TMPDIR", (dir / "tmp").string());
    }
    // Counts by prefix: rfind with position 0 matches at the start of the name and nowhere else.
    // With the error code, a folder that can't be read counts as 0 instead of throwing.
    int factoryFolders() const {
        int n = 0;
        std::error_code ec;
        for (auto const& e : fs::directory_iterator(dir / "tmp", ec))
            n += e.path().filename().string().rfind("orvelin-factory", 0) == 0 ? 1 : 0;
        return n;
    }
    ScopedEnv env;
};

TEST_F(AppProject, ALoadWhileRecordingLeavesTheEngineQuietAndTheNewProjectRepaired) {
    make(soundingProject(kSample));
    addAudio();
    // With no count-in, recording begins with the first blocks, so the four advances below are
    // enough to reach it.
    MetroSettings noCountIn;
    noCountIn.countIn = 0;
    app->settings.setMetroSettings(noCountIn, false);
    app->startAsyncEngine();
    app->publish();
    app->play.onSeqRecordButton();
    app->play.transportPlay();
    for (int i = 0; i < 4; ++i)
        app->engine().advance(256, 48000);
    // These two make the later zeros mean something: the transport records and a voice sounds
    // before the load.
    ASSERT_EQ(app->transport().state, 2);
    ASSERT_GT(app->sampler().activeVoices(), 0);
    app->undoBegin("Edit", app->undoKey(App::UndoInput::kButton, 0), false);
    app->project().bpm = 99;
    app->undoCommit();

    // The incoming project is broken on purpose: its Q-Links are not set up, two tracks share id
    // 0, and the events are out of order. The load has to repair all three.
    Project next = smallProject();
    next.qlinksSetUp = false;
    next.qlinkBanksOn = 1;
    Track& a = next.sequences.front().tracks[0];
    Track& b = next.sequences.front().tracks[1];
    a.id = b.id = 0;
    // Events are ordered by time, then by note: (100,5), (0,9), (100,2) must come out as (0,9),
    // (100,2), (100,5).
    for (auto [t, n] : {std::pair{100u, 5}, {0u, 9}, {100u, 2}}) {
        NoteEvent e;
        e.t = t;
        e.n = static_cast<std::uint16_t>(n);
        a.events.push_back(e);
    }
    app->ui.qlinkBank = 3;
    // A box that is open during the load must survive it with its callback intact. The title is
    // checked after the load, and soft key 2 then has to set shutDown.
    bool shutDown = false;
    OverlayModel power;
    power.title = "SHUTDOWN";
    app->stack.openOverlay(power, [&](OverlayModel const&, App&) { shutDown = true; });
    {
        // replaceProject is called with the App's locks held, and the braces release them before
        // this same thread advances the engine.
        App::Lock hold(app->locks());
        app->files.replaceProject(std::move(next), AudioPool{});
    }
    // One more block lets the engine act on the swap before its state is read.
    app->engine().advance(256, 48000);
    EXPECT_EQ(app->transport().state, 0);
    EXPECT_EQ(app->sampler().activeVoices(), 0);
    EXPECT_TRUE(app->sequencer().pending.empty());
    EXPECT_TRUE(app->sequencer().repeats.empty());
    EXPECT_TRUE(app->recorder().open.empty());
    EXPECT_EQ(app->recorder().sequenceId, 0u);
    EXPECT_TRUE(app->undoHistory().empty());
    EXPECT_FALSE(app->openStep());

    Project const& p = app->project();
    std::uint32_t const ida = p.sequences.front().tracks[0].id;
    std::uint32_t const idb = p.sequences.front().tracks[1].id;
    EXPECT_NE(ida, 0u);
    EXPECT_NE(idb, 0u);
    EXPECT_NE(ida, idb);
    std::vector<std::pair<std::uint32_t, int>> order;
    for (NoteEvent const& e : p.sequences.front().tracks[0].events)
        order.emplace_back(e.t, e.n);
    EXPECT_EQ(order, (std::vector<std::pair<std::uint32_t, int>>{{0, 9}, {100, 2}, {100, 5}}));
    EXPECT_TRUE(p.qlinksSetUp);
    EXPECT_EQ(p.qlinks, defaultQLinks());
    EXPECT_EQ(app->ui.qlinkBank, 0);
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "SHUTDOWN");
    app->overlaySoftKey(2);
    EXPECT_TRUE(shutDown);
    EXPECT_EQ(app->engineProject()->sequences.front().tracks[0].id, ida) << "the engine has the new project";
}

TEST_F(AppProject, ADamagedDefaultTemplateGivesTheFactoryProjectAndSaysWhy) {
    // The edit gives the old project a tempo of 133 and an undo entry, so 120 and an empty history
    // afterwards can come only from the new project.
    app->undoBegin("Edit", app->undoKey(App::UndoInput::kButton, 0), false);
    app->project().bpm = 133;
    app->undoCommit();
    put(storage::userTemplateDir() + "/Default.xpj", "not a project");
    // Counted before the call and compared after it, so folders already there don't matter.
    int const folders = factoryFolders();
    app->files.newProject();
    Project const& p = app->project();
    ASSERT_EQ(p.sequences.size(), 1u);
    EXPECT_EQ(p.sequences.front().name, "Sequence 01");
    EXPECT_EQ(p.sequences.front().bars, 2);
    ASSERT_EQ(p.sequences.front().tracks.size(), 1u);
    EXPECT_EQ(p.sequences.front().tracks.front().name, "Track 01");
    ASSERT_EQ(p.programs.size(), 1u);
    EXPECT_EQ(p.programs.front().name, "Program 01");
    EXPECT_EQ(p.bpm, 120.0);
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(app->document.projectFile, "");
    EXPECT_EQ(overlayTitle(), "NEW PROJECT");
    // The reader's reason stands between the brackets and is not pinned down here; the text is
    // checked by its start and by the sentence after the reason.
    EXPECT_EQ(overlayText().rfind("Your default template did not load (", 0), 0u) << overlayText();
    EXPECT_NE(overlayText().find("). Started from the factory template."), std::string::npos);
    EXPECT_EQ(factoryFolders(), folders) << "the factory's scratch folder is removed";
    EXPECT_TRUE(app->undoHistory().empty());
}

// Track Mute (one MUTE press) or Pad Mute (two) and SEQ held on the Main
// screen belong to the old project: the new project's pads play.
TEST_F(AppProject, ANewProjectEndsTheMuteModeAndTheSeqHold) {
    for (int presses : {1, 2}) {
        SCOPED_TRACE(presses);
        app->goTo(ScreenId::main);
        app->padKeys.onSeq();
        for (int i = 0; i < presses; ++i) {
            app->padKeys.onMuteDown();
            app->padKeys.onMuteUp();
        }
        // The mode equals the number of presses, 1 for Track Mute and 2 for Pad Mute. Both states
        // are asserted first, so that their absence after newProject proves the reset.
        ASSERT_EQ(app->ui.padUi.muteMode, presses);
        ASSERT_TRUE(app->ui.padUi.seqHeldOnMain);
        app->files.newProject();
        EXPECT_EQ(app->ui.padUi.muteMode, 0);
        EXPECT_FALSE(app->ui.padUi.seqHeldOnMain);
        app->play.armTrack(app->project().sequences.front().id, 0);
        // If a mute mode had outlived the swap, this press would mute track 0 or pad 0 instead of
        // playing it.
        app->padKeys.padDown(0, 100, false, 0);
        app->padKeys.padUp(0, false);
        Project const& p = app->project();
        EXPECT_FALSE(p.sequences.front().tracks.front().mute);
        EXPECT_FALSE(p.programs.front().pads[0].mute);
        // SEQ went down at the top of the pass; letting it go here starts the next pass with the
        // button up.
        app->padKeys.onSeqUp();
    }
}

TEST_F(AppProject, ANewProjectStartsFromTheSavedDefaultTemplate) {
    ORVL_SKIP_UNDER_EMULATION();  // waits on its own threads or children, which qemu-user starves
    app->project().bpm = 133;
    app->files.saveDefaultTemplate();
    ASSERT_TRUE(finishJobs());
    // Changed after the save, so a tempo of 133 in the new project can have come only from the
    // template, not from the project that was open.
    app->project().bpm = 90;
    app->document.projectFile = "/somewhere.xpj";
    app->files.newProject();
    EXPECT_EQ(app->project().bpm, 133.0);
    EXPECT_EQ(app->project().name, "");
    EXPECT_EQ(app->document.projectFile, "");
    EXPECT_FALSE(app->stack.overlay);
}

// A template whose sample files went missing (or were cut short) since it
// was saved says so as a loaded project does; one that kept them says nothing.
TEST_F(AppProject, ANewProjectFromATemplateMissingSampleFilesCountsThem) {
    ORVL_SKIP_UNDER_EMULATION();  // waits on its own threads or children, which qemu-user starves
    for (char const* name : {"Kick", "Snare"}) {
        SampleAudio audio;
        audio.data.assign(64, 0.5f);
        registerSample(app->project(), app->pool(), std::move(audio), name);
    }
    app->files.saveDefaultTemplate();
    ASSERT_TRUE(finishJobs());
    fs::path const data = fs::path(storage::userTemplateDir()) / "Default_[ProjectData]";
    struct Case {
        char const* removed;  // "" none; each case keeps the earlier cases' changes
        char const* cut;      // cut inside its data chunk; "" none
        char const* text;     // "" no box
    };
    // The rows build on each other: first both files are whole, then Snare.wav is gone, then
    // Kick.wav is also cut, which is why the last text counts both faults.
    for (Case const& c : {Case{"", "", ""}, Case{"Snare.wav", "", "1 file not found."},
                          Case{"", "Kick.wav", "1 file not found, 1 cut short."}}) {
        SCOPED_TRACE(c.text);
        if (*c.removed) {
            ASSERT_TRUE(fs::remove(data / c.removed));
        }
        if (*c.cut) {
            ASSERT_TRUE(cutInsideData(data / c.cut));
        }
        app->files.newProject();
        // A sample whose file is missing keeps its entry in the project, so there are two in all
        // three cases.
        ASSERT_EQ(app->project().samples.size(), 2u);
        EXPECT_EQ(overlayTitle(), *c.text ? "PROJECT LOADED" : "");
        EXPECT_EQ(overlayText(), c.text);
        // Closed so that the next pass reads its own box and not this one.
        app->stack.closeOverlay();
    }
}

// The user's template may be a project of the maker's older software.
TEST_F(AppProject, ATemplateInTheOlderXmlFormOpensAsTheNewProject) {
    std::string const folder = storage::userTemplateDir();
    // The list names Programs\Synth.xpm, while the file lies as synth.xpm directly in the data
    // folder. The program must be found despite the backslash, the extra folder and the different
    // case.
    put(folder + "/Default.xpj",
        "<?xml version=\"1.0\"?><Project><FileList><File>Programs\\Synth.xpm</File></FileList>"
        "<BPM>133</BPM></Project>");
    put(folder + "/Default_[ProjectData]/synth.xpm",
        "<MPCVObject><Program type=\"Midi\"><ProgramName>Synth</ProgramName></Program></MPCVObject>");
    app->document.projectFile = "/somewhere.xpj";
    app->files.newProject();
    Project const& p = app->project();
    EXPECT_FALSE(app->stack.overlay) << overlayText();
    EXPECT_EQ(p.bpm, 133.0);
    ASSERT_EQ(p.programs.size(), 1u);
    EXPECT_EQ(p.programs[0].name, "Synth");
    EXPECT_EQ(p.programs[0].type, ProgramType::Midi);
    // The XML has no sequence, yet the project must have one to open with, so an empty template
    // still gives Sequence 01.
    ASSERT_EQ(p.sequences.size(), 1u);
    EXPECT_EQ(p.sequences[0].name, "Sequence 01");
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(app->document.projectFile, "");
}

TEST_F(AppProject, AnOlderProjectLoadsWithoutAFileOfItsOwn) {
    std::vector<float> const audio(400, 0.5f);
    fs::create_directories(dir / "Gig");
    ASSERT_TRUE(writeWav16((dir / "Gig" / "KICK.WAV").string(), audio.data(), 400, 1, 44100));
    // The project is a plain list of its sample files, here the one WAV of 400 mono frames written
    // above.
    put(dir / "Gig" / "GIG.PRJ", "KICK.WAV\r\n");
    app->document.projectFile = "/keep.xpj";
    std::string error;
    ASSERT_TRUE(app->files.loadProjectFile((dir / "Gig" / "GIG.PRJ").string(), &error)) << error;
    // The load succeeds but leaves no project file, not even the earlier /keep.xpj. The name
    // follows the spelling of the folder, Gig, and not that of GIG.PRJ.
    EXPECT_EQ(app->document.projectFile, "");
    EXPECT_EQ(app->project().name, "Gig");
    ASSERT_EQ(app->project().samples.size(), 1u);
    EXPECT_EQ(app->pool().frames(app->project().samples[0].id), 400u);
    EXPECT_TRUE(app->undoHistory().empty());

    // A broken one hands back the reader's reason and keeps what is open.
    app->document.projectFile = "/keep.xpj";
    // The Project element is never closed.
    put(dir / "Old.xpj", "<?xml version=\"1.0\"?><Project>");
    EXPECT_FALSE(app->files.loadProjectFile((dir / "Old.xpj").string(), &error));
    EXPECT_EQ(error, "not an MPC project");
    EXPECT_EQ(app->document.projectFile, "/keep.xpj");
    EXPECT_EQ(app->project().name, "Gig");
}

TEST_F(AppProject, AFailedLoadKeepsEverything) {
    // The path is a marker that is never opened; finding it unchanged shows that the failure left
    // the document alone.
    app->document.projectFile = "/keep.xpj";
    std::string error;
    EXPECT_FALSE(app->files.loadProjectFile((dir / "missing.xpj").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(app->document.projectFile, "/keep.xpj");
    EXPECT_EQ(app->project().sequences.front().name, "Seq");
}

TEST_F(AppProject, MovedFoldersRewriteSamplePathsAlsoInTheHistory) {
    std::string const card = roots.external().string();
    std::string const internal = roots.internal().string();
    // A path moves when it is the folder itself or lies below it, so /DrumsOld stays although it
    // begins with /Drums. On the external card case is ignored, and /drums/kick.wav becomes
    // /Beats/kick.wav; on internal storage case counts, and the same spelling stays where it is.
    struct Case {
        std::string from, to, path, moved;
    } const cases[] = {
        {card + "/Drums", card + "/Beats", card + "/drums/kick.wav", card + "/Beats/kick.wav"},
        {card + "/Drums", card + "/Beats", card + "/DrumsOld/kick.wav", card + "/DrumsOld/kick.wav"},
        {card + "/Drums", card + "/Beats", card + "/Drums", card + "/Beats"},
        {internal + "/Drums", internal + "/Beats", internal + "/drums/kick.wav", internal + "/drums/kick.wav"},
        {internal + "/Drums", internal + "/Beats", internal + "/Drums/a/b.wav", internal + "/Beats/a/b.wav"},
    };
    for (Case const& c : cases) {
        make(smallProject());
        Sample& s = app->project().samples.emplace_back();
        s.id = app->project().newId();
        s.file = c.path;
        // The edit changes the name alone, so the undo entry holds a sample with the old path. It
        // must be committed before the move, or the history would have no old path to rewrite.
        app->undoBegin("Edit", app->undoKey(App::UndoInput::kButton, 0), false);
        app->project().samples.front().name = "renamed";
        app->undoCommit();
        app->files.moveSourcePaths(c.from, c.to);
        EXPECT_EQ(app->project().samples.front().file, c.moved) << c.path;
        // Undo takes back the name but must not bring back the old path, which would point into a
        // folder that has moved.
        app->undo();
        EXPECT_EQ(app->project().samples.front().name, "");
        EXPECT_EQ(app->project().samples.front().file, c.moved) << "undo: " << c.path;
    }
}

}  // namespace
}  // namespace orvl::test
