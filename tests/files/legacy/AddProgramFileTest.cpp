// A read program joining the running project: fresh ids, samples found again
// when they are the very same, layers pointed at the project's samples.

#include "files/legacy/AddProgramFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "files/legacy/XpmFixture.h"

namespace orvl {
namespace {

using test::layerOn;
using test::testAudio;

// A file of a drum program whose pad n plays sample n of the given ones
// (name and audio; no audio when frames is 0).
struct FileSample {
    std::string name;
    std::uint64_t frames;
    // Another seed gives other sample values at the same length, for telling equal audio from
    // audio that only has the same shape.
    int seed = 1;
    std::uint32_t rate = 44100;
};

// Builds the file in memory, with ids from the file's own project. Those ids can coincide with ids
// in the project it joins, so the layers have to be pointed anew.
ProgramFile programFile(std::vector<FileSample> const& samples) {
    ProgramFile f;
    f.ok = true;
    f.format = ProgramFormat::Xpm;
    Program& p = f.project.addProgram("Kit", ProgramType::Drum);
    std::uint32_t const programId = p.id;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The reference is used only within this round, as the next emplace_back may move the
        // samples.
        Sample& s = f.project.samples.emplace_back();
        s.id = f.project.newId();
        s.name = samples[i].name;
        s.start = 7;  // a field that must come along
        if (samples[i].frames)
            f.audio[s.id] = std::make_shared<SampleAudio const>(
                testAudio(samples[i].frames, 1, samples[i].rate, samples[i].seed));
        // The layer is added even when the sample has no audio, so a pad can point at a sample
        // that f.audio doesn't know.
        f.project.findProgram(programId)->pads[i].layers.push_back(layerOn(s.id));
    }
    return f;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own project and
// pool.
class AddProgram : public ::testing::Test {
protected:
    Project project;
    AudioPool pool;

