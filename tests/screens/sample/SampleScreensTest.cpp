// The models of the sample editor's other screens: the load-sample name and
// pad, the convert rows, counts and texts; and their pages against PNG goldens.
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/sample/orvl_test_screens_sample --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "FakeEditCalls.h"
#include "Golden.h"
#include "SampleFixture.h"
#include "screens/sample/ConvertScreen.h"
#include "screens/sample/LoadSampleScreen.h"
#include "screens/sample/SampleListScreen.h"
#include "screens/sample/SampleScreen.h"
#include "screens/sample/TempoKeyScreen.h"
#include "ui/Dialog.h"

namespace orvl::test {
namespace {

// Switches the shared caps flag off for one test and puts the old value back at the end of the
// scope, so tests do not depend on their order. The member initializer reads the flag before the
// constructor body changes it.
struct CapsOff {
    bool const was = nameCaps();
    CapsOff() { nameCaps() = false; }
    ~CapsOff() { nameCaps() = was; }
};

// --- the load-sample model ------------------------------------------------------------------------------

TEST(LoadSampleNav, TheFileNameBecomesTheSampleName) {
    Project p;
    struct Case {
        char const* path;
        char const* name;
    };
    // Both kinds of slash separate folders, and only the last dot starts the extension:
    // "Hat_1.v2.wav" leaves "Hat_1.v2", whose underscore and dot then become dashes. A file named
    // only ".wav" gives an empty name.
    for (Case const c : {Case{"/card/Kicks/Kick Hard 02.WAV", "Kick Hard 02"},
                         Case{"C:\\Samples\\Snare (Tight).wav", "Snare -Tight-"},
                         Case{"dir\\sub/Hat_1.v2.wav", "Hat-1-v2"}, Case{"/x/.wav", ""}, Case{"/x/NoDot", "NoDot"}}) {
        SCOPED_TRACE(c.path);
        LoadSampleNav const nav(p, c.path);
        EXPECT_EQ(nav.trimmedName(), c.name);
        // The name keeps its full width of 251 characters whatever the text; trimmedName drops the
        // padding. A pad of -1 means that none is chosen.
        EXPECT_EQ(nav.name.size(), 251u);
        EXPECT_EQ(nav.pad, -1);
    }
    LoadSampleNav const longName(p, "/x/" + std::string(300, 'a') + ".wav");
    EXPECT_EQ(longName.trimmedName(), std::string(251, 'a'));
}

TEST(LoadSampleNav, EachLetterOutsideTheSetBecomesOneDash) {
    Project p;
    // The literal is split before the b because a hex escape takes in all the hex digits that
    // follow it; unsplit, the b would become part of the escape.
    std::string const longName = std::string(250, 'a') + "\xC3\xBC" "b";  // the "ü" is the 251st character
    struct Case {
        std::string path;
        std::string name;
    };
    // Characters count, not bytes: the three-byte and four-byte ones in the second case give one
    // dash each, and so does the stray byte 0xFF. The last two cases check the cut at 251
    // characters: first the ü is the last to fit and the b is lost, then the ä in front pushes the
    // ü out too.
    for (Case const& c : {Case{"/card/Kick \xC3\xBC Sn\xC3\xA4re 01.wav", "Kick - Sn-re 01"},
                          Case{"/card/Bass \xE2\x82\xAC\xF0\x9F\xA5\x81.wav", "Bass --"},
                          Case{"/card/Hat\xFF" "2.WAV", "Hat-2"},
                          Case{"/card/" + longName + ".wav", std::string(250, 'a') + "-"},
                          Case{"/card/\xC3\xA4" + longName + ".wav", "-" + std::string(250, 'a')}}) {
        SCOPED_TRACE(c.path);
        LoadSampleNav const nav(p, c.path);
        EXPECT_EQ(nav.trimmedName(), c.name);
        EXPECT_EQ(nav.view().trimmed, c.name);
        EXPECT_EQ(nav.name.size(), 251u);
    }
}

TEST(LoadSampleNav, EncoderEditsTheNameAndStopsThePadAtItsEnds) {
    // Caps must be off at the start, since the encoder's letters follow the flag and flipCase
    // below switches it on.
    CapsOff caps;
    Project p;
    AudioPool pool;
    registerSample(p, pool, SampleAudio{}, "Loop");
    LoadSampleNav nav(p, "/x/Lo.wav");
    EXPECT_FALSE(nav.nameInUse());
    nav.encoder(1);  // 'L' is found as 'l'; the next letter is 'm'
    EXPECT_EQ(nav.trimmedName(), "mo");
    // Two steps back from m give k, so the turn starts from the letter the last turn left and not
    // from the file's L.
    nav.encoder(-2);
    EXPECT_EQ(nav.trimmedName(), "ko");  // from the remembered 'm'
    nav.flipCase();  // caps on: the letter goes up, the cursor moves on
    EXPECT_EQ(nav.trimmedName(), "Ko");
    EXPECT_EQ(nav.cursor, 1);
    // The cursor stands on the o after flipCase, so this removes that one letter. The call with
    // true further down clears the whole name.
    nav.erase(false);
    EXPECT_EQ(nav.trimmedName(), "K");
    EXPECT_EQ(nav.name.size(), 251u);
    nav.setName("loop");
    EXPECT_TRUE(nav.nameInUse());  // in another case
    EXPECT_FALSE(nav.view().trimmed.empty());
    nav.erase(true);
    EXPECT_EQ(nav.trimmedName(), "");
    // An empty name matches no sample, so it does not count as taken.
    EXPECT_FALSE(nav.nameInUse());

    // The shifted encoder moves the focus from the name to the pad; the plain encoder then changes
    // the pad and leaves the name alone.
    nav.shiftEncoder(1);
    struct Step {
        int delta;
        int pad;
    };
    // The steps build on each other, starting at -1. A turn past an end stops there: -5 stays at
    // -1, and 200 gives 127 and not 199. From 127 a turn of -127 gives 0.
    for (Step const s : {Step{1, 0}, Step{-1, -1}, Step{-5, -1}, Step{200, 127}, Step{1, 127}, Step{-127, 0}}) {
        nav.encoder(s.delta);
        EXPECT_EQ(nav.pad, s.pad) << s.delta;
    }
}

TEST(LoadSampleNav, PlacingOnAPadGivesItsFirstLayerTheWholeSample) {
    Project p;
    AudioPool pool;
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    // The first layer carries slice settings from an older sample. They have to go when the new
    // one is placed, since the pad is to play all of it; the second layer must stay as it is.
    Layer sliced;
    sliced.sliceN = 3;
    sliced.slicePts = {1, 2};
    Layer second;
    second.sample = 99;
    kit.pads[5].layers = {sliced, second};
    kit.pads[5].sampleBpm = 77;
    SampleAudio a;
    a.data.assign(500, 0.5f);
    // No program has the id 12345, so the pad of the first program is used instead of dropping the
    // placement.
    std::uint32_t const id = placeLoadedSample(p, pool, a, "New", "/x/New.wav", 12345, 5);  // program gone: the first
    Pad const& pad = p.programs.front().pads[5];
    ASSERT_EQ(pad.layers.size(), 2u);
    EXPECT_EQ(pad.layers[0].sample, id);
    EXPECT_EQ(pad.layers[0].sliceN, -1);
    EXPECT_TRUE(pad.layers[0].slicePts.empty());
    EXPECT_EQ(pad.layers[1].sample, 99u);
    EXPECT_EQ(pad.sampleBpm, 77);  // the sample has no tempo above 20
    std::uint32_t const again = placeLoadedSample(p, pool, a, "Other", "/x/o.wav", kit.id, 6);
    EXPECT_EQ(again, id + 1);
    EXPECT_EQ(p.programs.front().pads[6].layers.size(), 1u);  // an empty pad gets its first layer

    Project bare;
    // The sample still goes into the project and its id comes back; only the placement on a pad is
    // left out.
    EXPECT_NE(placeLoadedSample(bare, pool, a, "Alone", "/x/a.wav", 0, 0), 0u);  // no program: no pad
    EXPECT_EQ(bare.samples.size(), 1u);
}

// --- the convert model --------------------------------------------------------------------------------------

struct ConvertFixture {
    // The sample stands beside the project and not in its list, and ConvertNav gets it by pointer.
    // Its slices start every 100 frames. The keygroup program between the two drum programs makes
    // a wrong index show up.
    Project project;
    Sample sample;
    explicit ConvertFixture(int slices) {
        project.addProgram("Kit", ProgramType::Drum);
        project.addProgram("Keys", ProgramType::Keygroup);
        project.addProgram("Drums 2", ProgramType::Drum);
        sample.id = 7;
        sample.name = "Break";
        std::vector<std::uint64_t> starts;
        for (int i = 0; i < slices; ++i)
            starts.push_back(static_cast<std::uint64_t>(i) * 100);
        sample.slices = starts;
    }
};

TEST(ConvertNav, RowsFollowTheTargetAndTheRangeMode) {
    ConvertFixture fx(16);
    // The third argument is the selected slice. 20 is beyond the 16 slices, so the first slice
    // becomes 15.
    ConvertNav nav(fx.project, &fx.sample, 20);
    EXPECT_EQ(nav.programNames, (std::vector<std::string>{"Kit", "Drums 2"}));  // drum programs only
    EXPECT_EQ(nav.first, 15);  // the selected slice, clamped
    EXPECT_EQ(nav.sliceCount, 16);
    EXPECT_EQ(nav.name.trimmedName(), "Break");
    // The numbers identify rows and stand in display order. The shifted encoder moves along this
    // list by position, and row() gives the number found there.
    EXPECT_EQ(nav.rows(), (std::vector<int>{0, 8, 1, 7, 9}));
    nav.encoder(5);  // TO: at most the last drum program
    // Target 0 is a new program and the others count the drum programs from 1, so 2 is "Drums 2".
    EXPECT_EQ(nav.target, 2);
    EXPECT_EQ(nav.rows(), (std::vector<int>{0, 8, 2, 6, 7}));
    nav.shiftEncoder(2);
    EXPECT_EQ(nav.row(), 2);
    nav.encoder(1);
    // Mode 1 adds row 3 for its single slice. Mode 2 has rows 4 and 5 in its place, for the first
    // and last slice, which is why one step down from the mode row reaches row 4 below.
    EXPECT_EQ(nav.rows(), (std::vector<int>{0, 8, 2, 3, 6, 7}));
    nav.encoder(1);  // Range with first >= last: last goes to the final slice
    EXPECT_EQ(nav.mode, 2);
    EXPECT_EQ(nav.last, 15);
    nav.shiftEncoder(1);
    EXPECT_EQ(nav.row(), 4);
    nav.encoder(-10);
    EXPECT_EQ(nav.first, 5);
    nav.shiftEncoder(1);
    nav.encoder(-20);  // LAST SLICE cannot go below FIRST SLICE
    EXPECT_EQ(nav.last, 5);
    nav.shiftEncoder(-1);
    nav.encoder(10);  // nor FIRST SLICE above LAST SLICE
    EXPECT_EQ(nav.first, 5);
    nav.shiftEncoder(99);
    EXPECT_EQ(nav.row(), 7);
    nav.encoder(0);
    EXPECT_EQ(nav.play, 0);
    nav.encoder(1);
    // One step goes from 0 straight to 2; the value 1 is passed over.
    EXPECT_EQ(nav.play, 2);
}

TEST(ConvertNav, PadCountsAndTextsOfBothTargets) {
    ConvertFixture fx(16);
    struct Case {
        int mode, first, last, firstPad, count, start;
    };
    // The count is the smaller of the chosen slices and the pads left up to 128. Mode 0 takes all
    // slices: 16 from pad 121 leave room for 7. Mode 1 takes one. Mode 2 takes first to last: 2 to
    // 9 is 8; a last of 40 is cut to 15, giving 14 slices, but pad 124 leaves 4. A last below the
    // first still gives one.
    for (Case const c : {Case{0, 0, 0, 121, 7, 0}, Case{0, 3, 3, 0, 16, 0}, Case{1, 4, 0, 0, 1, 4},
                         Case{2, 2, 9, 0, 8, 2}, Case{2, 2, 40, 124, 4, 2}, Case{2, 9, 2, 0, 1, 9}}) {
        ConvertNav nav(fx.project, &fx.sample, 0);
        nav.target = 1;
        nav.mode = c.mode;
        nav.first = c.first;
        nav.last = c.last;
        nav.firstPad = c.firstPad;
        EXPECT_EQ(nav.padCount(), c.count) << c.mode << " " << c.firstPad;
        EXPECT_EQ(nav.startSlice(), c.start) << c.mode;
    }
    struct Text {
        int slices;
        bool padParameters;
        char const* text;
    };
    // With pad parameters a pad is made for each slice, at most 128, so 200 slices also read as
    // all. Without them all 128 pads are named even for 16 slices. The dash's bytes are split from
    // the text after them, since "A16" begins with hex digits.
    for (Text const t : {Text{16, true, "A01\xe2\x80\x93" "A16 (slices 1\xe2\x80\x93" "16)"},
                         Text{16, false, "All 128 (slices 1\xe2\x80\x93" "128)"},
                         Text{200, true, "All 128 (slices 1\xe2\x80\x93" "128)"}, Text{0, true, "None"},
                         Text{1, true, "A01 (slice 1)"}}) {
        ConvertFixture f(t.slices);
        ConvertNav nav(f.project, &f.sample, 0);
        nav.type = t.padParameters;
        EXPECT_EQ(convertNewPadsText(nav, f.sample).toStdString(), t.text) << t.slices;
    }
}

// --- pictures -----------------------------------------------------------------------------------------------

template <class F>
juce::Image picture(F draw) {
    juce::Image image(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(image);
    draw(g);
    return image;
}

TEST(SampleScreensDraw, PagesMatchTheirGoldens) {
    CapsOff caps;
    Project p;
    AudioPool pool;
    // The sample has the same name as the file, so the first picture shows the page for a name
    // already in use.
    registerSample(p, pool, SampleAudio{}, "Kick Hard");
    LoadSampleNav load(p, "/card/Kick Hard.wav");
    EXPECT_TRUE(matchesGolden(picture([&](juce::Graphics& g) { drawLoadSampleScreen(g, load.view(), 320, 240, false); }),
                              "load-sample-replace"));
    load.setName("Snare");
    load.shiftEncoder(1);
    // 20 steps from -1 choose pad 19. With the name "Snare" no longer taken, this is the other
    // state of the page.
    load.encoder(20);
    EXPECT_TRUE(matchesGolden(picture([&](juce::Graphics& g) { drawLoadSampleScreen(g, load.view(), 320, 240, false); }),
                              "load-sample-pad"));

    ConvertFixture fx(16);
    ConvertNav fresh(fx.project, &fx.sample, 0);
    fresh.type = true;
    EXPECT_TRUE(matchesGolden(
        picture([&](juce::Graphics& g) { drawConvert(g, fresh, fx.sample, "Drums", 320, 240, false); }),
        "convert-new"));
    ConvertNav range(fx.project, &fx.sample, 2);
    range.target = 1;
    range.mode = 2;
    range.last = 9;
    range.firstPad = 121;
    // The focus is a position in the rows, not a row number: position 3 in mode 2 is row 4, the
    // first slice. Slices 2 to 9 are 8, but from pad 121 only 7 fit, so the picture also covers
    // the cut.
    range.focus = 3;
    EXPECT_TRUE(matchesGolden(
        picture([&](juce::Graphics& g) { drawConvert(g, range, fx.sample, "Drums", 320, 240, false); }),
        "convert-range"));

    Sample s;
    s.bpm = 92.5;
    s.key = 21;
    s.root = 57;
    test::FakeScreenHost host;
    TempoKeyScreenA screen(host, tempoKeyModel(s), {});
    EXPECT_TRUE(matchesGolden(picture([&](juce::Graphics& g) { screen.draw(g, 320, 240, false, false); }), "bpm-key"));
}

TEST(SampleScreensDraw, SampleListMatchesItsGoldens) {
    FakeScreenHost host;
    // Registered out of order and in mixed case, so the picture shows that the list sorts by name
    // without regard to case.
    for (char const* name : {"kick", "Snare", "hat open", "Hat closed", "Clap", "Bass C2", "Vox"})
        registerSample(host.project(), host.pool(), SampleAudio{}, name);
    SampleScreenA editor(host);
    SampleListScreenA list(host, editor, 5);  // by name: Bass C2, Clap, Hat closed, hat open, kick, Snare, Vox
    EXPECT_TRUE(matchesGolden(picture([&](juce::Graphics& g) { list.draw(g, 320, 240, false, false); }),
                              "sample-list"));
    EXPECT_TRUE(matchesGolden(picture([&](juce::Graphics& g) { list.draw(g, 320, 240, true, false); }),
                              "sample-list-shift"));
}

TEST(SampleList, PreviewPlaysTheWholeSampleAndStopsOnAHoldOrASecondPress) {
    FakeScreenHost host;
    std::uint32_t const id = registerSample(host.project(), host.pool(), SampleAudio{}, "Loop");
    FakeEditCalls calls;
    std::vector<std::string>& heard = calls.heard;
    host.browser.previewVolume = 50;
    SampleScreenA editor(host, &calls);
    SampleListScreenA list(host, editor, 0);
    struct Step {
        bool press;          // else a release
        std::uint32_t atMs;  // the press was at 0
        bool sounding;       // the engine reports this sample auditioning
        char const* heard;   // the last call, "" none
    };
    // The text is built the way the fake writes its calls, with to_string for the gain, so the two
    // match character for character. It must be a named string, because the steps point into it.
    std::string const play = "play " + std::to_string(id) + " 0 0 -1 " + std::to_string(0.25f);
    // The list keeps its state from step to step. A press starts the sound, and a release at 499
    // ms lets it play on. A press while it sounds stops it. The release at 500 ms counts as a hold
    // and stops even though the engine reports nothing sounding.
    for (Step const s : {Step{true, 0, false, play.c_str()}, Step{false, 499, true, ""},
                         Step{true, 0, true, "stop"}, Step{false, 500, false, "stop"}}) {
        heard.clear();
        host.nowMs = s.atMs;
        // 0 stands for no audition, which works because sample ids are not 0.
        host.engineStatus.auditionSampleId = s.sounding ? id : 0;
        if (s.press)
            list.softKey(1, false);
        else
            list.softKeyUp(1);
        EXPECT_EQ(heard.empty() ? std::string() : heard.back(), s.heard) << s.press << " " << s.atMs;
    }
}

}  // namespace
}  // namespace orvl::test
