// Writing .xpm programs with their samples beside them: the document byte for
// byte, the values as the format states them, the sample file names, and what
// stays on the card when a file cannot be written.

#include "files/legacy/XpmWrite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TempRoots.h"
#include "files/SafeWrite.h"
#include "files/Wav.h"
#include "files/legacy/XpmFixture.h"
#include "files/legacy/XpmGolden.h"
#include "files/legacy/XpmRead.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using test::addSample;
using test::layerOn;

// Saves small hand-built projects through the .xpm writer into a temporary folder, then compares
// the document, the sample files and the save result with fixed expectations. GoogleTest builds a
// fresh fixture for each fixture test, so the project, audio pool and folder are not shared
// between them, while repeated saves inside one test go to the same kit.xpm. A save needs its
// samples in both the project and the pool, and writes their files before the program that names
// them. The plain value tests skip the fixture and call the element writers or stem functions
// directly, and the last test sends a full keygroup program through the reader again.
class XpmWrite : public ::testing::Test {
protected:
    test::TempDir dir;
    Project project;
    AudioPool pool;

    // The name is fixed and does not depend on the program, so a second save in the same test
    // replaces the first document. Read the text before saving again if both are needed.
    std::string target() const { return (dir / "kit.xpm").string(); }
    ProgramSaveResult save(Program const& program) { return writeXpmProgram(project, program, pool, target()); }
    // Tests compare this list as a whole, order included, so expected names must stand in byte
    // order: capitals before small letters, as in Sample.wav before a_b_c_.wav. A leftover
    // temporary file would fail the comparison too.
    std::vector<std::string> files() const { return test::fileNames(dir.path()); }
    // An empty answer from xmllint counts as no complaint. Without any .xpm in the folder the loop
    // checks nothing, so call this only after a save that succeeded.
    void expectWellFormed() {
        for (auto const& e : fs::directory_iterator(dir.path())) {
            if (e.path().extension() == ".xpm") {
                EXPECT_EQ(test::xmllintSays(e.path()), "") << e.path();
            }
        }
    }
};

// The quotes, ampersand and angle brackets in the program name make the golden text cover escaping
// as well as layout. The fields set here belong to that golden text, so changing one means
// changing both.
TEST_F(XpmWrite, ADrumProgramWithPadColoursByteForByte) {
    Program& kit = project.addProgram("Kit \"A\" & <B>", ProgramType::Drum);
    kit.padColorsOn = true;
    kit.universal = false;
    kit.color = 0x00FF00;
    kit.hit = 2;
    kit.unused = 1;
    kit.follow = false;
    kit.padColor[0] = 0xFF0000;
    kit.pads[0].layers.push_back(layerOn(addSample(project, pool, "Kick", 1000)));

    ProgramSaveResult const r = save(kit);
    ASSERT_TRUE(r.ok) << r.error;
    // The order is part of the check: sample files come first and the program last, because the
    // program refers to the samples by name.
    EXPECT_EQ(r.written, (std::vector<std::string>{(dir / "Kick.wav").string(), target()}));
    EXPECT_EQ(r.layersLeftOut, 0);
    EXPECT_EQ(test::firstDifference(test::fileText(target()), test::golden::drumOnePad()), "");
    // The file list would also pass with an empty or damaged Kick.wav, so the sample is read back
    // and its 1000 frames counted.
    SampleAudio back;
    ASSERT_TRUE(readWav((dir / "Kick.wav").string(), back));
    EXPECT_EQ(back.frames(), 1000u);
    EXPECT_EQ(files(), (std::vector<std::string>{"Kick.wav", "kit.xpm"}));
    expectWellFormed();
}

