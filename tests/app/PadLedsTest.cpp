// The pad LEDs as the App answers them for the panel: each rule on its own
// and over the rule below it, blinking pads on the test clock just before and
// at the 250 ms switch, and the screens whose picture the pads show.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "PanelKeys.h"
#include "screens/sample/SampleEditOpen.h"
#include "screens/program/Install.h"
#include "app/PanelRoutes.h"
#include "screens/sample/SampleScreen.h"
#include "screens/sequence/GridScreen.h"
#include "screens/sequence/SongScreen.h"

namespace orvl::test {
namespace {

constexpr PadColor kBlue{0, 90, 255}, kDimBlue{0, 36, 102}, kGreen{0, 255, 0}, kOrange{255, 119, 0},
    kRed{255, 0, 0}, kYellow{255, 255, 0}, kWhite{255, 255, 255}, kOff{0, 0, 0};

using Pads = std::array<PadColor, 16>;

std::string show(PadColor c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ")";
}

class PadLeds : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        {
            App::Lock edit(app->locks());
            app->goTo(ScreenId::main);  // as the program's start shows it
        }
        app->armTrack(seqId(), 0);
        frame();
    }
    Program& kit() { return project->programs.front(); }
    // The answer with every pad first set to a colour no rule gives.
    bool leds(Pads& out) {
        out.fill(PadColor{1, 2, 3});
        return app->padLeds(out);
    }
    Pads lit() {
        Pads out;
        EXPECT_TRUE(leds(out));
        return out;
    }
    // The blink's last on millisecond (249) or its first off one (250) of the next half second.
    void blink(bool on) {
        std::uint64_t const ms = clock.nowMicros() / 1000;
        std::uint64_t const base = ms - ms % 500 + 500;
        clock.setMicros((base + (on ? 249 : 250)) * 1000);
    }
    void expectPads(Pads const& got, Pads const& want) {
        for (std::size_t i = 0; i < 16; ++i)
            EXPECT_EQ(got[i], want[i]) << "pad " << i << ": " << show(got[i]) << " wanted " << show(want[i]);
    }
    void withSamples(std::vector<int> const& pads) {
        SampleAudio a;
        a.channels = 1;
        a.data.assign(64, 0.1f);
        std::uint32_t const id = registerSample(*project, app->pool(), std::move(a), "S");
        for (int p : pads)
            kit().pads[static_cast<std::size_t>(p)].layers.emplace_back().sample = id;
    }
    void padSetOverlay(std::vector<int> const& on, bool shown = true) {
        OverlayModel m;
        m.title = "PADS";
        OverlayField f;
        f.key = "pads";
        f.kind = OverlayField::Kind::padSet;
        for (int p : on)
            f.pads[static_cast<std::size_t>(p)] = true;
        if (!shown)
            f.shownWhen = [](OverlayModel const&) { return false; };
        m.fields.push_back(f);
        app->openOverlay(m);
    }
    void openPadPerform() {
        app->onSixteenLevels();
        clock.advanceMillis(100);
        app->onSixteenLevels();
        frame();
        ASSERT_EQ(base(), ScreenId::padPerform);
    }
};

TEST_F(PadLeds, AnOverlaysPadSetLightsItsPadsBlueOverAnyScreenAndMode) {
    padSetOverlay({3, 5});
    Pads want;
    want.fill(kOff);
    want[3] = want[5] = kBlue;
    expectPads(lit(), want);
    app->muteMode = 2;  // over pad mute
    expectPads(lit(), want);
    app->padBank = 1;  // bank B shows pads 16 to 31
    want.fill(kOff);
    expectPads(lit(), want);
    // A hidden pad-set row gives the pads to the next rule: over the Main screen, the overlay answers false.
    app->closeOverlay();
    app->muteMode = 0;
    app->padBank = 0;
    padSetOverlay({3, 5}, false);
    Pads out;
    EXPECT_FALSE(leds(out));
}