    // Takes the file by value, so a moved-in file is gone for the caller. A test that looks at
    // what is left calls addProgramFile directly.
    std::uint32_t add(ProgramFile f) { return addProgramFile(project, pool, std::move(f)); }
    // The program must exist, since the lookup is dereferenced unchecked. A missing layer throws
    // from at() and fails the test.
    std::uint32_t sampleOfPad(std::uint32_t program, int pad, std::size_t layer = 0) {
        return project.findProgram(program)->pads[static_cast<std::size_t>(pad)].layers.at(layer).sample;
    }
};

// Counting on from 40, the three samples take 41, 42 and 43 and the program takes 44, so an id
// order with the program first would fail.
TEST_F(AddProgram, FreshIdsSamplesFirst) {
    project.lastId = 40;
    std::uint32_t const id = add(programFile({{"Kick", 10}, {"Snare", 20}, {"Gone", 0}}));
    EXPECT_EQ(id, 44u);
    ASSERT_EQ(project.samples.size(), 3u);
    EXPECT_EQ(project.samples[0].id, 41u);
    EXPECT_EQ(project.samples[2].id, 43u);
    EXPECT_EQ(project.samples[1].name, "Snare");
    EXPECT_EQ(project.samples[1].start, 7u);
    EXPECT_EQ(sampleOfPad(id, 0), 41u);
    EXPECT_EQ(sampleOfPad(id, 2), 43u);
    EXPECT_EQ(pool.frames(42), 20u);
    EXPECT_EQ(pool.get(43), nullptr);  // a sample without audio has no pool entry
    EXPECT_EQ(project.findProgram(id)->name, "Kit");
}

// The first add brings three samples. The second finds Kick and Snare again and adds only Gone,
// which has no audio to compare: 3 + 1 = 4 samples, 2 pool entries.
TEST_F(AddProgram, TheSameFileTwiceSharesItsSamples) {
    std::uint32_t const first = add(programFile({{"Kick", 10}, {"Snare", 20}, {"Gone", 0}}));
    std::uint32_t const second = add(programFile({{"Kick", 10}, {"Snare", 20}, {"Gone", 0}}));
    EXPECT_NE(first, second);
    EXPECT_EQ(project.programs.size(), 2u);
    EXPECT_EQ(project.samples.size(), 4u);  // only the sample without audio comes again
    EXPECT_EQ(sampleOfPad(second, 0), sampleOfPad(first, 0));
    EXPECT_EQ(sampleOfPad(second, 1), sampleOfPad(first, 1));
    EXPECT_NE(sampleOfPad(second, 2), sampleOfPad(first, 2));
    EXPECT_EQ(pool.size(), 2u);
}

TEST_F(AddProgram, OtherAudioUnderTheSameNameIsANewSample) {
    std::uint32_t const first = add(programFile({{"Kick", 10}}));
    struct Case {
        FileSample sample;
        bool reused;
    } const cases[] = {
        {{"Kick", 10}, true},
        {{"kick", 10}, false},          // the name's case counts
        {{"Kick", 11}, false},          // another length
        {{"Kick", 10, 2}, false},       // other values
        {{"Kick", 10, 1, 48000}, false},  // another rate
    };
    // The cases share one project that keeps growing. Each differs from the first Kick in at most
    // one property, so a wrong match points to the property that was ignored.
    for (Case const& c : cases) {
        std::uint32_t const id = add(programFile({c.sample}));
        EXPECT_EQ(sampleOfPad(id, 0) == sampleOfPad(first, 0), c.reused) << c.sample.name << c.sample.frames;
    }
}

// The project starts empty, so the second Loop can only be matched with the one added just before
// it from the same file.
TEST_F(AddProgram, TwoIdenticalSamplesOfOneFileBecomeOne) {
    std::uint32_t const id = add(programFile({{"Loop", 30}, {"Loop", 30}}));
    EXPECT_EQ(project.samples.size(), 1u);
    EXPECT_EQ(sampleOfPad(id, 0), sampleOfPad(id, 1));
}

// Ids 999 and 77 belong to no sample of the file and must become 0, the value for no sample, while
// the layers themselves stay in place. Pads and keygroups are both covered.
TEST_F(AddProgram, LayersOnNoSampleOfTheFileGetNone) {
    ProgramFile f = programFile({{"Kick", 10}});
    Program& p = f.project.programs.front();
    p.pads[0].layers.push_back(layerOn(999));
    p.pads[0].layers.push_back(layerOn(0));
    Keygroup& k = p.keygroups.emplace_back();
    k.layers = {layerOn(f.project.samples[0].id), layerOn(77)};
    std::uint32_t const id = add(std::move(f));
    Program const& added = *project.findProgram(id);
    EXPECT_EQ(added.pads[0].layers[0].sample, project.samples[0].id);
    EXPECT_EQ(added.pads[0].layers[1].sample, 0u);
    EXPECT_EQ(added.pads[0].layers[2].sample, 0u);
    EXPECT_EQ(added.keygroups[0].layers[0].sample, project.samples[0].id);
    EXPECT_EQ(added.keygroups[0].layers[1].sample, 0u);
}

// The file still has a sample with audio, so this shows that the missing program is noticed before
// anything is added or an id is used up.
TEST_F(AddProgram, AFileWithoutProgramAddsNothing) {
    ProgramFile f = programFile({{"Kick", 10}});
    f.project.programs.clear();
    project.lastId = 5;
    EXPECT_EQ(add(std::move(f)), 0u);
    EXPECT_TRUE(project.samples.empty());
    EXPECT_EQ(project.lastId, 5u);
    EXPECT_EQ(pool.size(), 0u);
}

TEST_F(AddProgram, AudioMovesUnlessSomebodyElseHoldsIt) {
    ProgramFile f = programFile({{"Kick", 10}, {"Snare", 10, 2}});
    std::shared_ptr<SampleAudio const> const held = f.audio.at(f.project.samples[1].id);
    // A raw pointer, because a second shared_ptr would itself count as a holder and force the copy
    // that Kick must not get.
    SampleAudio const* kick = f.audio.at(f.project.samples[0].id).get();
    add(std::move(f));
    EXPECT_EQ(pool.get(project.samples[0].id), kick);  // moved
    EXPECT_NE(pool.get(project.samples[1].id), held.get());  // copied
    // The copy is another object with equal values, so whoever holds the original keeps it.
    EXPECT_EQ(pool.get(project.samples[1].id)->data, held->data);
}

TEST_F(AddProgram, TheFileIsLeftWithoutTheAudioOfItsSamples) {
    ProgramFile f = programFile({{"Kick", 10}, {"Snare", 20}});
    f.audio[999] = std::make_shared<SampleAudio const>(testAudio(5));  // no sample of the file
    // With std::move and no add() in between, f itself can be looked at afterwards. Of three audio
    // entries only 999 stays, while the list of samples keeps its two.
    addProgramFile(project, pool, std::move(f));
    EXPECT_EQ(f.audio.size(), 1u);  // what the call leaves behind is the point
    EXPECT_EQ(f.project.samples.size(), 2u);
}

}  // namespace
}  // namespace orvl