TEST_F(XpmWrite, AKeygroupProgramByteForByte) {
    Program& keys = project.addProgram("Keys", ProgramType::Keygroup);
    keys.tune = -2;
    keys.fine = -50;
    keys.mono = true;
    keys.legato = true;
    keys.transpose = 3;
    std::uint32_t const low = addSample(project, pool, "Low", 1000);
    std::uint32_t const high = addSample(project, pool, "High", 1000, 2);
    // The first keygroup sets little beyond its note range and one layer, while the second moves
    // many fields. Between them the golden text covers both a nearly default instrument and a
    // heavily changed one.
    Keygroup& a = keys.keygroups.emplace_back();
    a.lo = 0;
    a.hi = 59;
    Layer la = layerOn(low);
    la.root = 48;
    a.layers.push_back(la);
    Keygroup& b = keys.keygroups.emplace_back();
    b.lo = 60;
    b.hi = 127;
    b.level = 0.5f;
    b.pan = -1.0f;
    b.outDest = 1;
    b.outSub = 3;
    b.sends[0] = 0.25f;
    b.ft = 30;
    b.fc = 1000.0f;
    b.trig = 1;
    b.cuts[0] = 3;
    b.plays[1] = 127;
    // Larger than the format states: the value table further down expects 100 voices to come out
    // as 32. The filter type 30 set above is likewise expected there as 4.
    b.polyphony = 100;
    b.lplay = 2;
    b.mg = 5;
    b.amp.attack = 0.1f;
    b.amp.ad = 1;
    Layer lb = layerOn(high);
    lb.semitone = -1;
    lb.cents = 50;
    lb.gain = 0.8f;
    lb.pan = 0.5f;
    lb.velLow = 10;
    lb.velHigh = 100;
    lb.rev = true;
    // With -2 the layer brings its own region instead of a slice of the sample. The region test
    // further down shows the same 100 to 200 written as SliceStart 100 and SliceEnd 199.
    lb.sliceN = -2;
    lb.sliceStart = 100;
    lb.sliceEnd = 200;
    lb.sliceLoopStart = 150;
    lb.lm = 1;
    lb.shape.xf = 20;
    lb.shape.tl = 0.25f;
    lb.root = 72;
    lb.ktrk = false;
    b.layers.push_back(lb);

    ProgramSaveResult const r = save(keys);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.written, (std::vector<std::string>{(dir / "Low.wav").string(), (dir / "High.wav").string(), target()}));
    EXPECT_EQ(test::firstDifference(test::fileText(target()), test::golden::twoKeygroups()), "");
    expectWellFormed();
}

// The line of the first element of that name in the text.
std::string elementLine(std::string const& text, std::string const& name) {
    // The closing bracket is part of the search, so asking for Volume does not stop at
    // VolumeAttack. It also means that an element with attributes, such as Instrument with its
    // number, is not found this way.
    std::size_t const at = text.find("<" + name + ">");
    // A text that no expected line can equal, so a missing element fails the comparison with a
    // readable message instead of an exception from substr.
    if (at == std::string::npos)
        return "(none)";
    // The count leaves out the line break. Only the first match is returned, so with several
    // layers or instruments in the text this shows the first one's value.
    return text.substr(at, text.find('\n', at) - at);
}

TEST(XpmWriteValues, PadValuesAsTheFileStatesThem) {
    struct Case {
        std::function<void(Pad&)> set;
        char const* element;
        char const* text;
    } const cases[] = {
        {[](Pad& p) { p.level = 1.0f; }, "Volume", "0.707946"},
        {[](Pad& p) { p.level = -1.0f; }, "Volume", "0.000000"},
        {[](Pad& p) { p.pan = 0.0f; }, "Pan", "0.500000"},
        {[](Pad& p) { p.pan = 3.0f; }, "Pan", "1.000000"},
        {[](Pad& p) { p.fc = 20000.0f; }, "Cutoff", "1.000000"},
        {[](Pad& p) { p.fc = 5.0f; }, "Cutoff", "0.000000"},
        {[](Pad& p) { p.amp.attack = 30.0f; }, "VolumeAttack", "1.000000"},
        {[](Pad& p) { p.amp.attack = 0.0005f; }, "VolumeAttack", "0.000000"},
        {[](Pad& p) { p.amp.attack = 100.0f; }, "VolumeAttack", "1.000000"},
        {[](Pad& p) { p.fenv.hold = 0.001f; }, "FilterHold", "0.000000"},
        {[](Pad& p) { p.amp.sustain = 0.25f; }, "VolumeSustain", "0.250000"},
        {[](Pad& p) { p.polyphony = 100; }, "Polyphony", "32"},
        {[](Pad& p) { p.polyphony = 1; }, "Mono", "True"},
        {[](Pad& p) { p.ft = 30; }, "FilterType", "4"},
        {[](Pad& p) { p.ft = 31; }, "FilterType", "29"},
        {[](Pad& p) { p.ft = 12; }, "FilterType", "12"},
        {[](Pad& p) { p.lplay = 1; }, "ZonePlay", "0"},
        {[](Pad& p) { p.lplay = 0; }, "ZonePlay", "1"},
        {[](Pad& p) { p.cuts[0] = 127; }, "MuteTarget1", "128"},
        {[](Pad& p) { p.cuts[0] = 128; }, "MuteTarget1", "0"},
        {[](Pad& p) { p.stretch = 149.6f; }, "StretchPercentage", "150"},
        {[](Pad& p) { p.sampleBpm = 87.5; }, "WarpTempo", "87.500000"},
    };
    // A fresh pad and a fresh output for each case keep one setting from leaking into the next.
    // The empty layer list is enough because the elements looked at belong to the pad itself.
    for (Case const& c : cases) {
        Pad pad;
        c.set(pad);
        XmlOut out;
        writeXpmInstrument(out, 1, pad, {}, false, 0, 127);
        EXPECT_EQ(elementLine(out.text, c.element),
                  std::string("<") + c.element + ">" + c.text + "</" + c.element + ">");
    }
}

