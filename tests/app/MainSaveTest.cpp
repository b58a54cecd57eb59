// SAVE SEQ from the Main screen with an injected sequence writer: what the
// save screen is given, the job on its thread and each outcome; and the Main
// screen's time-correct settings reaching a saved project.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Emulation.h"
#include "FakeScreens.h"
#include "SaveFixture.h"
#include "screens/sequence/MainSave.h"
#include "screens/sequence/MainScreen.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// Opening the save screen is replaced by keeping the request and pushing a fake, and the sequence
// writer by one that records its call. A test presses SAVE SEQ, calls request->save() in the save
// screen's place, waits with finishJobs() and then checks the message, the notice and the screen
// left on top.
class MainSaveTest : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        App::Lock edit(app->locks());
        app->goTo(ScreenId::main);
        app->host().screens().add(kOpenSequenceSave, [this](ScreenHost& host, OpenArgs const&, SequenceSaveRequest const& asked) {
            request = asked;
            host.pushScreen(std::make_unique<EditScreen>(SequenceSaveRequest::kScreenId));  // the save screen
        });
        files().write = [this](Project const&, Sequence const& s, std::string const& path, SeqFormat format) {
            // Sequence name, file name and format go into one string, the form the written column
            // of the outcome table has.
            written.push_back(s.name + " " + fs::path(path).filename().string() + " " + seqFormatName(format));
            return answer;
        };
    }
    // SHIFT + soft key 2 with the focus on SEQUENCE.
    void saveSeqKey() {
        app->setShift(true);
        app->onSoftKey(1);
        app->onSoftKeyUp(1);
        app->setShift(false);
    }
    // The host keeps one instance, so a writer or folder set here is the one the save code finds.
    SequenceFiles& files() { return app->host().kept<SequenceFiles>(); }
    // Gives -1 for an empty stack, so that callers can compare without a null check.
    ScreenId topId() const { return app->stack.top() ? app->stack.top()->id() : ScreenId(-1); }

    std::optional<SequenceSaveRequest> request;
    std::vector<std::string> written;
    // Set this before save() and read written only after finishJobs(), as the job uses both on its
    // own thread.
    SeqSaveResult answer{true, "", 0};
};

TEST_F(MainSaveTest, SaveSeqGivesTheSaveScreenTheSequenceItsFormatsAndFolder) {
    saveSeqKey();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->sequenceId, seqId());
    EXPECT_EQ(request->nameTitle, "Sequence Name");
    EXPECT_EQ(request->name, "Seq");
    EXPECT_EQ(request->startFolder, sequenceStartDir(app->host()));
    ASSERT_TRUE(request->formatOfFile);
    struct Guess {
        char const* file;
        char const* ext;
    } const guesses[] = {{"BEAT.SEQ", ".SEQ"}, {"song.Mid", ".MID"}, {"x.sxq", ".sxq"}, {"plain", ".sxq"}};
    // formatOfFile gives a position in formats, and at() throws if that is out of range. The case
    // of the extension does not matter, and a name without one gets .sxq.
    for (Guess const& g : guesses)
        EXPECT_EQ(seqFormatExt(request->formats.at(static_cast<std::size_t>(request->formatOfFile(g.file))).format),
                  std::string(g.ext))
            << g.file;
    EXPECT_EQ(topId(), SequenceSaveRequest::kScreenId);

    // Emptied so that the check below can tell that no new request came; the fake screen is popped
    // to put Main back on top.
    request.reset();
    app->stack.pop();
    app->ui.currentSequenceId = 0;  // none
    saveSeqKey();
    EXPECT_FALSE(request);
    EXPECT_EQ(overlayTitle() + " / " + overlayText(), "SAVE / There is no sequence.");
}

