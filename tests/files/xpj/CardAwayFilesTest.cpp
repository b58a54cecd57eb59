// The file writers under the screens, each given a target on a card that is
// away (taken out, a plain file where its folder was, or its mount point left
// behind as an empty folder): refused before they make anything, with the
// reason their callers turn into "no SD card".

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "CardAway.h"
#include "files/OrvlFile.h"
#include "files/ProgressionFile.h"
#include "files/SafeWrite.h"
#include "files/Wav.h"
#include "files/legacy/ProgramDispatch.h"
#include "files/legacy/SequenceDispatch.h"
#include "files/legacy/Snd.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjReuse.h"
#include "files/xpj/XpjSaveFixture.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// Makes the sources the writers need while the card is still in: a project with a kit, a sequence
// and a pooled sample, and a WAV and an .SND under the internal root. The test then takes the card
// away anew for each pairing of a writer with a way of being away, so a refusal comes from the
// target and not from a source out of reach.
class CardAwayFiles : public SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        audio.rate = 44100;
        audio.channels = 1;
        audio.data.assign(441, 0.25f);
        kit = &project.addProgram("Kit", ProgramType::Drum);
        // The audio is passed without a move, as the WAV and .SND writers use it again later.
        kit->pads[0].layers.emplace_back().sample = registerSample(project, pool, audio, "Kick");
        sequence = &project.addSequence("Seq");
        sequence->tracks.emplace_back().id = project.newId();
        // Sources that lie elsewhere: a WAV the copy takes its chunks from, an .SND to convert.
        std::string const wav = (roots.internal() / "Kick.wav").string();
        // A fatal failure in SetUp keeps the test body from running, so a source that was never
        // made cannot be taken for a writer's refusal.
        ASSERT_TRUE(writeWav16(wav, audio.data.data(), audio.frames(), 1, 44100));
        ASSERT_TRUE(readWav(wav, fromFile));
        ASSERT_TRUE(snd::write(snd(), audio, snd::Info{}));
    }
    fs::path card() const { return roots.external(); }
    std::string snd() const { return (roots.internal() / "Kick.snd").string(); }
    // A writer's failure as errno tells it.
    static std::string why(bool ok) { return ok ? "written" : std::strerror(errno); }

    Project project;
    AudioPool pool;
    SampleAudio audio, fromFile;
    // This and the sequence pointer lead into the project; the writers follow them only when
    // called, so both must stay valid until the last round.
    Program* kit = nullptr;
    Sequence* sequence = nullptr;
};

TEST_F(CardAwayFiles, EachRefusesBeforeMakingAnything) {
    std::string const noDevice = std::strerror(ENODEV);
    struct Writer {
        char const* name;
        // Gives the outcome as text, so writers that report through errno, a message or a bare
        // bool can share one comparison.
        std::function<std::string()> write;
        std::string refusal;
    } const writers[] = {
        {"a file written whole",
         [&] { return why(writeFileSafely((card() / "a.txt").string(), "a", 1)); }, noDevice},
        {"an encoded WAV",
         [&] { return why(writeWav16((card() / "a.wav").string(), audio.data.data(), audio.frames(), 1, 44100)); },
         noDevice},
        {"a WAV copied from its file",
         [&] { return why(writeSampleWav(Sample{}, fromFile, (card() / "b.wav").string(), true)); }, noDevice},
        {"an .SND", [&] { return why(snd::write((card() / "a.snd").string(), audio, snd::Info{})); }, noDevice},
        {"an .SND converted", [&] { return why(sndToWav(snd(), (card() / "c.wav").string())); }, noDevice},
        {"a project file", [&] { return why(writeXpjFile((card() / "Beat.xpj.tmp").string(), "{}")); }, noDevice},
        {"a project with its data folder",
         [&] {
             // The returned bool is dropped: an export that left no reason would give an empty
             // text, which does not match the refusal either.
             std::string error;
             exportXpj(project, pool, (card() / "Beat.xpj").string(), &error, nullptr, {}, nullptr);
             return error;
         },
         "no SD card"},
        {"the program's own document",
         [&] {
             std::string error;
             saveProject((card() / "Beat.orvl").string(), project, &error);
             return error;
         },
         "no SD card"},
        {"a program with its samples",
         [&] {
             return writeProgramFile(project, *kit, pool, (card() / "Kit.pgm").string(), ProgramFormat::Mpc2000xl)
                 .error;
         },
         "no SD card"},
        {"a sequence",
         [&] { return writeSequenceFile(project, *sequence, (card() / "Seq.sxq").string(), SeqFormat::Sxq).message; },
         "no SD card"},
        {"a progression",
         [&] {
             PPProgression p;
             p.name = "Mine";
             p.chords = {{"C", 0, {48, 52, 55}}};
             std::string const folder = (card() / "Orvelin/Progressions").string();
             return saveProgressionFile(p, folder, folder + "/Mine.progression") ? "written" : "refused";
         },
         "refused"},
    };
    // A plain open would tell these apart, with ENOENT for a missing folder and ENOTDIR for a file
    // in its place, and would even succeed in a mount point left behind. One expected refusal for
    // all three means the writer has to notice the missing card itself.
    struct Away {
        char const* name;
        CardAway::Away how;
    } const aways[] = {
        {"taken away", CardAway::Away::takenOut},
        {"a file in its place", CardAway::Away::fileInItsPlace},
        {"its mount point left", CardAway::Away::mountPointLeft},
    };

    for (Away const& away : aways)
        for (Writer const& w : writers) {
            SCOPED_TRACE(std::string(w.name) + ", " + away.name);
            // Made anew in each round, so what one writer might leave behind is not held against
            // the next.
            CardAway gone(roots, away.how);
            // Cleared after the card went and right before the write: an ENODEV left from an
            // earlier round would otherwise pass for this writer's own reason.
            errno = 0;
            EXPECT_EQ(w.write(), w.refusal);
            EXPECT_TRUE(gone.asLeft()) << "nothing made where the card was";
            // Fatal, because the next round takes the card away again and needs it back in place
            // first.
            ASSERT_TRUE(gone.back());
        }
}

}  // namespace
}  // namespace orvl::test