TEST_F(PadLeds, PadMuteBlinksTheSoloRedsTheRestAndLeavesEmptyPadsOff) {
    withSamples({0, 1, 2, 3});
    app->muteMode = 2;
    Pads want;
    want.fill(kOff);
    want[0] = want[1] = want[2] = want[3] = kOrange;
    kit().pads[1].mute = true;
    want[1] = kRed;
    expectPads(lit(), want);
    kit().pads[2].solo = true;
    want[0] = want[1] = want[3] = kRed;
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on ? "blink on" : "blink off");
        blink(on);
        want[2] = on ? kOrange : kOff;
        expectPads(lit(), want);
    }
    // Over Pad Perform.
    app->muteMode = 0;
    openPadPerform();
    app->muteMode = 2;
    blink(false);
    want[2] = kOff;
    expectPads(lit(), want);
}

TEST_F(PadLeds, TrackMuteLightsTracksWithNotes) {
    NoteEvent n;
    n.n = 1;
    seq().tracks[0].events.push_back(n);
    seq().tracks[1].events.push_back(n);
    seq().tracks.emplace_back().id = project->newId();  // no notes
    app->muteMode = 1;
    Pads want;
    want.fill(kOff);
    want[0] = want[1] = kOrange;
    expectPads(lit(), want);
    seq().tracks[1].solo = true;
    blink(true);
    want[0] = kRed;
    expectPads(lit(), want);
    blink(false);
    want[1] = kOff;
    expectPads(lit(), want);
}

TEST_F(PadLeds, PadPerformLightsSoundingNotesGreenAndTheirPitchClassesElsewhere) {
    project->padPerform.type = PPType::Notes;
    project->padPerform.octave = 5;
    openPadPerform();
    PPMap const& map = app->ppMap();
    ASSERT_EQ(map[0].notes, std::vector<int>{60});
    ASSERT_EQ(map[2].notes, std::vector<int>{64});
    ASSERT_EQ(map[4].notes, std::vector<int>{67});
    for (int p : {0, 2, 4})
        app->padDown(p, 100, false, 0);
    frame();
    ASSERT_EQ(app->padPerformSounding(), (std::vector<int>{60, 64, 67}));
    Pads const got = lit();
    int nearby = 0;
    for (int i = 0; i < 16; ++i) {
        PPPad const& e = map[static_cast<std::size_t>(i)];
        ASSERT_FALSE(e.notes.empty());
        int const pc = e.notes.front() % 12;
        PadColor const own{static_cast<std::uint8_t>(e.colour >> 16), static_cast<std::uint8_t>(e.colour >> 8),
                           static_cast<std::uint8_t>(e.colour)};
        PadColor const want = i == 0 || i == 2 || i == 4                ? kGreen
                              : pc == 0 || pc == 4 || pc == 7 ? PadColor{0, 85, 34}
                                                              : own;
        nearby += want == PadColor{0, 85, 34};
        EXPECT_EQ(got[static_cast<std::size_t>(i)], want) << "pad " << i << " " << show(got[static_cast<std::size_t>(i)]);
    }
    EXPECT_GT(nearby, 2) << "C, E and G in the next octave";
    // The rest show the map's colours: red for a root, yellow for a scale note.
    EXPECT_EQ(got[1], kYellow);
    // Over 16 Levels.
    app->sixteenLevels = true;
    expectPads(lit(), got);
    app->sixteenLevels = false;
    // Chord layouts light only the pads whose notes sound.
    for (int p : {0, 2, 4})
        app->padUp(p, false);
    project->padPerform.type = PPType::Chords;
    app->padDown(0, 100, false, 0);
    frame();
    std::vector<int> const held = app->padPerformSounding();
    ASSERT_FALSE(held.empty());
    Pads const chords = lit();
    PPMap const& chordMap = app->ppMap();
    for (int i = 0; i < 16; ++i) {
        PPPad const& e = chordMap[static_cast<std::size_t>(i)];
        bool shares = false;
        for (int n : e.notes)
            shares = shares || std::find(held.begin(), held.end(), n) != held.end();
        if (!shares) {
            EXPECT_NE(chords[static_cast<std::size_t>(i)], (PadColor{0, 85, 34})) << "pad " << i;
        }
    }
    EXPECT_EQ(chords[0], kGreen);
}

