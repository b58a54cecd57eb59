// The Bass Tone Extractor through the front panel's calls: the range analysed
// again when the entry is chosen and when LOWPASS turns, the tone looping on
// the audition voice, OSCILLATIONS pulling START back, and EXTRACT making a
// looping sample, on a drum pad when one is chosen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ProcessFixture.h"

namespace orvl::test {
namespace {

class ProcessBass : public ProcessKeys {
protected:
    void SetUp() override {
        ProcessKeys::SetUp();
        App::Lock edit(app->locks());
        bassId = registerSample(app->project(), app->pool(), tone(110.0, 44100), "Bass-Line");
        sampleId = bassId;
    }
    // A sine of hz, 0.5 high.
    static SampleAudio tone(double hz, std::uint64_t frames) {
        SampleAudio a;
        a.rate = 44100;
        a.channels = 1;
        a.data.resize(frames);
        for (std::uint64_t f = 0; f < frames; ++f)
            a.data[f] = 0.5f * float(std::sin(2.0 * M_PI * hz * double(f) / 44100.0));
        return a;
    }
    // PROCESS, then the Bass Tone Extractor chosen.
    ProcessScreenA* openBass() {
        ProcessScreenA* s = open();
        if (s)
            choose("Bass Tone Extractor");
        return s;
    }
    // Focus on the field of that kind.
    void focusKind(int kind) {
        ProcessScreenA* s = screen();
        std::vector<PField> const fields = s->nav.fields();
        auto const it = std::find_if(fields.begin(), fields.end(), [&](PField const& f) { return f.kind == kind; });
        ASSERT_NE(it, fields.end()) << kind;
        s->nav.focusIndex = int(it - fields.begin());
    }
    void edit(int detents) {
        app->ui.editing = true;
        turn(detents);
        app->ui.editing = false;
    }
    Program& kit() { return app->project().programs.front(); }
    // The span of the screen's current settings.
    std::pair<std::uint64_t, std::uint64_t> span() {
        std::uint64_t a = 0, b = 0;
        ProcessScreenA* s = screen();
        EXPECT_TRUE(s->nav.bassTone.span(s->nav.startCrossing, s->nav.oscillations, a, b));
        return {a, b};
    }
    // Audio periods until the preview voice has faded out; whether it did.
    bool previewGone() {
        for (int i = 0; i < 64 && previewVoice(); ++i)
            periods(1);
        return previewVoice() == nullptr;
    }

    std::uint32_t bassId = 0;
};

TEST_F(ProcessBass, TheRangeIsAnalysedWhenTheEntryIsChosenAndWhenLowpassTurns) {
    {
        App::Lock edit(app->locks());
        sample().start = 4410;
        sample().end = 26460;
    }
    ProcessScreenA* s = openBass();
    ASSERT_NE(s, nullptr);
    BassTone const& t = s->nav.bassTone;
    EXPECT_EQ(t.tone.frames(), 22050u) << "START to END";
    EXPECT_GT(t.crossings.size(), 40u);
    ASSERT_NE(app->pool().get(kProcessPreviewId), nullptr);
    EXPECT_EQ(app->pool().get(kProcessPreviewId)->data, t.tone.data);
    EXPECT_EQ(s->nav.text(PField{6, 0}).rfind("110.", 0), 0u) << s->nav.text(PField{6, 0});

    // LOWPASS: a 24th of an octave a detent, then the tone again.
    std::vector<float> const before = t.tone.data;
    focusKind(3);
    edit(-24);
    EXPECT_FLOAT_EQ(s->nav.cutoffHz, 75.f);
    EXPECT_NE(t.tone.data, before) << "filtered again";
    EXPECT_EQ(app->pool().get(kProcessPreviewId)->data, t.tone.data);

    // Another entry and back: the new range is analysed.
    {
        App::Lock edit(app->locks());
        sample().end = 8820;
    }
    choose("Separate Stems");
    EXPECT_EQ(t.tone.frames(), 22050u) << "left alone outside the entry";
    choose("Bass Tone Extractor");
    EXPECT_EQ(t.tone.frames(), 4410u);
}

TEST_F(ProcessBass, OscillationsPullStartBack) {
    ProcessScreenA* s = openBass();
    ASSERT_NE(s, nullptr);
    int const n = int(s->nav.bassTone.crossings.size());
    ASSERT_GT(n, 20);
    struct Step {
        int field, detents;
        int oscillations, start;
    };
    Step const steps[] = {
        {5, 1000, 2, n - 5},      // START stops where two cycles still fit
        {4, 1, 3, n - 7},         // one more cycle pulls it back
        {4, -1, 2, n - 7},        // fewer cycles leave it
        {4, 1000, 64, std::max(n - 129, 0)},
        {5, -1000, 64, 0},
    };
    for (Step const& st : steps) {
        SCOPED_TRACE(st.field * 10000 + st.detents);
        focusKind(st.field);
        edit(st.detents);
        EXPECT_EQ(s->nav.oscillations, st.oscillations);
        EXPECT_EQ(s->nav.startCrossing, st.start);
    }
}

TEST_F(ProcessBass, PreviewLoopsTheToneAndFollowsEachTurn) {
    ProcessScreenA* s = openBass();
    ASSERT_NE(s, nullptr);
    soft(1);  // a tap: the loop sounds until PREVIEW again
    EXPECT_TRUE(s->bassPreviewing);
    periods(1);
    auto [a, b] = span();
    Voice const* v = previewVoice();
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->start, double(a));
    EXPECT_DOUBLE_EQ(v->end, double(b));
    EXPECT_DOUBLE_EQ(v->loopPoint, double(a));
    EXPECT_EQ(v->loopMode, 1);
    EXPECT_NEAR(double(b - a), 802.0, 2.0) << "two cycles of 110 Hz";

