// The layer sample pick over Program mode on a fake host: the first focus and
// the title, the rows it assigns, the double push that opens the sample
// editor instead, the previews, the browser's callback, the row texts and the
// picture. Remake its golden with
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/program/orvl_test_screens_program --gtest_filter='SamplePick*'

#include "screens/program/SamplePick.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "RecordingContext.h"
#include "model/Project.h"
#include "model/Sample.h"
#include "screens/program/ProgramModeScreen.h"

namespace orvl {
namespace {

// A drum program on the armed track whose pad A01 plays "Kick" on layer 0,
// four samples that sort as Bass, clap, Kick, snare, and Program mode as the
// base screen; the calls record what they were asked.
struct PickRig : SamplePickCalls {
    test::FakeScreenHost host;
    std::uint32_t drum = 0;
    std::vector<std::uint32_t> byName;  // the ids in the order of the list
    std::vector<std::string> asked;
    Loaded loaded;
    ProgramModeScreenA* program = nullptr;

    explicit PickRig(bool samples = true) {
        Project& p = host.projectValue;
        drum = p.addProgram("Drums", ProgramType::Drum).id;
        if (samples) {
            std::uint32_t const bass = add("Bass", 551250, 2);  // 12.5 s
            std::uint32_t const kick = add("Kick", 55125, 1);   // 1.25 s
            std::uint32_t const snare = add("snare", 88200, 2);
            std::uint32_t const clap = add("clap", 44100, 1);
            byName = {bass, clap, kick, snare};
            pad(0).layers.emplace_back().sample = kick;
        }
        Sequence& seq = p.addSequence("Seq");
        seq.tracks.emplace_back().id = p.newId();
        seq.tracks[0].program = drum;
        host.sequenceId = seq.id;
        ProgramModeLinks links;
        links.layerDoublePress = [this] { asked.push_back("double press"); };
        auto made = std::make_unique<ProgramModeScreenA>(host, std::move(links));
        program = made.get();
        host.bases[ScreenId::programEdit] = std::move(made);
        host.base = program;
        program->sync();

        addSamplePick(host.registry, this);
    }
    void auditionSample(std::uint32_t id, float gain) override {
        asked.push_back("audition " + std::to_string(id) + " " + std::to_string(gain));
    }
    void stopAudition() override { asked.push_back("stop"); }
    void openSampleSelect(Loaded callback) override {
        asked.push_back("browser");
        loaded = std::move(callback);
    }
    std::uint32_t add(std::string const& name, std::size_t frames, std::uint16_t channels) {
        Sample s;
        s.id = host.projectValue.newId();
        s.name = name;
        host.projectValue.samples.push_back(s);
        SampleAudio a;
        a.channels = channels;
        a.data.assign(frames * channels, 0.0f);
        host.poolValue.set(s.id, std::move(a));
        return s.id;
    }
    Pad& pad(int i) { return host.projectValue.findProgram(drum)->pads[static_cast<std::size_t>(i)]; }
    // Opened as Program mode opens it, with the push time of a layer that exists.
    SamplePickScreenA* open(int layer, std::uint32_t pushMs = 0) {
        host.open(kOpenSamplePick, pushMs, {.value = layer});
        return host.stack.empty() ? nullptr : dynamic_cast<SamplePickScreenA*>(host.stack.back().get());
    }
    // As the App does: the push toggles the edit flag first.
    void push(SamplePickScreenA& s) {
        host.editingFlag = !host.editingFlag;
        s.push();
    }
    std::vector<std::uint32_t> layerSamples(int p) {
        std::vector<std::uint32_t> ids;
        for (Layer const& l : pad(p).layers)
            ids.push_back(l.sample);
        return ids;
    }
};

TEST(SamplePick, OpensOnTheLayersSampleWithItsTitle) {
    struct Case {
        char const* what;
        bool samples;
        int pad, layer;
        bool allPads;
        int focus;
        char const* title;
    } const cases[] = {
        {"the layer plays the third sample by name", true, 0, 0, false, 4, "A01 \xC2\xB7 Layer 1"},
        {"a new layer", true, 0, 1, false, 2, "A01 \xC2\xB7 Layer 2"},
        {"a pad without layers", true, 17, 0, false, 2, "B02 \xC2\xB7 Layer 1"},
        {"every selected pad", true, 0, 2, true, 2, "3 pads \xC2\xB7 Layer 3"},
        {"no samples", false, 0, 0, false, 2, "A01 \xC2\xB7 Layer 1"},
    };
    for (Case const& c : cases) {
        PickRig r(c.samples);
        r.program->nav.focus = c.pad;
        r.program->nav.allPads = c.allPads;
        r.program->nav.selection.reset();
        if (c.allPads)
            r.program->nav.selection.set(0).set(4).set(9);
        SamplePickScreenA* s = r.open(c.layer, 1000);
        ASSERT_NE(s, nullptr) << c.what;
        EXPECT_EQ(s->nav.focus, c.focus) << c.what;
        EXPECT_EQ(s->nav.title, c.title) << c.what;
        EXPECT_EQ(s->openPushMs, 1000u) << c.what;
    }

    PickRig empty(false);
    SamplePickScreenA* s = empty.open(0);
    s->encoder(5);
    EXPECT_EQ(s->nav.focus, 1);  // "None" is the last row
    s->encoder(-9);
    EXPECT_EQ(s->nav.focus, 0);

    PickRig full;
    s = full.open(0);
    s->shiftEncoder(9);
    EXPECT_EQ(s->nav.focus, 5);  // the last of four samples
}

TEST(SamplePick, PushesAssignTheRowOrOpenTheEditorWithin400ms) {
    struct Case {
        char const* what;
        std::uint32_t pushMs;  // 0: a new layer
        std::uint32_t afterMs;
        int turn;  // before the push
        std::vector<std::string> asked;
        std::vector<int> layers;  // rows of byName on A01 after it, -1 for none
    } const cases[] = {
        {"at 400 ms: the sample editor", 1000, 400, 0, {"double press"}, {2}},
        {"at 401 ms: the focused row", 1000, 401, 0, {}, {2}},
        {"a turn in between", 1000, 10, 1, {}, {3}},
        {"a new layer", 0, 10, 0, {}, {2}},
    };
    for (Case const& c : cases) {
        PickRig r;
        r.host.nowMs = 1000;
        SamplePickScreenA* s = r.open(0, c.pushMs);
        ASSERT_NE(s, nullptr);
        if (c.turn)
            s->encoder(c.turn);
        r.host.nowMs += c.afterMs;
        r.push(*s);
        EXPECT_TRUE(r.host.stack.empty()) << c.what;
        EXPECT_FALSE(r.host.editingFlag) << c.what;
        EXPECT_EQ(r.asked, c.asked) << c.what;
        std::vector<std::uint32_t> want;
        for (int row : c.layers)
            want.push_back(r.byName[static_cast<std::size_t>(row)]);
        EXPECT_EQ(r.layerSamples(0), want) << c.what;
    }
}

TEST(SamplePick, TheRowsAssignThroughTheProgramModel) {
    struct Case {
        char const* what;
        int layer;
        int row;
        bool allPads;
        std::vector<std::uint32_t> a01, a02;  // indexes into byName; 9 for none of them
    } const cases[] = {
        {"None removes the layer", 0, 1, false, {}, {}},
        {"a sample replaces the layer's", 0, 2, false, {0}, {}},
        {"a sample on a new layer", 1, 5, false, {2, 3}, {}},
        {"every selected pad", 0, 3, true, {1}, {1}},
    };
    for (Case const& c : cases) {
        PickRig r;
        r.program->nav.allPads = c.allPads;
        r.program->nav.selection.reset().set(0).set(1);
        SamplePickScreenA* s = r.open(c.layer);
        s->nav.focus = c.row;
        s->softKey(2, true);  // SELECT; SHIFT changes nothing
        EXPECT_TRUE(r.host.stack.empty()) << c.what;
        auto ids = [&](std::vector<std::uint32_t> const& rows) {
            std::vector<std::uint32_t> out;
            for (std::uint32_t i : rows)
                out.push_back(r.byName[i]);
            return out;
        };
        EXPECT_EQ(r.layerSamples(0), ids(c.a01)) << c.what;
        EXPECT_EQ(r.layerSamples(1), ids(c.a02)) << c.what;
    }

    PickRig r;
    SamplePickScreenA* s = r.open(0);
    s->nav.focus = 40;  // past the list, as an undo may leave it: as "None"
    s->select();
    EXPECT_TRUE(r.layerSamples(0).empty());
    s = r.open(0);
    s->softKey(0, false);  // CANCEL
    EXPECT_TRUE(r.host.stack.empty());
    EXPECT_TRUE(r.layerSamples(0).empty());
}

TEST(SamplePick, LoadFromDiskHandsTheBrowserACallbackThatEndsOnProgramMode) {
    PickRig r;
    SamplePickScreenA* s = r.open(1);
    s->nav.focus = 0;
    r.push(*s);
    EXPECT_EQ(r.asked, (std::vector<std::string>{"browser"}));
    ASSERT_TRUE(r.loaded);
    EXPECT_EQ(r.host.stack.size(), 1u);  // the pick waits under the browser

    struct Browser final : IScreen {
        ScreenId id() const override { return ScreenId::sampleSelect; }
        void encoder(int) override {}
        void shiftEncoder(int) override {}
    };
    r.host.pushScreen(std::make_unique<Browser>());
    std::uint32_t const loaded = r.add("Loaded", 100, 1);
    r.host.log.clear();
    r.loaded(loaded);
    EXPECT_TRUE(r.host.stack.empty());
    EXPECT_EQ(r.host.topScreen(), r.program);
    EXPECT_EQ(r.layerSamples(0), (std::vector<std::uint32_t>{r.byName[2], loaded}));
    EXPECT_EQ(r.host.log, (std::vector<std::string>{"undo begin Edit Program", "undo commit"}));
    EXPECT_EQ(r.host.uiDepth, 0);
}

TEST(SamplePick, PreviewPlaysTheFocusedSampleAndAHoldStopsItOnRelease) {
    PickRig r;
    r.host.browser.previewVolume = 50;
    SamplePickScreenA* s = r.open(0);
    for (int row : {0, 1}) {
        s->nav.focus = row;
        s->softKey(1, false);
    }
    EXPECT_TRUE(r.asked.empty());
    s->nav.focus = 3;
    s->softKey(1, false);
    std::uint32_t const clap = r.byName[1];
    ASSERT_EQ(r.asked, (std::vector<std::string>{"audition " + std::to_string(clap) + " 0.250000"}));
    r.host.engineStatus.auditionSampleId = clap;
    s->softKey(1, false);  // the second press on the sounding sample
    EXPECT_EQ(r.asked.back(), "stop");

    r.asked.clear();
    r.host.nowMs = 499;  // the fake host says every key went down at 0 ms
    s->softKeyUp(1);
    s->softKeyUp(0);
    EXPECT_TRUE(r.asked.empty());
    r.host.nowMs = 500;
    s->softKeyUp(1);
    EXPECT_EQ(r.asked, (std::vector<std::string>{"stop"}));
    EXPECT_FALSE(r.host.stack.empty());
}

TEST(SamplePick, RowTexts) {
    auto audio = [](double seconds, std::uint16_t channels, std::size_t slices, bool ownChunk, std::uint32_t rate) {
        SampleAudio a;
        a.rate = rate;
        a.channels = channels;
        a.data.assign(static_cast<std::size_t>(seconds * 44100) * channels + (channels > 1 ? 1 : 0), 0.0f);
        for (std::size_t i = 0; i < slices; ++i)
            a.fileSliceStarts.push_back(i * 100);
        a.slicChunk = ownChunk;
        return a;
    };
    struct Case {
        SampleAudio audio;
        char const* text;
    } const cases[] = {
        {audio(12.5, 2, 0, false, 44100), "12.5 s \xC2\xB7 stereo"},
        {audio(1.25, 1, 0, false, 44100), "1.25 s \xC2\xB7 mono"},
        {audio(2.0, 2, 16, true, 44100), "2.00 s \xC2\xB7 16 slices"},
        {audio(2.0, 2, 16, false, 44100), "2.00 s \xC2\xB7 stereo"},  // markers of another kind
        {audio(2.0, 1, 1, true, 44100), "2.00 s \xC2\xB7 mono"},      // one point is no slicing
        {audio(2.0, 2, 0, false, 0), "0.00 s \xC2\xB7 stereo"},
        {audio(0.0, 0, 0, false, 44100), "0.00 s \xC2\xB7 mono"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(samplePickDetail(c.audio), c.text) << c.text;

    PickRig r;
    SamplePickScreenA* s = r.open(0);
    test::RecordingContext rc;
    {
        juce::Graphics g(rc);
        s->draw(g, 320, 240, false, false);
    }
    // Four rows fit; the focus on Kick (row 4) shows rows 2 to 5.
    ASSERT_NE(rc.findText("CURRENT"), nullptr);
    EXPECT_EQ(rc.findText("1.25 s"), nullptr);  // Kick is the layer's: no duration beside it
    EXPECT_NE(rc.findText("12.5 s \xC2\xB7 stereo"), nullptr);
    EXPECT_NE(rc.findText("snare"), nullptr);
    EXPECT_EQ(rc.findText("Load From Disk\xE2\x80\xA6"), nullptr);
    s->nav.focus = 0;
    test::RecordingContext top;
    {
        juce::Graphics g(top);
        s->draw(g, 320, 240, false, false);
    }
    EXPECT_NE(top.findText("Load From Disk\xE2\x80\xA6"), nullptr);
    EXPECT_NE(top.findText("None"), nullptr);
    EXPECT_EQ(top.findText("snare"), nullptr);
}

TEST(SamplePick, PictureMatchesItsGolden) {
    PickRig r;
    SampleAudio chopped;
    chopped.channels = 2;
    chopped.data.assign(88200 * 2, 0.0f);
    for (int i = 0; i < 16; ++i)
        chopped.fileSliceStarts.push_back(static_cast<std::uint64_t>(i) * 5512);
    chopped.slicChunk = true;
    r.host.poolValue.set(r.byName[3], std::move(chopped));
    SamplePickScreenA* s = r.open(0);
    s->nav.focus = 5;  // the chopped snare, under Kick, the layer's
    juce::Image image(juce::Image::RGB, 320, 240, true);
    {
        juce::Graphics g(image);
        s->draw(g, 320, 240, false, false);
    }
    EXPECT_TRUE(test::matchesGolden(image, "sample-pick"));
}

}  // namespace
}  // namespace orvl