TEST_F(PadLeds, PadPerformWithoutAnArmedProgramLeavesThePadsToTheNextRules) {
    openPadPerform();
    seq().tracks[0].program = 0;
    app->sixteenLevels = true;
    app->sixteenType = 0;
    EXPECT_EQ(lit()[15], (PadColor{239, 239, 0})) << "16 Levels comes next";
    app->sixteenLevels = false;
    Pads out;
    EXPECT_FALSE(leds(out)) << "Pad Perform has no picture of its own";
}

TEST_F(PadLeds, SixteenLevelsShadesThePadsByTheirStep) {
    app->sixteenLevels = true;
    struct Case {
        int type;
        PadColor first, ninth, last;
    };
    Case const cases[] = {
        {0, {5, 5, 0}, {127, 127, 0}, {239, 239, 0}},
        {1, {3, 0, 5}, {80, 0, 127}, {150, 0, 239}},
        {2, {0, 5, 2}, {0, 127, 63}, {0, 239, 119}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.type);
        app->sixteenType = c.type;
        Pads const got = lit();  // over the Main screen's own picture
        EXPECT_EQ(got[0], c.first) << show(got[0]);
        EXPECT_EQ(got[8], c.ninth) << show(got[8]);
        EXPECT_EQ(got[15], c.last) << show(got[15]);
    }
    // Slice: the pads that reach a slice of the source pad's sample.
    SampleAudio a;
    a.channels = 1;
    a.data.assign(500, 0.1f);
    std::uint32_t const id = registerSample(*project, app->pool(), std::move(a), "Sliced");
    project->findSample(id)->slices = {0, 100, 200, 300, 400};
    kit().pads[0].layers.emplace_back().sample = id;
    app->sixteenType = 3;
    app->sixteenSource = 0;
    Pads want;
    want.fill(kOff);
    for (int i = 0; i < 5; ++i)
        want[static_cast<std::size_t>(i)] = kDimBlue;
    expectPads(lit(), want);
    app->sixteenBank = 1;
    want.fill(kOff);
    expectPads(lit(), want);
}

TEST_F(PadLeds, NextSequenceBlinksTheQueuedSequenceGreen) {
    project->addSequence("Two");
    project->addSequence("Three");
    ASSERT_TRUE(app->host().open(ScreenId::nextSequence));
    frame();
    ASSERT_EQ(top()->id(), ScreenId::nextSequence);
    app->sequencer().current = &project->sequences[0];
    app->sequencer().next = &project->sequences[2];
    Pads want;
    want.fill(kOff);
    want[0] = kBlue;
    want[1] = kGreen;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "blink on" : "blink off");
        blink(on);
        want[2] = on ? kGreen : kOff;
        expectPads(lit(), want);
    }
    // Nothing queued, the engine on no sequence: the current one is blue.
    app->sequencer().current = nullptr;
    app->sequencer().next = nullptr;
    app->currentSequenceId = project->sequences[1].id;
    want[0] = want[2] = kGreen;
    want[1] = kBlue;
    expectPads(lit(), want);
}

TEST_F(PadLeds, AScreenWithoutAPictureAnswersFalse) {
    ASSERT_TRUE(app->host().open(ScreenId::tempo));
    frame();
    ASSERT_EQ(top()->id(), ScreenId::tempo);
    Pads out;
    EXPECT_FALSE(leds(out));
    EXPECT_EQ(out[0], (PadColor{1, 2, 3})) << "the caller's default stays";
    EXPECT_FALSE(lightsSnapshot(*app).padsDriven);
}

