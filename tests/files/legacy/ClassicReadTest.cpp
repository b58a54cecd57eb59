/*
 * Builds MPC3000, MPC2000, MPC2000XL and MPC1000 program images in memory, reads them and checks
 * the project that comes out: pads, layers, samples, envelopes and filters. A test pokes bytes
 * into an image by note or pad, puts sample files into the fixture's temporary folder where it
 * needs them, and only then reads, because samples are looked up in that folder during the read.
 * The first three formats describe sounds by note and reach a pad through the note it plays, while
 * the MPC1000 stores them by pad. A sample that is not found still gives a layer and is listed as
 * missing.
 */
#include "files/legacy/ClassicRead.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/WavFixture.h"
#include "files/legacy/ClassicFixture.h"
#include "TempRoots.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::ClassicImage;
using test::Mpc1000Image;
using test::TempDir;

class ClassicRead : public ::testing::Test {
protected:
    TempDir dir;

    // Samples are looked for in the temporary folder, and "Kit" stands for the program file's
    // name. That name becomes the project's, and also the program's when the MPC1000 is read.
    ProgramFile read(test::Bytes const& bytes, std::atomic<float>* progress = nullptr) {
        return readClassicPgmBytes(bytes, dir.path().string(), "Kit", progress);
    }
    // Needs a read that succeeded: a failed one leaves no programs, and front() on an empty list
    // is undefined. Tests that check f.ok first stop there with the reader's error.
    static Program const& program(ProgramFile const& f) { return f.project.programs.front(); }
    static Pad const& pad(ProgramFile const& f, int i) { return program(f).pads[static_cast<std::size_t>(i)]; }
    // An id that no sample has gives "?", so a layer with a dangling id shows up as a mismatch in
    // the text and does not crash the test.
    static std::string sampleName(ProgramFile const& f, std::uint32_t id) {
        Sample const* s = f.project.findSample(id);
        return s ? s->name : "?";
    }
    // Each layer as "sample name lo..hi".
    static std::vector<std::string> layers(ProgramFile const& f, int i) {
        std::vector<std::string> out;
        for (Layer const& l : pad(f, i).layers)
            out.push_back(sampleName(f, l.sample) + " " + std::to_string(l.velLow) + ".." + std::to_string(l.velHigh));
        return out;
    }
};