// All three cases save to Beat.SEQ with different format positions, which shows that the position
// chooses the format and not the extension. The case that raises a notice comes last, because the
// loop closes overlays but does not clear notices.
TEST_F(MainSaveTest, TheJobsOutcomes) {
    ORVL_SKIP_UNDER_EMULATION();  // waits on its own threads or children, which qemu-user starves
    struct Case {
        char const* what;
        bool ok;
        char const* why;
        int leftOut;
        unsigned long format;
        std::string message;  // "" for none
        std::string notice;
        bool screenStays;
        std::string written;
    } const cases[] = {
        {"3 notes left out", true, "", 3, 1, "SEQUENCE SAVED / 3 notes left out (MPC2000XL (.MID)).", "", false,
         "Seq Beat.SEQ MPC2000XL (.MID)"},
        {"the writer fails", false, "Card is full.", 0, 0, "SAVE / Save failed: card is full.", "", true,
         "Seq Beat.SEQ MPC (.sxq)"},
        {"saved", true, "", 0, 2, "", "Sequence saved / Beat", false, "Seq Beat.SEQ MPC1000/2500 (.SEQ)"},
    };
    std::string const remembered = (dir / "Old").string();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case: a failed save must leave it alone, while one that worked moves
        // it to the folder of the file.
        files().lastFolder = remembered;
        app->stack.closeOverlay();
        written.clear();
        answer = SeqSaveResult{c.ok, c.why, c.leftOut};
        saveSeqKey();
        ASSERT_TRUE(request);
        std::string const path = (dir / "Seqs/Beat.SEQ").string();
        request->save(path, c.format);
        seq().name = "Changed";  // the job works on the copy taken when the save started
        ASSERT_TRUE(finishJobs());
        // Put back for the next case, whose copy must again be named Seq.
        seq().name = "Seq";
        EXPECT_EQ(written, std::vector<std::string>{c.written});
        // Notes left out give a message in place of the notice, and the save screen still closes.
        // A writer's reason joins the failure message with its first letter made small.
        EXPECT_EQ(app->stack.overlay ? overlayTitle() + " / " + overlayText() : "", c.message);
        EXPECT_EQ(app->notice() ? app->notice()->title + " / " + app->notice()->text : "", c.notice);
        EXPECT_EQ(topId() == SequenceSaveRequest::kScreenId, c.screenStays);
        EXPECT_EQ(files().lastFolder, c.screenStays ? remembered : (dir / "Seqs").string());
        // After a failure the fake screen is still on top and has to go before SAVE SEQ is pressed
        // on Main again.
        while (topId() == SequenceSaveRequest::kScreenId)
            app->stack.pop();
    }
    // The folder saved to is where the next save starts.
    app->stack.closeOverlay();
    saveSeqKey();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->startFolder, (dir / "Seqs").string());
}

TEST_F(MainSaveTest, ASaveThatCannotRunSaysSoAndWritesNothing) {
    ORVL_SKIP_UNDER_EMULATION();  // waits on its own threads or children, which qemu-user starves
    saveSeqKey();
    ASSERT_TRUE(request);
    std::string const path = (dir / "Beat.SEQ").string();

    request->save(path, 3);  // no such format position
    EXPECT_EQ(overlayTitle() + " / " + overlayText(), "SAVE / Save failed.");
    app->stack.closeOverlay();

    // The loss is noticed when save() is called: no job screen opens and the writer is not
    // reached. From here on seq() has no sequence to give.
    project->sequences.clear();  // the kept sequence is gone
    request->save(path, 0);
    EXPECT_NE(topId(), DiskJobScreenA::kId);
    EXPECT_EQ(overlayTitle() + " / " + overlayText(), "SAVE / Save failed.");
    EXPECT_TRUE(written.empty());
    EXPECT_FALSE(fs::exists(path));
}

NoteEvent hit(std::uint32_t tick, std::uint16_t pad, std::uint8_t velocity, std::uint32_t length) {
    NoteEvent n;
    n.t = tick;
    n.n = pad;
    n.v = velocity;
    n.d = length;
    return n;
}