TEST_F(PadLeds, TheMainScreenShowsTheArmedProgramsPads) {
    withSamples({1});
    Pads want;
    for (int i = 0; i < 16; ++i)
        want[static_cast<std::size_t>(i)] = app->padColorLight(&kit(), i, false);
    expectPads(lit(), want);
    app->padBank = 2;
    for (int i = 0; i < 16; ++i)
        want[static_cast<std::size_t>(i)] = app->padColorLight(&kit(), 32 + i, false);
    expectPads(lit(), want);
    // The panel snapshot takes whether the pads are driven from the answer.
    EXPECT_TRUE(lightsSnapshot(*app).padsDriven);
    openProgramTools(app->host(), app->programMode);
    frame();
    Pads out;
    EXPECT_EQ(lightsSnapshot(*app).padsDriven, leds(out));
}

TEST_F(PadLeds, TheSampleScreenShowsSlicesOrItsPicture) {
    SampleAudio a;
    a.channels = 1;
    a.data.assign(500, 0.1f);
    std::uint32_t const id = registerSample(*project, app->pool(), std::move(a), "Loop");
    project->findSample(id)->slices = {0, 250, 400};
    openSampleEdit(app->host(), id, 0, true);
    frame();
    ASSERT_EQ(top()->id(), ScreenId::sampleEdit);
    auto* screen = dynamic_cast<SampleScreenA*>(top());
    ASSERT_NE(screen, nullptr);
    expectPads(lit(), Pads{kOrange, kOrange, kOrange, kOrange, kRed, kRed, kRed, kRed, kGreen, kOrange, kRed, kOff,
                           kYellow, kYellow, kYellow, kYellow});
    screen->nav.mode = 1;
    screen->nav.slice = 1;
    Pads want;
    want.fill(kOff);
    want[0] = want[2] = kDimBlue;
    want[1] = kBlue;
    expectPads(lit(), want);
    screen->nav.sampleId = 0;
    screen->nav.mode = 0;
    want.fill(kOff);
    expectPads(lit(), want);
}

TEST_F(PadLeds, FlexBeatShowsThePlayingAndQueuedPatternsOrTheTrackSwitches) {
    constexpr PadColor kPlays{160, 0, 255}, kQueued{80, 0, 128}, kOther{32, 0, 51};
    app->flexBeat().open();
    frame();
    ASSERT_EQ(top()->id(), ScreenId::flexBeat);
    app->sampler().flex.shown.store(3);
    app->sampler().flex.pending.store(5);
    Pads want;
    want.fill(kOther);
    want[3] = kPlays;
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "blink on" : "blink off");
        blink(on);
        want[5] = on ? kQueued : kOther;
        expectPads(lit(), want);
    }
    // Soft key 2 held on tracks: once late, the tracks' switches.
    project->flexTarget = 1;
    seq().tracks[1].flex = true;
    blink(false);
    app->onSoftKey(1);
    frame();
    expectPads(lit(), want);
    clock.advanceMillis(500);
    want.fill(kOther);
    want[1] = kPlays;
    expectPads(lit(), want);
    app->onSoftKeyUp(1);
}

class GridLeds : public PadLeds {
protected:
    void SetUp() override {
        PadLeds::SetUp();
        seq().bars = 2;  // 32 steps at 1/16
        toSequenceScreen(ScreenId::gridEdit);
        grid = dynamic_cast<GridScreenA*>(app->baseScreen);
        ASSERT_NE(grid, nullptr);
        grid->nav.row = 0;
    }
    void noteAt(int step) {
        NoteEvent n;
        n.t = static_cast<std::uint32_t>(step * 240);
        n.n = grid->nav.rowNote(0);
        n.d = 120;
        seq().tracks[0].events.push_back(n);
    }
    GridScreenA* grid = nullptr;
};

