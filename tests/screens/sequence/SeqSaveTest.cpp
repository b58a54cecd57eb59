#include <gtest/gtest.h>

#include "screens/sequence/SeqSave.h"

using namespace orvl;

TEST(SeqSave, FormatGuessFromTheFileName) {
    std::pair<char const*, int> const cases[] = {{"BEAT.SEQ", 2}, {"song.Mid", 1}, {"x.sxq", 0}, {"plain", 0}, {"a.b.seq", 2}};
    for (auto [name, position] : cases)
        EXPECT_EQ(seqSaveFormatGuess(name), position) << name;
    EXPECT_EQ(kSeqSaveFormats[2].format, SeqFormat::Mpc1000Seq);
    EXPECT_STREQ(seqFormatExt(kSeqSaveFormats[1].format), ".MID");
}

TEST(SeqSave, JobWritesTheKeptSequenceOfTheCopy) {
    Project p;
    std::uint32_t const id = p.addSequence("Verse").id;
    std::string wrote;
    SeqWriter const writer = [&](Project const&, Sequence const& s, std::string const& path, SeqFormat f) {
        wrote = s.name + " " + path + " " + seqFormatExt(f);
        return SeqSaveResult{true, "", 3};
    };
    SeqSaveResult r;
    ASSERT_TRUE(runSeqSave(p, id, "/card/VERSE.SEQ", SeqFormat::Mpc1000Seq, writer, r));
    EXPECT_EQ(wrote, "Verse /card/VERSE.SEQ .SEQ");
    EXPECT_EQ(seqLeftOutText(r.notesLeftOut, SeqFormat::Mpc1000Seq), "3 notes left out (MPC1000/2500 (.SEQ)).");
    EXPECT_EQ(seqLeftOutText(1, SeqFormat::Sxq), "1 note left out (MPC (.sxq)).");

    SeqWriter const failing = [](Project const&, Sequence const&, std::string const&, SeqFormat) {
        return SeqSaveResult{false, "card full", 0};
    };
    EXPECT_FALSE(runSeqSave(p, id, "/card/x.sxq", SeqFormat::Sxq, failing, r));
    EXPECT_EQ(r.message, "card full");
    EXPECT_FALSE(runSeqSave(p, id + 99, "/card/x.sxq", SeqFormat::Sxq, writer, r));
    EXPECT_FALSE(r.ok);
}

TEST(SeqSave, DeleteQuestionsMentionWhatStaysOrGoes) {
    Project p;
    Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
    Sequence& s = p.addSequence("Verse");
    Sequence& other = p.addSequence("Chorus");
    Track t;
    t.name = "Bass";
    t.program = keys.id;
    EXPECT_EQ(deleteTrackQuestion(p, t), "Delete Bass? Its program (Keys) stays.");
    t.program = 999;
    EXPECT_EQ(deleteTrackQuestion(p, t), "Delete Bass?");
    p.songs[0].steps = {{s.id, 1}, {s.id, 2}};
    p.songs[1].steps = {{s.id, 1}};
    EXPECT_EQ(deleteSequenceQuestion(p, s), "Delete Verse? Its song steps go too.");
    EXPECT_EQ(deleteSequenceQuestion(p, other), "Delete Chorus?");
}