// Puts the real writer in place of the recording one and reads its file back with
// readSequenceFile. Three notes go in and two come back, as pad 70 is left out.
TEST_F(MainSaveTest, TheProgramsOwnWriterSavesARealSequenceFile) {
    ORVL_SKIP_UNDER_EMULATION();  // waits on its own threads or children, which qemu-user starves
    files().write = writeSequenceFile;
    seq().tracks[0].events = {hit(480, 3, 100, 240), hit(960, 70, 90, 0)};
    seq().tracks[1].events = {hit(0, 5, 80, 10)};
    saveSeqKey();
    ASSERT_TRUE(request);
    std::string const path = (dir / "Beat.SEQ").string();
    request->save(path, 2);  // MPC1000
    ASSERT_TRUE(finishJobs());
    // Pad 70 has no place in the format: saved, and the count said.
    EXPECT_EQ(overlayTitle() + " / " + overlayText(), "SEQUENCE SAVED / 1 note left out (MPC1000/2500 (.SEQ)).");
    EXPECT_NE(topId(), SequenceSaveRequest::kScreenId);
    // No .part file may stay beside the finished one.
    EXPECT_FALSE(fs::exists(path + ".part"));

    SequenceFile const back = readSequenceFile(path);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.format, SeqFormat::Mpc1000Seq);
    EXPECT_EQ(back.trackPrograms, (std::vector<std::string>{"Kit", ""}));
    ASSERT_EQ(back.sequence.tracks.size(), 2u);
    EXPECT_EQ(back.sequence.tracks[0].name, "Drums");
    ASSERT_EQ(back.sequence.tracks[0].events.size(), 1u);
    EXPECT_EQ(back.sequence.tracks[0].events[0].t, 480u);
    EXPECT_EQ(back.sequence.tracks[0].events[0].n, 3);
    EXPECT_EQ(back.sequence.tracks[0].events[0].d, 240u);
    ASSERT_EQ(back.sequence.tracks[1].events.size(), 1u);
    EXPECT_EQ(back.sequence.tracks[1].events[0].n, 5);

    // Saved again with every note in range: the notice.
    app->stack.closeOverlay();
    seq().tracks[0].events = {hit(480, 3, 100, 240)};
    saveSeqKey();
    ASSERT_TRUE(request);
    request->save((dir / "Again.sxq").string(), 0);
    ASSERT_TRUE(finishJobs());
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title + " / " + app->notice()->text, "Sequence saved / Again");
    EXPECT_EQ(readSequenceFile((dir / "Again.sxq").string()).format, SeqFormat::Sxq);
}

TEST_F(MainSaveTest, AProjectSaveTakesTheMainScreensTimeCorrectSettings) {
    ORVL_SKIP_UNDER_EMULATION();  // waits on its own threads or children, which qemu-user starves
    std::optional<Project> saved;
    // With the exporter replaced no project file is written; the Project it is handed is copied
    // for the checks after the job.
    app->document.autoSaver.exporter = [&saved](Project const& p, AudioPool const&, std::string const&, std::string*,
                                  std::atomic<float>*, XpjSampleSkip const&, XpjWritten*) {
        saved = p;
        return true;
    };
    MainNav& nav = app->mainScreen()->nav;
    nav.setSwing(62);
    nav.setStrength(40);
    nav.setShiftTiming(-3);
    saveProjectTo(app->host(), app->host(), app->files, (dir / "Beat.xpj").string(), {});
    ASSERT_TRUE(finishJobs());
    ASSERT_TRUE(saved);
    // Swing 62 becomes 0.48, which fits (62 - 50) / 25, and strength 40 becomes 40 / 100. The
    // shift goes over unchanged.
    EXPECT_FLOAT_EQ(saved->tcSwing, 0.48f);
    EXPECT_FLOAT_EQ(saved->tcStrength, 0.4f);
    EXPECT_EQ(saved->tcShift, -3);
}

}  // namespace
}  // namespace orvl::test