TEST(XpmWriteValues, KeygroupPadsCarryNoWarpAndTheirNotes) {
    Pad pad;
    XmlOut out;
    writeXpmInstrument(out, 7, pad, {}, true, 40, 50);
    // Searching for the bare word covers every element with Warp in its name, not just WarpTempo,
    // which a drum pad does state in the table above.
    EXPECT_EQ(out.text.find("Warp"), std::string::npos);
    EXPECT_EQ(elementLine(out.text, "LowNote"), "<LowNote>40</LowNote>");
    EXPECT_EQ(elementLine(out.text, "HighNote"), "<HighNote>50</HighNote>");
    // Calling rfind with position 0 can only match at the very start, so this asks whether the
    // text begins with that line, without searching the rest.
    EXPECT_EQ(out.text.rfind("<Instrument number=\"7\">\n", 0), 0u);
    // Depth back at zero shows that each element opened by the call was closed again. Otherwise
    // whatever is written next would be nested too deep.
    EXPECT_EQ(out.depth, 0);
}

// A stem may take 251 bytes, which with the four of ".wav" makes 255. The number counts towards
// that: 150 two-byte letters are cut to 250 bytes alone, but to 248 with " 12" behind them, since
// 248 + 3 = 251. Number 1 adds nothing to the name.
TEST(XpmStems, NamesBecomeCardFileNames) {
    std::string letters;
    for (int i = 0; i < 150; ++i)
        letters += "\xc3\xa9";  // é
    // 249 letters plus the blank and the dot make exactly 251 bytes, so the cut falls right behind
    // the dot and leaves an ending that has to be trimmed.
    std::string const blankDot = std::string(249, 'a') + " ." + "bbbbb";
    struct Case {
        std::string name;
        int n;
        std::string stem;
    } const cases[] = {
        {"a/b:c?", 1, "a_b_c_"},
        {"x\\y*z\"<>|\x01", 1, "x_y_z_____"},
        {"", 1, "Sample"},
        {"Kick", 2, "Kick 2"},
        {letters, 1, letters.substr(0, 250)},        // cut before the 252nd byte, between letters
        {letters, 12, letters.substr(0, 248) + " 12"},
        {blankDot, 1, std::string(249, 'a')},          // the cut ends in " ." and loses both
        {std::string(251, 'k'), 1, std::string(251, 'k')},
    };
    for (Case const& c : cases) {
        std::string const stem = xpmNumberedStem(xpmSampleStem(c.name), c.n);
        EXPECT_EQ(stem, c.stem) << c.name.size();
        // Checked for every case apart from the expected text, so a new case with a wrong
        // expectation still cannot let an overlong file name through.
        EXPECT_LE(stem.size() + 4, 255u);
    }
}