TEST_F(ClassicRead, AShortOrUnknownFileAddsNothing) {
    struct Case {
        char const* what;
        test::Bytes bytes;
        ProgramFormat format;
        char const* error;
    };
    test::Bytes xl = ClassicImage::mpc2000xl(3).b;
    xl.pop_back();
    test::Bytes mpc2000 = ClassicImage::mpc2000(6).b;
    test::Bytes mpc2000m1 = mpc2000;
    // Bytes 3805 and 3806 hold the size of one mixer entry. An entry of 1 byte has no room for
    // both level and pan, so the file is refused.
    test::put16(mpc2000m1, 3805, 1);
    test::Bytes mpc1000 = Mpc1000Image().b;
    // The pad notes start at byte 10520, so this is one byte less than the part that has to be
    // there.
    mpc1000.resize(10519);
    Case const cases[] = {
        {"unknown", test::Bytes(100, 3), ProgramFormat::None, "not a program file this MPC knows"},
        {"MPC2000XL one byte short", xl, ProgramFormat::Mpc2000xl, "MPC2000XL program is cut short"},
        {"MPC2000XL of 19 bytes", test::Bytes{7, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         ProgramFormat::Mpc2000xl, "MPC2000XL program is cut short"},
        {"MPC2000 one byte short", test::Bytes(mpc2000.begin(), mpc2000.end() - 1), ProgramFormat::Mpc2000xl,
         "MPC2000 program is cut short"},
        {"MPC2000 mixer entries of 1 byte", mpc2000m1, ProgramFormat::Mpc2000xl, "MPC2000 program is cut short"},
        {"MPC2000 below its mixer size", test::Bytes(mpc2000.begin(), mpc2000.begin() + 3806),
         ProgramFormat::Mpc2000xl, "MPC2000 program is cut short"},
        {"MPC1000 of 10519 bytes", mpc1000, ProgramFormat::Mpc1000, "MPC1000 program is cut short"},
    };
    for (Case const& c : cases) {
        ProgramFile const f = read(c.bytes);
        EXPECT_FALSE(f.ok) << c.what;
        EXPECT_EQ(f.error, c.error) << c.what;
        // The format is reported even when the read fails, so a caller can still say which kind of
        // file was cut. The MPC2000 shares the format value of the MPC2000XL and differs only in
        // the error text.
        EXPECT_EQ(f.format, c.format) << c.what;
        EXPECT_TRUE(f.project.programs.empty() && f.project.samples.empty() && f.audio.empty()) << c.what;
    }
    // The uncut image has to read well, or the failures above could come from the image and not
    // from the cut.
    ProgramFile const whole = read(mpc2000);
    EXPECT_TRUE(whole.ok) << whole.error;
    EXPECT_EQ(whole.format, ProgramFormat::Mpc2000xl);
}

TEST_F(ClassicRead, VelocitySwitchLayers) {
    struct Case {
        int velocity1, velocity2;
        bool xUsable, yUsable;
        std::vector<std::string> want;
    };
    // Note 40 plays its own sample up to velocity1, the sample of note 41 up to velocity2 and that
    // of note 42 above it. With 44 and 88 this gives 0..44, 45..88 and 89..127. If velocity2 lies
    // below velocity1, the second sample takes all the rest. If a sample is unusable, its
    // neighbour takes over its range, so no velocity falls silent. In the last case velocity1 is
    // held to 126, which leaves the second sample one velocity.
    Case const cases[] = {
        {44, 88, true, true, {"A 0..44", "B 45..88", "C 89..127"}},
        {100, 50, true, true, {"A 0..100", "B 101..127"}},
        {44, 88, false, true, {"A 0..88", "C 89..127"}},
        {44, 88, true, false, {"A 0..44", "B 45..127"}},
        {44, 88, false, false, {"A 0..127"}},
        {200, 300, true, true, {"A 0..126", "B 127..127"}},
    };
    for (Case const& c : cases) {
        ClassicImage img = ClassicImage::mpc2000xl(3);
        img.sample(0, "A");
        img.sample(1, "B");
        img.sample(2, "C");
        img.at(40, test::kSampleByte) = 0;
        img.at(40, test::kModeByte) = 2;
        img.at(40, test::kVelocity1Byte) = static_cast<std::uint8_t>(std::min(c.velocity1, 255));
        // A byte holds at most 255. Without the limit 300 would wrap to 44 and test a different
        // case.
        img.at(40, test::kVelocity2Byte) = static_cast<std::uint8_t>(std::min(c.velocity2, 255));
        img.at(40, test::kNote1Byte) = 41;
        img.at(40, test::kNote2Byte) = 42;
        // 255 marks a note without a sample, which takes it out of the velocity switch.
        img.at(41, test::kSampleByte) = c.xUsable ? 1 : 255;
        img.at(42, test::kSampleByte) = c.yUsable ? 2 : 255;
        ProgramFile const f = read(img.b);
        ASSERT_TRUE(f.ok) << f.error;
        // The image gives pad 0 note 35 and counts up, so note 40 is on pad 5.
        EXPECT_EQ(layers(f, 40 - 35), c.want) << c.velocity1 << "/" << c.velocity2 << " " << c.xUsable << c.yUsable;
    }
}

TEST_F(ClassicRead, TheMpc3000KeepsAWideOpenFilterOffAndTheMpc2000xlFilters) {
    struct Case {
        bool mpc3000;
        int cutoff, envAmount, velToCutoff;
        std::uint8_t wantType;
    };
    // An MPC3000 filter is left out only when the cutoff is 100 and neither the envelope nor
    // velocity can move it; changing any one of the three brings in type 29. The MPC2000XL gets
    // type 2 even at 100.
    Case const cases[] = {
        {true, 100, 0, 0, 0},   {true, 99, 0, 0, 29},  {true, 100, 10, 0, 29},
        {true, 100, 0, 10, 29}, {false, 100, 0, 0, 2}, {false, 40, 0, 0, 2},
    };
    for (Case const& c : cases) {
        ClassicImage img = c.mpc3000 ? ClassicImage::mpc3000() : ClassicImage::mpc2000xl(1);
        img.sample(0, "KICK");
        img.at(36, test::kSampleByte) = 0;
        img.at(36, test::kCutoffByte) = static_cast<std::uint8_t>(c.cutoff);
        img.at(36, test::kFilterEnvByte) = static_cast<std::uint8_t>(c.envAmount);
        img.at(36, test::kVelToCutoffByte) = static_cast<std::uint8_t>(c.velToCutoff);
        // Set in each case, so the first one also shows that resonance alone does not switch a
        // wide open MPC3000 filter on.
        img.at(36, test::kResonanceByte) = 20;
        ProgramFile const f = read(img.b);
        ASSERT_TRUE(f.ok) << f.error;
        Pad const& p = pad(f, 1);
        ASSERT_EQ(p.layers.size(), 1u);
        EXPECT_EQ(p.ft, c.wantType) << c.mpc3000 << " " << c.cutoff;
        if (c.wantType == 0) {
            // Without a filter, the cutoff and the filter envelope have to stay at the pad's
            // defaults and not take the values from the file.
            EXPECT_EQ(p.fc, Pad{}.fc);
            EXPECT_EQ(p.fenv, Pad{}.fenv);
            continue;
        }
        EXPECT_NEAR(p.fc, classicCutoffHz(c.cutoff), 0.01) << c.cutoff;
        EXPECT_FLOAT_EQ(p.fq, 1.0f);  // 20 is held at 15
        EXPECT_FLOAT_EQ(p.fenvAmt, static_cast<float>(c.envAmount) / 100.0f);
        EXPECT_FLOAT_EQ(p.fvel, static_cast<float>(c.velToCutoff) / 100.0f);
        EXPECT_EQ(p.fenv.release, 0.01f);
        EXPECT_EQ(p.fenv.sustain, 0.0f);
        EXPECT_EQ(p.fenv.ad, 1);
        EXPECT_EQ(p.fenv.attackCurve, c.mpc3000 ? 0.375f : 0.5f);
    }
    // With the cutoff byte untouched, the image's own value of 100 applies, which is about 7350
    // Hz.
    ClassicImage xl = ClassicImage::mpc2000xl(1);
    xl.sample(0, "KICK");
    xl.at(36, test::kSampleByte) = 0;
    EXPECT_NEAR(pad(read(xl.b), 1).fc, 7350.0, 1.0);
}

TEST_F(ClassicRead, AnUnprintableNameAndAnIndexPastTheNamesGiveNoLayer) {
    ClassicImage xl = ClassicImage::mpc2000xl(2);
    xl.sample(0, "KICK");
    // The literal is split because a hex escape takes in every hex digit that follows, and E is
    // one. 0x7F is a control character, which makes the whole name unusable.
    xl.sample(1, "SNA\x7F" "E");
    test::writeSnd(dir / "kick.snd", "KICK", 100);
    xl.at(35, test::kSampleByte) = 0;
    xl.at(36, test::kSampleByte) = 1;
    xl.at(37, test::kSampleByte) = 2;  // past the two names
    ProgramFile const f = read(xl.b);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(layers(f, 0), std::vector<std::string>{"KICK 0..127"});
    EXPECT_TRUE(pad(f, 1).layers.empty());
    EXPECT_TRUE(pad(f, 2).layers.empty());
    EXPECT_EQ(f.project.samples.size(), 1u);  // the unreadable name is looked up as none
    EXPECT_TRUE(f.missing.empty());

    // The MPC3000 reads names up to the highest index used; 200 is none.
    ClassicImage old = ClassicImage::mpc3000();
    old.sample(0, "A");
    old.sample(1, "B");
    // The highest index in use is 1, so A and B are read and C is not. A is loaded although no pad
    // plays it. Were 200 counted as an index, C would turn up among the samples too.
    old.sample(2, "C");
    old.at(35, test::kSampleByte) = 1;
    old.at(36, test::kSampleByte) = 200;
    ProgramFile const g = read(old.b);
    EXPECT_EQ(g.project.samples.size(), 2u);
    EXPECT_EQ(g.missing, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(layers(g, 0), std::vector<std::string>{"B 0..127"});
    EXPECT_TRUE(pad(g, 1).layers.empty());
}

TEST_F(ClassicRead, SharedNotesAndTargetsResolveToTheFirstPad) {
    ClassicImage img = ClassicImage::mpc3000();
    img.sample(0, "KICK");
    for (int note : {40, 41, 42})
        img.at(note, test::kSampleByte) = 0;
    // In these formats the sound belongs to the note. Pads 0 and 9 both play note 40, so they get
    // the same layers and envelope.
    img.padOn(0, 40);
    img.padOn(9, 40);  // a second pad on note 40
    img.padOn(1, 41);
    img.padOn(2, 42);
    img.at(40, test::kDecayByte) = 60;
    img.at(41, test::kMuteNote1Byte) = 40;  // the first pad on 40 is pad 0
    img.at(41, test::kMuteNote2Byte) = 41;  // itself: no target
    // Mode 1 plays the two linked notes along with this one. Note 41 resolves to pad 1, while a
    // link to the note itself is dropped, or the pad would trigger itself.
    img.at(42, test::kModeByte) = 1;
    img.at(42, test::kNote1Byte) = 41;
    img.at(42, test::kNote2Byte) = 42;  // itself
    // Overlap 1 limits the pad to one voice and overlap 2 becomes trigger mode 2. Note 42 keeps 0
    // and so stays in mode 0.
    img.at(40, test::kOverlapByte) = 1;
    img.at(41, test::kOverlapByte) = 2;
    ProgramFile const f = read(img.b);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(pad(f, 0).amp, pad(f, 9).amp);
    EXPECT_EQ(pad(f, 9).layers.size(), 1u);
    EXPECT_FLOAT_EQ(pad(f, 0).amp.decay, classicEnvSeconds(60, kCurveMpc3000));
    EXPECT_EQ(pad(f, 1).cuts, (std::array<std::int16_t, 4>{0, -1, -1, -1}));
    EXPECT_EQ(pad(f, 2).plays, (std::array<std::int16_t, 4>{1, -1, -1, -1}));
    EXPECT_EQ(pad(f, 2).cuts, (std::array<std::int16_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(pad(f, 0).polyphony, 1);
    EXPECT_EQ(pad(f, 1).trig, 2);
    EXPECT_EQ(pad(f, 2).trig, 0);
    EXPECT_EQ(program(f).padNotes[9], 40);
}

TEST_F(ClassicRead, AnMpc2000xlNoteWithItsSamples) {
    ClassicImage img = ClassicImage::mpc2000xl(2);
    img.name(img.programName(), "MY KIT");
    img.sample(0, "KICK");
    img.sample(1, "SNARE");
    // The header carries level 50 and tune -15, which have to be combined with the note's own
    // values. The file names differ in case from the program's names, and the lookup has to ignore
    // that.
    test::writeSnd(dir / "KICK.SND", "KICK", 100, 50, -15);
    test::writeSnd(dir / "snare.snd", "SNARE", 100, 150, 0);
    img.at(50, test::kSampleByte) = 0;
    img.tune(50, 30);
    img.at(50, test::kAttackByte) = 10;
    img.at(50, test::kDecayByte) = 20;
    img.at(50, test::kDecayModeByte) = 1;
    img.at(50, test::kVelToLevelByte) = 150;
    img.at(50, test::kVelToAttackByte) = 30;
    img.at(50, test::kVelToStartByte) = 40;
    img.mix(50, 80, 0);
    img.padOn(3, 50);
    img.padOn(4, 130);  // no note a pad can play: the pad's note stays
    // Starts below any real progress, so the check afterwards proves that the reader stored a
    // value.
    std::atomic<float> progress{-1.0f};
    ProgramFile const f = read(img.b, &progress);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(progress.load(), 1.0f);
    Program const& p = program(f);
    EXPECT_EQ(f.project.name, "Kit");
    EXPECT_EQ(p.name, "MY KIT");
    EXPECT_EQ(p.type, ProgramType::Drum);
    EXPECT_EQ(p.level, Program{}.level);
    EXPECT_EQ(p.padNotes[3], 50);
    EXPECT_EQ(p.padNotes[4], Program::defaultPadNotes()[4]);
    EXPECT_EQ(f.project.samples.size(), 2u);  // every name is loaded, used or not
    Pad const& pd = pad(f, 3);
    ASSERT_EQ(pd.layers.size(), 1u);
    Layer const& l = pd.layers[0];
    EXPECT_EQ(sampleName(f, l.sample), "KICK");
    // Tunes are in tenths of a semitone: the note's 30 and the file's -15 add up to 15, which is 1
    // semitone and 50 cents.
    EXPECT_EQ(l.semitone, 1);  // 30 - 15 tenths
    EXPECT_EQ(l.cents, 50);
    EXPECT_FLOAT_EQ(l.gain, 0.5f);
    EXPECT_EQ(l.sliceN, -1);
    EXPECT_EQ(l.root, -1);
    EXPECT_TRUE(l.ktrk);
    EXPECT_EQ(pd.amp.ad, 1);
    // Decay mode 1 counts the decay from the start of the sound, hence 0 here.
    EXPECT_EQ(pd.amp.decayFromEnd, 0);
    EXPECT_FLOAT_EQ(pd.amp.attack, classicEnvSeconds(10, kCurveMpc2000));
    EXPECT_FLOAT_EQ(pd.amp.decay, classicEnvSeconds(20, kCurveMpc2000));
    EXPECT_EQ(pd.amp.attackCurve, 0.5f);
    EXPECT_EQ(pd.amp.release, Envelope{}.release);
    // 150 is held to 100 before it is scaled to 0..1.
    EXPECT_FLOAT_EQ(pd.velLvl, 1.0f);
    EXPECT_FLOAT_EQ(pd.velAtk, 0.3f);
    EXPECT_FLOAT_EQ(pd.velStart, 0.4f);
    EXPECT_FLOAT_EQ(pd.level, 0.8f);
    // Pan runs from 0 to 100 with 50 in the middle, so 0 is -1 and 75 would be 0.5.
    EXPECT_FLOAT_EQ(pd.pan, -1.0f);
    EXPECT_EQ(pd.ft, 2);
    EXPECT_TRUE(pad(f, 4).layers.empty());
}

TEST_F(ClassicRead, TheMpc3000AndMpc1000ComeOutTwelveDecibelsDown) {
    // The factor is 10 to the power of -12/20. The two MPC2000 formats below keep the program's
    // default level.
    EXPECT_EQ(program(read(ClassicImage::mpc3000().b)).level, 0.25118864f);
    EXPECT_EQ(program(read(Mpc1000Image().b)).level, 0.25118864f);
    EXPECT_EQ(program(read(ClassicImage::mpc2000xl(0).b)).level, Program{}.level);
    EXPECT_EQ(program(read(ClassicImage::mpc2000(2).b)).level, Program{}.level);
    // An empty name makes the program "Program"; the MPC1000 takes the file's.
    EXPECT_EQ(program(read(ClassicImage::mpc3000().b)).name, "Program");
    EXPECT_EQ(program(read(Mpc1000Image().b)).name, "Kit");
}

TEST_F(ClassicRead, AnMpc2000ReadsItsMixerEntriesOfAnySize) {
    // Each mixer entry is 9 bytes here. Note 36 is not the first note, so its level and pan are
    // found only if the reader steps by the size given in the file.
    ClassicImage img = ClassicImage::mpc2000(9);
    img.name(img.programName(), "OLD ONE");
    img.sample(0, "K");
    img.at(36, test::kSampleByte) = 0;
    img.mix(36, 40, 75);
    img.padOn(0, 36);
    ProgramFile const f = read(img.b);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(program(f).name, "OLD ONE");
    EXPECT_FLOAT_EQ(pad(f, 0).level, 0.4f);
    EXPECT_FLOAT_EQ(pad(f, 0).pan, 0.5f);
    EXPECT_EQ(pad(f, 0).layers.size(), 1u);
    EXPECT_EQ(f.missing, std::vector<std::string>{"K"});
}

TEST_F(ClassicRead, AnMpc1000PadWithItsLayers) {
    test::writeMonoWav(dir / "kick.wav", 1000);
    test::writeSnd(dir / "snare.snd", "SNARE", 100, 100, 5);
    Mpc1000Image img;
    img.b[21] = 1;
    img.layer(0, 0, "KICK", 80, 0, 60, -150, 1);
    // The arguments after the name are level, lowest velocity, highest velocity and tune. A low of
    // 200 is held to 127 and pulls the high of 30 up with it.
    img.layer(0, 1, "SNARE", 100, 200, 30);  // velocity low past 127: both 127
    img.layer(0, 2, "KICK", 100, 61, 20);    // high below low: high = low
    // This is the tune of the whole pad in cents, a signed 16-bit value. It is added to the tune
    // of each layer and of its sample file.
    test::put16(img.b, Mpc1000Image::padAt(0) + 96, static_cast<std::uint16_t>(-1000));
    img.pad(0, 98) = 1;
    // The mute group is held to 32, the highest there is, so 40 comes out as 32.
    img.pad(0, 99) = 40;
    img.pad(0, 102) = 50;
    img.pad(0, 103) = 100;
    img.pad(0, 104) = 1;
    img.pad(0, 105) = 30;
    img.pad(0, 106) = 150;
    img.pad(0, 107) = 70;
    img.pad(0, 113) = 3;
    img.pad(0, 114) = 50;
    img.pad(0, 115) = 20;
    img.pad(0, 120) = 10;
    img.pad(0, 143) = 120;
    img.pad(0, 144) = 75;
    // Byte 146 picks the send, counted from 1, and byte 147 is its amount: 2 and 40 set the second
    // send to 0.4.
    img.pad(0, 146) = 2;
    img.pad(0, 147) = 40;
    // Mute targets are pad numbers from 1, so 3 is pad index 2. There are 64 pads, which is why 65
    // gives no target.
    img.pad(0, 151) = 3;
    img.pad(0, 152) = 65;  // no pad
    // Pad notes follow the pads, one byte each. A value above 127 is no MIDI note, so that pad
    // keeps its default.
    img.b[10520] = 60;
    img.b[10521] = 200;  // ignored
    std::atomic<float> progress{-1.0f};
    ProgramFile const f = read(img.b, &progress);
    ASSERT_TRUE(f.ok) << f.error;
    // Progress goes by pads and is last set for pad 63 of 64, so unlike the MPC2000XL read this
    // one does not end at 1.
    EXPECT_EQ(progress.load(), 63.0f / 64.0f);
    Program const& p = program(f);
    EXPECT_EQ(p.voices, 1);
    EXPECT_EQ(p.padNotes[0], 60);
    EXPECT_EQ(p.padNotes[1], Program::defaultPadNotes()[1]);
    EXPECT_EQ(p.padNotes[2], 39);
    EXPECT_EQ(f.project.samples.size(), 2u);  // KICK once for both of its slots
    Pad const& pd = pad(f, 0);
    EXPECT_EQ(layers(f, 0), (std::vector<std::string>{"KICK 0..60", "SNARE 127..127", "KICK 61..61"}));
    // Both KICK layers have to share one sample. The loader makes a new sample on every call, so
    // the reader itself must remember the names it has loaded.
    EXPECT_EQ(pd.layers[0].sample, pd.layers[2].sample);
    // The sum is -1150 cents. It splits toward zero into -11 semitones and -50 cents.
    EXPECT_EQ(pd.layers[0].semitone, -11);  // -1000 - 150 cents
    EXPECT_EQ(pd.layers[0].cents, -50);
    EXPECT_EQ(pd.layers[1].semitone, -9);  // -1000 + 10 x 5 cents
    EXPECT_EQ(pd.layers[1].cents, -50);
    EXPECT_FLOAT_EQ(pd.layers[0].gain, 0.8f);
    EXPECT_EQ(pd.layers[0].sliceN, -1);
    EXPECT_EQ(pd.trig, 2);
    EXPECT_EQ(pd.polyphony, 1);
    EXPECT_EQ(pd.mg, 32);
    EXPECT_EQ(pd.amp.decayFromEnd, 0);
    EXPECT_EQ(pd.amp.ad, 1);
    EXPECT_FLOAT_EQ(pd.amp.attack, classicEnvSeconds(50, kCurveMpc1000));
    EXPECT_FLOAT_EQ(pd.amp.decay, 30.0f);
    EXPECT_FLOAT_EQ(pd.velAtk, 0.3f);
    EXPECT_FLOAT_EQ(pd.velStart, 1.0f);
    EXPECT_FLOAT_EQ(pd.velLvl, 0.7f);
    EXPECT_EQ(pd.ft, 7);
    EXPECT_NEAR(pd.fc, 632.46f, 0.01f);
    EXPECT_FLOAT_EQ(pd.fq, 0.2f);
    EXPECT_FLOAT_EQ(pd.fvel, 0.1f);
    EXPECT_FLOAT_EQ(pd.level, 1.0f);
    EXPECT_FLOAT_EQ(pd.pan, 0.5f);
    EXPECT_EQ(pd.sends, (std::array<float, 4>{0.0f, 0.4f, 0.0f, 0.0f}));
    EXPECT_EQ(pd.cuts, (std::array<std::int16_t, 4>{2, -1, -1, -1}));
    // A pad without layers still takes its values; one without a filter keeps the default.
    EXPECT_TRUE(pad(f, 1).layers.empty());
    EXPECT_EQ(pad(f, 1).amp.ad, 1);
    EXPECT_EQ(pad(f, 1).ft, 0);
}

TEST_F(ClassicRead, TheMpc1000VersionDecidesTheOptionalPadFields) {
    // The character at byte 16 is the version. With '1' the pad tune and the velocity to attack
    // and start are used; with '2' the same bytes are ignored and the values stay 0.
    for (char digit : {'1', '2'}) {
        Mpc1000Image img;
        img.b[16] = static_cast<std::uint8_t>(digit);
        img.layer(0, 0, "KICK", 100, 0, 127, 0);
        test::put16(img.b, Mpc1000Image::padAt(0) + 96, 250);
        img.pad(0, 105) = 30;
        img.pad(0, 106) = 40;
        ProgramFile const f = read(img.b);
        ASSERT_TRUE(f.ok);
        Pad const& pd = pad(f, 0);
        EXPECT_EQ(pd.layers[0].semitone, digit == '1' ? 2 : 0) << digit;
        EXPECT_EQ(pd.layers[0].cents, digit == '1' ? 50 : 0) << digit;
        EXPECT_FLOAT_EQ(pd.velAtk, digit == '1' ? 0.3f : 0.0f) << digit;
        EXPECT_FLOAT_EQ(pd.velStart, digit == '1' ? 0.4f : 0.0f) << digit;
    }
}

TEST_F(ClassicRead, AShortMpc1000IsReadWithoutItsPadNotes) {
    Mpc1000Image img;
    img.layer(5, 0, "KICK");
    // This keeps 30 of the pad note bytes, too few for 64 pads. The table is then left out as a
    // whole, so no pad gets a note from it, while the sounds still load.
    img.b.resize(10550);
    ProgramFile const f = read(img.b);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(program(f).padNotes, Program::defaultPadNotes());
    EXPECT_EQ(pad(f, 5).layers.size(), 1u);
}

TEST_F(ClassicRead, AnMpc1000SliceTakesTheSlicesOfItsWav) {
    using test::WavBuilder;
    test::Bytes const pcm(2000, 0);  // 1000 frames
    WavBuilder().fmt(1, 1, 44100, 16).data(pcm).chunk("smpl", test::smplMaker(10, 899, {{0, 300}, {300, 600}, {600, 1000}})).save(dir / "loop.wav");
    WavBuilder().fmt(1, 1, 44100, 16).data(pcm).chunk("slic", test::slicBody({{0, 500}, {500, 1000}})).save(dir / "own.wav");
    test::writeMonoWav(dir / "plain.wav", 100);
    struct Case {
        char const* name;
        int slice;  // pad byte 150
        int want;   // sliceN
        std::size_t wantSlices;
    };
    // Slices count from 1 in the file and from 0 in the layer, so 2 becomes 1. A 9 is held to the
    // last of three slices, index 2. 0 means the whole sample, and the slices are then not copied
    // into it. A WAV without slices or a missing file gives -1.
    Case const cases[] = {
        {"LOOP", 2, 1, 3}, {"LOOP", 9, 2, 3}, {"LOOP", 0, -1, 0}, {"OWN", 1, 0, 2}, {"PLAIN", 1, -1, 0}, {"GONE", 1, -1, 0},
    };
    for (Case const& c : cases) {
        Mpc1000Image img;
        img.layer(0, 0, c.name);
        img.pad(0, 150) = static_cast<std::uint8_t>(c.slice);
        ProgramFile const f = read(img.b);
        // Even the missing GONE has a layer and a sample to look at. at() makes a layer that is
        // not there throw and so fail the test.
        Layer const& l = pad(f, 0).layers.at(0);
        EXPECT_EQ(l.sliceN, c.want) << c.name << " " << c.slice;
        Sample const& s = *f.project.findSample(l.sample);
        EXPECT_EQ(s.slices.size(), c.wantSlices) << c.name << " " << c.slice;
        if (c.wantSlices == 3) {
            // The same sampler data gives a trim of 10 to 900 when no slice is asked for. The
            // slices span the whole file, so a trim kept beside them would cut into the first and
            // last.
            EXPECT_EQ(s.start, 0u);  // the slices replace the sampler data's trim
            EXPECT_EQ(s.end, 0u);
        }
    }
}

}  // namespace
}  // namespace orvl