    // A turn starts it again over the new span.
    focusKind(4);
    edit(2);
    periods(1);
    auto const [a2, b2] = span();
    v = previewVoice();
    ASSERT_NE(v, nullptr);
    EXPECT_DOUBLE_EQ(v->start, double(a2));
    EXPECT_DOUBLE_EQ(v->end, double(b2));
    EXPECT_NEAR(double(b2 - a2), 1604.0, 3.0);

    soft(1);  // PREVIEW again: off
    EXPECT_FALSE(s->bassPreviewing);
    EXPECT_TRUE(previewGone());

    // Held for 500 ms: the loop stops on release.
    soft(1, 500);
    EXPECT_FALSE(s->bassPreviewing);
    EXPECT_TRUE(previewGone());
    // Held shorter: it plays on.
    soft(1, 499);
    EXPECT_TRUE(s->bassPreviewing);
    soft(0);  // CANCEL stops it and closes the screen
    EXPECT_EQ(screen(), nullptr);
    EXPECT_TRUE(previewGone());
}

TEST_F(ProcessBass, ExtractMakesALoopingSampleOnTheChosenPad) {
    struct Case {
        char const* what;
        ProgramType type;
        int pad;  // hit with ASSIGN TO PAD focused; -1 none
        bool onPad;
        char const* message;
    };
    char const* const noDrums =
        "The tone is in the sample pool. It was not put on a pad: the track has no drum program.";
    Case const cases[] = {
        {"onto a drum pad", ProgramType::Drum, 3, true, ""},
        {"no pad", ProgramType::Drum, -1, false, ""},
        {"not a drum program", ProgramType::Keygroup, 3, false, noDrums},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        make(smallProject());
        Layer old;
        {
            App::Lock edit(app->locks());
            bassId = sampleId = registerSample(app->project(), app->pool(), tone(110.0, 44100), "Bass-Line");
            kit().type = c.type;
            old.sample = bassId;
            kit().pads[3].layers.assign(2, old);
            kit().pads[3].trig = 0;
        }
        ProcessScreenA* s = openBass();
        ASSERT_NE(s, nullptr);
        if (c.pad >= 0) {
            focusKind(7);
            hit(c.pad);
            EXPECT_EQ(s->nav.bassPad, c.pad);
        }
        auto const [a, b] = span();
        std::vector<float> const cut(s->nav.bassTone.tone.data.begin() + std::ptrdiff_t(a),
                                     s->nav.bassTone.tone.data.begin() + std::ptrdiff_t(b));
        soft(2);  // EXTRACT
        EXPECT_EQ(screen(), nullptr);
        EXPECT_EQ(overlayText(), c.message);
        ASSERT_EQ(app->project().samples.size(), 2u);
        Sample const& made = app->project().samples.back();
        EXPECT_EQ(made.name, "Bass-Line Bass A2");
        EXPECT_EQ(made.loopAt, 0u);
        EXPECT_EQ(made.lm, 1);
        EXPECT_EQ(made.frames, b - a);
        EXPECT_EQ(app->pool().get(made.id)->data, cut);
        EXPECT_EQ(editor().sampleId, made.id);
        Pad const& pad = kit().pads[3];
        if (c.onPad) {
            ASSERT_EQ(pad.layers.size(), 1u);
            Layer want;
            want.sample = made.id;
            want.lm = 1;
            EXPECT_EQ(pad.layers[0], want);
            EXPECT_EQ(pad.trig, 2) << "Note On";
        } else {
            EXPECT_EQ(pad.layers, std::vector<Layer>(2, old));
            EXPECT_EQ(pad.trig, 0);
        }
        app->stack.closeOverlay();
        // One undo step takes the tone and the pad back.
        app->undo();
        frame();
        EXPECT_EQ(app->project().samples.size(), 1u);
        EXPECT_EQ(kit().pads[3].layers, std::vector<Layer>(2, old));
        EXPECT_EQ(kit().pads[3].trig, 0);
    }
}

TEST_F(ProcessBass, WithoutATonePreviewAndExtractDoNothing) {
    {
        App::Lock edit(app->locks());
        SampleAudio silence;
        silence.data.assign(8000, 0.f);
        sampleId = registerSample(app->project(), app->pool(), std::move(silence), "Silence");
    }
    ProcessScreenA* s = openBass();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->nav.bassTone.crossings.empty());
    EXPECT_EQ(s->nav.text(PField{5, 0}), "None");
    soft(1);
    EXPECT_FALSE(s->bassPreviewing);
    soft(2);
    EXPECT_EQ(screen(), s);
    EXPECT_EQ(app->project().samples.size(), 3u);
}

}  // namespace
}  // namespace orvl::test