// What XML 1.0 cannot hold becomes U+FFFD, while tabs and valid multi-byte characters pass
// unchanged. U+FFFE is one well-formed character and gives one replacement; the encoded surrogate
// is not valid UTF-8 and gives one for each of its three bytes. Some literals are split because a
// hex escape would otherwise swallow a following letter such as B.
TEST_F(XpmWrite, TextsHoldOnlyWhatXmlCanCarry) {
    struct Case {
        std::string name;
        std::string text;
    } const cases[] = {
        {"Kit & <Co> \"1\"", "Kit &amp; &lt;Co&gt; &quot;1&quot;"},
        {"A\x01" "B\x1f" "C\tD", "A\xEF\xBF\xBD" "B\xEF\xBF\xBD" "C\tD"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xb9", "\xc3\xa9t\xc3\xa9 \xe2\x86\x92 \xf0\x9f\x8e\xb9"},
        {"X\xff" "Y\xc3", "X\xEF\xBF\xBD" "Y\xEF\xBF\xBD"},            // broken UTF-8
        {"Z\xef\xbf\xbe" "W\xed\xa0\x80", "Z\xEF\xBF\xBD" "W\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (Case const& c : cases) {
        // Each name is tested twice: first the escaping alone against exact text, then inside a
        // whole saved document, where xmllint has to accept it.
        XmlOut out;
        out.escapedValue("ProgramName", c.name);
        EXPECT_EQ(out.text, "<ProgramName>" + c.text + "</ProgramName>\n") << c.name;
        Program& p = project.addProgram(c.name, ProgramType::Drum);
        ASSERT_TRUE(save(p).ok);
        EXPECT_EQ(test::xmllintSays(target()), "") << c.name;
    }
}

// Kick and kick differ only in case and would be one file on a card that ignores case, so the
// second becomes "kick 2". The layers must then name the numbered file, which is why the
// SampleName text is checked as well as the folder.
TEST_F(XpmWrite, SamplesGetDistinctFilesOncePerSave) {
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    std::uint32_t const upper = addSample(project, pool, "Kick", 100, 1);
    std::uint32_t const lower = addSample(project, pool, "kick", 100, 2);
    std::uint32_t const odd = addSample(project, pool, "a/b:c?", 100, 3);
    std::uint32_t const none = addSample(project, pool, "", 100, 4);
    kit.pads[0].layers = {layerOn(upper), layerOn(lower)};
    kit.pads[1].layers = {layerOn(upper), layerOn(odd), layerOn(none)};
    Sample& silent = project.samples.emplace_back();  // no audio: left out
    silent.id = project.newId();
    silent.name = "Silent";
    // Two ways for a layer to have nothing to play: an id that no sample carries, and a sample
    // without audio in the pool. Neither stops the save, and neither adds a file.
    kit.pads[2].layers = {layerOn(999), layerOn(silent.id)};
    ProgramSaveResult const r = save(kit);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(files(), (std::vector<std::string>{"Kick.wav", "Sample.wav", "a_b_c_.wav", "kick 2.wav", "kit.xpm"}));
    EXPECT_EQ(r.written.size(), 5u);  // each sample once, however many layers play it
    std::string const text = test::fileText(target());
    EXPECT_NE(text.find("<SampleName>kick 2</SampleName>"), std::string::npos);
    EXPECT_NE(text.find("<SampleName>a_b_c_</SampleName>"), std::string::npos);

    // Saved again into the same folder: the identical files are found again, nothing new.
    ProgramSaveResult const again = save(kit);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(files(), (std::vector<std::string>{"Kick.wav", "Sample.wav", "a_b_c_.wav", "kick 2.wav", "kit.xpm"}));
}

TEST_F(XpmWrite, ASampleStillItsOwnFileIsLeftAlone) {
    std::string const source = (dir / "Kick.WAV").string();
    SampleAudio const made = test::testAudio(500);
    ASSERT_TRUE(writeWav16(source, made.data.data(), 500, 1, 44100));
    // The pool gets the audio as read back from the file rather than the generated original, so
    // that it holds exactly what the 16-bit file gives.
    SampleAudio audio;
    ASSERT_TRUE(readWav(source, audio));
    Sample& s = project.samples.emplace_back();
    s.id = project.newId();
    s.name = "Kick";
    s.file = source;
    pool.set(s.id, audio);
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    kit.pads[0].layers.push_back(layerOn(s.id));

    // A rewrite could go unnoticed if only the content were compared. A file replaced through a
    // rename would get another inode, and one written in place would get a new modification time,
    // so both are compared before and after the save.
    struct stat before {};
    ASSERT_EQ(::stat(source.c_str(), &before), 0);
    ProgramSaveResult const r = save(kit);
    ASSERT_TRUE(r.ok) << r.error;
    struct stat after {};
    ASSERT_EQ(::stat(source.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    // The untouched file is still listed in the result, under its existing path with the capital
    // extension. No second Kick.wav appears beside it.
    EXPECT_EQ(r.written.front(), source);
    EXPECT_NE(test::fileText(target()).find("<SampleName>Kick</SampleName>"), std::string::npos);
    EXPECT_EQ(files(), (std::vector<std::string>{"Kick.WAV", "kit.xpm"}));
}

// Pad 1 holds L0 to L5 but only the first four are written, so 6 - 4 = 2 are counted as left out.
// L4 gets no file because no written layer plays it; L5 gets one only through the second pad.
TEST_F(XpmWrite, FourLayersAPadTheRestCounted) {
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    for (int i = 0; i < 6; ++i)
        kit.pads[0].layers.push_back(layerOn(addSample(project, pool, "L" + std::to_string(i), 50, i + 1)));
    kit.pads[1].layers.push_back(layerOn(project.samples[5].id));  // the sixth also plays on pad 2
    ProgramSaveResult const r = save(kit);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.layersLeftOut, 2);
    EXPECT_EQ(r.padsLeftOut, 0);
    EXPECT_EQ(files(), (std::vector<std::string>{"L0.wav", "L1.wav", "L2.wav", "L3.wav", "L5.wav", "kit.xpm"}));
}

// Layers and samples keep an end that is one past the last frame, while the file states the last
// frame itself: 10000 becomes 9999 and 200 becomes 199. SliceIndex is 128 for the whole sample,
// 129 for a region of its own, and otherwise the slice number. Slice 1 of {0, 4000} therefore runs
// from 4000 to 9999.
TEST_F(XpmWrite, LayerRegionsAsTheFileStatesThem) {
    std::uint32_t const plain = addSample(project, pool, "Plain", 10000);
    std::uint32_t const trimmed = addSample(project, pool, "Trim", 10000, 2);
    std::uint32_t const chopped = addSample(project, pool, "Chop", 10000, 3);
    Sample& t = *project.findSample(trimmed);
    t.start = 1000;
    t.end = 5000;
    // The value 200 lies before the trimmed start of 1000, and the matching case expects
    // SliceLoopStart 1000, not 200.
    t.loopAt = 200;
    Sample& c = *project.findSample(chopped);
    c.slices = {0, 4000};
    struct Case {
        std::uint32_t sample;
        std::function<void(Layer&)> set;
        char const* index;  // "" when the layer is left out
        char const* start;
        char const* end;
        char const* loopStart = "0";
    } const cases[] = {
        {plain, [](Layer&) {}, "128", "0", "9999"},
        {plain, [](Layer& l) { l.sliceN = -2; l.sliceStart = 100; l.sliceEnd = 200; }, "129", "100", "199"},
        {trimmed, [](Layer&) {}, "129", "1000", "4999", "1000"},
        {chopped, [](Layer& l) { l.sliceN = 1; l.sliceStart = 4000; }, "1", "4000", "9999"},
        {chopped, [](Layer& l) { l.sliceN = 2; }, "", "", ""},                       // no third slice
        {plain, [](Layer& l) { l.sliceN = -2; l.sliceStart = 300; l.sliceEnd = 300; }, "", "", ""},  // empty
    };
    for (Case const& k : cases) {
        Pad pad;
        Layer l = layerOn(k.sample);
        k.set(l);
        pad.layers.push_back(l);
        // The samples must go through this step first, because the slots it returns are what the
        // instrument writer turns into layers. The state is new for each case, but the folder
        // stays the same.
        XpmSave state;
        state.folder = dir.path().string();
        ProgramSaveResult r;
        std::vector<XpmLayerOut> const slots = writeXpmPadSamples(project, pool, pad, state, r);
        // A layer with no usable region gives no slot at all, so there is no element to compare
        // and the case ends here.
        if (std::string(k.index).empty()) {
            EXPECT_TRUE(slots.empty()) << k.index;
            continue;
        }
        ASSERT_EQ(slots.size(), 1u);
        XmlOut out;
        writeXpmInstrument(out, 1, pad, slots, false, 0, 127);
        EXPECT_EQ(elementLine(out.text, "SliceIndex"), std::string("<SliceIndex>") + k.index + "</SliceIndex>");
        EXPECT_EQ(elementLine(out.text, "SliceStart"), std::string("<SliceStart>") + k.start + "</SliceStart>");
        EXPECT_EQ(elementLine(out.text, "SliceEnd"), std::string("<SliceEnd>") + k.end + "</SliceEnd>");
        EXPECT_EQ(elementLine(out.text, "SliceLoopStart"),
                  std::string("<SliceLoopStart>") + k.loopStart + "</SliceLoopStart>");
    }
}

TEST_F(XpmWrite, KeygroupCountsAndProgramsThatCannotBeWritten) {
    Program& many = project.addProgram("Many", ProgramType::Keygroup);
    many.keygroups.resize(200);
    ProgramSaveResult r = save(many);
    ASSERT_TRUE(r.ok);
    std::string text = test::fileText(target());
    std::size_t instruments = 0;
    // The blank after the name matters: it matches the numbered Instrument elements but not a
    // longer name that merely begins the same way.
    for (std::size_t at = text.find("<Instrument "); at != std::string::npos; at = text.find("<Instrument ", at + 1))
        ++instruments;
    EXPECT_EQ(instruments, 128u);
    EXPECT_EQ(elementLine(text, "KeygroupNumKeygroups"), "<KeygroupNumKeygroups>128</KeygroupNumKeygroups>");

    Program& none = project.addProgram("None", ProgramType::Keygroup);
    r = save(none);
    ASSERT_TRUE(r.ok);
    text = test::fileText(target());
    EXPECT_EQ(text.find("<Instrument "), std::string::npos);
    // With no keygroups the file holds no instrument, yet the stated count is 1 and not 0. Code
    // that takes the count from this element must not expect that many instruments.
    EXPECT_EQ(elementLine(text, "KeygroupNumKeygroups"), "<KeygroupNumKeygroups>1</KeygroupNumKeygroups>");
    expectWellFormed();

    for (ProgramType type : {ProgramType::Midi, ProgramType::Plugin, ProgramType::Clip}) {
        // A folder of its own, since the fixture's already holds kit.xpm. Only so can the test
        // show that a refused program type leaves nothing behind.
        test::TempDir other;
        Program& p = project.addProgram("Synth", type);
        ProgramSaveResult const m = writeXpmProgram(project, p, pool, (other / "synth.xpm").string());
        EXPECT_FALSE(m.ok);
        EXPECT_EQ(m.error, "only drum and keygroup programs");
        EXPECT_TRUE(m.written.empty());
        EXPECT_TRUE(fs::is_empty(other.path()));
    }
}

TEST_F(XpmWrite, AFailedSampleLeavesTheOthersAndNoProgram) {
    // Kick is still its own file but its slices changed, so it is rewritten
    // through a temporary name, where a folder stands in the way.
    std::string const source = (dir / "Kick.wav").string();
    SampleAudio const made = test::testAudio(500);
    ASSERT_TRUE(writeWav16(source, made.data.data(), 500, 1, 44100));
    SampleAudio audio;
    ASSERT_TRUE(readWav(source, audio));
    Sample& kick = project.samples.emplace_back();
    kick.id = project.newId();
    kick.name = "Kick";
    kick.slices = {0, 250};
    pool.set(kick.id, audio);
    // The folder occupies the temporary name, so the rewrite of Kick.wav fails there, and the old
    // Kick.wav remains in the final list.
    fs::create_directory(dir / "Kick.wav.tmp");
    std::uint32_t const snare = addSample(project, pool, "Snare", 100);
    std::uint32_t const hat = addSample(project, pool, "Hat", 100, 2);
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    kit.pads[0].layers.push_back(layerOn(snare));
    kit.pads[1].layers.push_back(layerOn(kick.id));
    kit.pads[2].layers.push_back(layerOn(kick.id));
    // Placed behind the failing pads on purpose: Hat.wav in the result shows that writing goes on
    // after a failure. The program itself is not written, as it would name a sample that was not
    // saved.
    kit.pads[3].layers.push_back(layerOn(hat));

    ProgramSaveResult const r = save(kit);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the file could not be written");
    EXPECT_EQ(r.written, (std::vector<std::string>{(dir / "Snare.wav").string(), (dir / "Hat.wav").string()}));
    EXPECT_EQ(files(), (std::vector<std::string>{"Hat.wav", "Kick.wav", "Kick.wav.tmp", "Snare.wav"}));
}

TEST_F(XpmWrite, TheCardIsSyncedBeforeTheProgramIsMovedInPlace) {
    std::vector<std::string> seen;
    // The hook outlives this test but captures its locals by reference, so it has to be cleared
    // before the test ends. Inside it the sample must already exist and kit.xpm must not, which
    // fixes the order: samples, sync, program.
    syncCardHook() = [&](std::string const& folder) {
        seen.push_back(folder);
        EXPECT_TRUE(fs::exists(dir / "Kick.wav"));
        EXPECT_FALSE(fs::exists(target()));
    };
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    kit.pads[0].layers.push_back(layerOn(addSample(project, pool, "Kick", 100)));
    EXPECT_TRUE(save(kit).ok);
    EXPECT_EQ(seen, std::vector<std::string>{dir.path().string()});

    Program& empty = project.addProgram("Empty", ProgramType::Drum);  // no sample file: nothing to sync first
    EXPECT_TRUE(save(empty).ok);
    EXPECT_EQ(seen.size(), 1u);
    syncCardHook() = nullptr;

    // The folder "none" was never created, so even a program without samples fails, this time on
    // the document itself.
    ProgramSaveResult const r = writeXpmProgram(project, empty, pool, (dir / "none" / "kit.xpm").string());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "the file could not be written");
}

TEST_F(XpmWrite, WhatIsWrittenReadsBack) {
    Program& keys = project.addProgram("Round & Trip", ProgramType::Keygroup);
    keys.level = 0.5f;
    keys.pan = -0.5f;
    keys.sends = {0.1f, 0.2f, 0.3f, 0.4f};
    keys.tune = 12;
    keys.fine = -30;
    keys.mute = true;
    keys.legato = true;
    keys.transpose = -12;
    keys.bend = 0.5f;
    // Moved away from the default on purpose. Otherwise the later comparison with the default map
    // could not tell a map that was ignored from one that was read.
    keys.padNotes[5] = 99;
    std::uint32_t const s = addSample(project, pool, "Pad", 2000);
    Keygroup& k = keys.keygroups.emplace_back();
    k.lo = 10;
    k.hi = 90;
    k.trig = 3;
    k.polyphony = 4;
    k.mg = 7;
    k.cuts = {1, 2, -1, 127};
    k.plays = {-1, 5, -1, -1};
    k.lplay = 1;
    k.velLvl = 0.5f;
    k.amp = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.1f, 0.2f, 0.3f, 1, 1};
    k.fenv = {1.0f, 2.0f, 3.0f, 0.6f, 4.0f, 0.5f, 0.6f, 0.7f, 0, 1};
    k.velAtk = 0.3f;
    k.velStart = 0.4f;
    k.ft = 7;
    k.fc = 440.0f;
    // These five filter amounts all differ, so two elements swapped in either the writer or the
    // reader would show up in the comparison.
    k.fq = 0.6f;
    k.fenvAmt = 0.7f;
    k.fkey = 0.8f;
    k.fvel = 0.9f;
    k.fvelEnv = 0.25f;
    k.outDest = 2;
    k.outSub = 5;
    k.sends = {0.5f, 0.0f, 0.0f, 1.0f};
    k.level = 1.5f;
    k.pan = 0.25f;
    k.solo = true;
    Layer l = layerOn(s);
    l.sliceN = -2;
    l.sliceStart = 10;
    l.sliceEnd = 1500;
    l.sliceLoopStart = 20;
    l.lm = 2;
    l.shape.xf = 30;
    l.shape.tl = 0.5f;
    l.shape.ts = 0.75f;
    l.semitone = 3;
    l.cents = -25;
    l.gain = 0.5f;
    l.pan = -0.25f;
    l.velLow = 5;
    l.velHigh = 120;
    l.rev = true;
    l.root = 64;
    l.ktrk = false;
    k.layers.push_back(l);
    ASSERT_TRUE(save(keys).ok);

    ProgramFile const f = readXpmProgram(target(), nullptr);
    ASSERT_TRUE(f.ok) << f.error;
    ASSERT_EQ(f.project.programs.size(), 1u);
    Program const& back = f.project.programs.front();
    EXPECT_EQ(back.name, keys.name);
    EXPECT_EQ(back.type, ProgramType::Keygroup);
    // Floating-point values are stated with six decimals, so a small difference after reading is
    // expected. Whole numbers and switches have to come back exactly.
    EXPECT_NEAR(back.level, keys.level, 1e-5);
    EXPECT_NEAR(back.pan, keys.pan, 1e-5);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(back.sends[i], keys.sends[i], 1e-6);
    EXPECT_EQ(back.tune, keys.tune);
    EXPECT_EQ(back.fine, keys.fine);
    EXPECT_EQ(back.mute, keys.mute);
    EXPECT_EQ(back.legato, keys.legato);
    EXPECT_EQ(back.transpose, keys.transpose);
    EXPECT_NEAR(back.bend, keys.bend, 1e-6);
    EXPECT_EQ(back.padNotes, Program::defaultPadNotes());  // a keygroup program's note map is not read
    ASSERT_EQ(back.keygroups.size(), 1u);
    Keygroup const& kb = back.keygroups[0];
    EXPECT_EQ(kb.lo, k.lo);
    EXPECT_EQ(kb.hi, k.hi);
    EXPECT_EQ(kb.trig, k.trig);
    EXPECT_EQ(kb.polyphony, k.polyphony);
    EXPECT_EQ(kb.mg, k.mg);
    EXPECT_EQ(kb.cuts, k.cuts);
    EXPECT_EQ(kb.plays, k.plays);
    EXPECT_EQ(kb.lplay, k.lplay);
    EXPECT_NEAR(kb.velLvl, k.velLvl, 1e-6);
    // Both envelopes go through the same checks. Times are allowed an error in proportion to their
    // length, so 0.1 may be off by 0.00001 and 4.0 by 0.0004, while sustain and curves have a
    // fixed tolerance.
    for (auto [e, w] : {std::pair{&kb.amp, &k.amp}, std::pair{&kb.fenv, &k.fenv}}) {
        EXPECT_NEAR(e->attack, w->attack, w->attack * 1e-4);
        EXPECT_NEAR(e->hold, w->hold, w->hold * 1e-4);
        EXPECT_NEAR(e->decay, w->decay, w->decay * 1e-4);
        EXPECT_NEAR(e->sustain, w->sustain, 1e-6);
        EXPECT_NEAR(e->release, w->release, w->release * 1e-4);
        EXPECT_NEAR(e->attackCurve, w->attackCurve, 1e-6);
        EXPECT_NEAR(e->decayCurve, w->decayCurve, 1e-6);
        EXPECT_NEAR(e->releaseCurve, w->releaseCurve, 1e-6);
        EXPECT_EQ(e->ad, w->ad);
        EXPECT_EQ(e->decayFromEnd, w->decayFromEnd);
    }
    EXPECT_NEAR(kb.velAtk, k.velAtk, 1e-6);
    EXPECT_NEAR(kb.velStart, k.velStart, 1e-6);
    EXPECT_EQ(kb.ft, k.ft);
    EXPECT_NEAR(kb.fc, k.fc, 0.01);
    for (auto [e, w] : {std::pair{kb.fq, k.fq}, std::pair{kb.fenvAmt, k.fenvAmt}, std::pair{kb.fkey, k.fkey},
                        std::pair{kb.fvel, k.fvel}, std::pair{kb.fvelEnv, k.fvelEnv}})
        EXPECT_NEAR(e, w, 1e-6);
    EXPECT_EQ(kb.outDest, k.outDest);
    EXPECT_EQ(kb.outSub, k.outSub);
    EXPECT_EQ(kb.sends, k.sends);
    EXPECT_NEAR(kb.level, k.level, 1e-5);
    EXPECT_NEAR(kb.pan, k.pan, 1e-6);
    EXPECT_EQ(kb.solo, k.solo);
    ASSERT_EQ(kb.layers.size(), 1u);
    Layer const& lb = kb.layers[0];
    EXPECT_EQ(f.project.findSample(lb.sample)->name, "Pad");
    EXPECT_EQ(lb.sliceN, l.sliceN);
    EXPECT_EQ(lb.sliceStart, l.sliceStart);
    EXPECT_EQ(lb.sliceEnd, l.sliceEnd);
    EXPECT_EQ(lb.sliceLoopStart, l.sliceLoopStart);
    EXPECT_EQ(lb.lm, l.lm);
    EXPECT_EQ(lb.shape.xf, l.shape.xf);
    EXPECT_NEAR(lb.shape.tl, l.shape.tl, 1e-6);
    EXPECT_NEAR(lb.shape.ts, l.shape.ts, 1e-6);
    // The split between semitones and cents is not kept, only the sum: 3 semitones less 25 cents
    // is 300 - 25 = 275. Comparing the two fields one by one would fail although the pitch is the
    // same.
    EXPECT_EQ(100 * lb.semitone + lb.cents, 275);  // read back as 2 semitones 75 cents
    EXPECT_NEAR(lb.gain, l.gain, 1e-6);
    EXPECT_NEAR(lb.pan, l.pan, 1e-6);
    EXPECT_EQ(lb.velLow, l.velLow);
    EXPECT_EQ(lb.velHigh, l.velHigh);
    EXPECT_EQ(lb.rev, l.rev);
    EXPECT_EQ(lb.root, l.root);
    EXPECT_EQ(lb.ktrk, l.ktrk);
}

}  // namespace
}  // namespace orvl