TEST_F(GridLeds, StepsOfThePageWithThePlayingStepAndTheEntryMark) {
    noteAt(1);
    noteAt(17);
    frame();
    Pads want;
    want.fill(kOff);
    want[1] = kDimBlue;
    expectPads(lit(), want);
    // Playing: step 1 holds a note (blue), step 3 none (white).
    app->transport().state = 1;
    app->sequencer().tick = 240;
    want[1] = kBlue;
    expectPads(lit(), want);
    app->sequencer().tick = 3 * 240;
    want[1] = kDimBlue;
    want[3] = kWhite;
    expectPads(lit(), want);
    app->transport().state = 0;
    want[3] = kOff;
    // The second page, also for a scroll position past the last page.
    for (int start : {16, 20, 48}) {
        SCOPED_TRACE(start);
        grid->nav.pageStart = start;
        want[1] = kDimBlue;
        expectPads(lit(), want);
    }
    grid->nav.pageStart = 0;
    // The copy mark: its step orange on its row.
    NoteEvent copied = std::as_const(seq().tracks[0].events)[0];
    grid->nav.clip = copied;
    grid->nav.clipStep = 5;
    want[5] = kOrange;
    expectPads(lit(), want);
    grid->nav.clip.reset();
}

TEST_F(GridLeds, TheHeldFirstKeyShowsThePickPageOnceLate) {
    withSamples({0, 2});
    app->onSoftKey(0);
    frame();
    Pads want;
    want.fill(kOff);
    expectPads(lit(), want);  // not yet: it may be a tap
    clock.advanceMillis(500);
    Pads const page = lit();
    std::array<GridCell, 16> const cells = grid->pickCells();
    for (int i = 0; i < 16; ++i) {
        GridCell const& c = cells[static_cast<std::size_t>(i)];
        EXPECT_EQ(page[static_cast<std::size_t>(i)], c.lit ? kBlue : !c.label.empty() ? kDimBlue : kOff) << i;
    }
    EXPECT_EQ(page[0], kBlue) << "the current row";
    EXPECT_EQ(page[1], kDimBlue);
    app->onSoftKeyUp(0);
    frame();
    expectPads(lit(), want);
}

class SongLeds : public PadLeds {
protected:
    void SetUp() override {
        PadLeds::SetUp();
        project->addSequence("Two");
        project->addSequence("Three");
        Song& s = project->songs[0];
        s.name = "Song";
        s.steps = {{project->sequences[0].id, 2}, {project->sequences[2].id, 1}, {project->sequences[1].id, 0}};
        shift(true);
        hit(11);  // the Song screen
        shift(false);
        ASSERT_EQ(base(), ScreenId::song);
        screen = dynamic_cast<SongScreenA*>(app->baseScreen);
        ASSERT_NE(screen, nullptr);
    }
    void playing(int step, int pass, bool skip = false) {
        SongPlayer& p = app->songPlayer();
        p.project = project.get();
        p.song = 0;
        p.step = step;
        p.pass = pass;
        p.skip = skip;
        app->transport().state = 1;
    }
    SongScreenA* screen = nullptr;
};

TEST_F(SongLeds, SteadyAndNextSequences) {
    Pads want;
    want.fill(kOff);
    // Stopped: the focused step's sequence.
    screen->nav.focus = 3;  // the second step
    want[0] = want[1] = kDimBlue;
    want[2] = kBlue;
    expectPads(lit(), want);
    struct Case {
        char const* what;
        int step, pass;
        bool skip;
        int steady, next;
    };
    Case const cases[] = {
        {"a repeat to come", 0, 1, false, 0, 0},
        {"the last repeat", 0, 2, false, 0, 2},
        {"NEXT pressed", 0, 1, true, 0, 2},
        {"before the end", 1, 1, false, 2, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        playing(c.step, c.pass, c.skip);
        for (bool on : {true, false}) {
            blink(on);
            for (int i = 0; i < 3; ++i)
                want[static_cast<std::size_t>(i)] = i == c.steady ? kBlue : i == c.next ? (on ? kBlue : kDimBlue) : kDimBlue;
            expectPads(lit(), want);
        }
    }
    // A loop over both steps: after the second the first comes again.
    project->songs[0].loop = true;
    project->songs[0].loopFirst = 0;
    project->songs[0].loopLast = -1;
    playing(1, 1);
    blink(false);
    want[2] = kBlue;
    want[0] = kDimBlue;
    want[1] = kDimBlue;
    expectPads(lit(), want);
    blink(true);
    want[0] = kBlue;
    expectPads(lit(), want);
}

}  // namespace
}  // namespace orvl::test
