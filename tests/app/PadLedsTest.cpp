// The pad LEDs as the App answers them for the panel: each rule on its own
// and over the rule below it, blinking pads on the test clock just before and
// at the 250 ms switch, and the screens whose picture the pads show.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "PanelKeys.h"
#include "screens/program/Install.h"
#include "app/PanelRoutes.h"
#include "screens/sequence/SongScreen.h"
#include "screens/PadLights.h"

namespace orvl::test {
namespace {

// The dim blue is the blue at 40 percent: 90 becomes 36 and 255 becomes 102.
constexpr PadColor kBlue{0, 90, 255}, kDimBlue{0, 36, 102}, kGreen{0, 255, 0}, kOrange{255, 119, 0},
    kRed{255, 0, 0}, kYellow{255, 255, 0}, kOff{0, 0, 0};

using Pads = std::array<PadColor, 16>;

std::string show(PadColor c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ")";
}

// Builds on the panel fixture and compares whole sets of sixteen pads, so a pad lit by mistake
// fails as surely as one left dark. The helpers set up the states that compete for the pads:
// overlay, mute modes, Pad Perform and 16 Levels.
class PadLeds : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        {
            // The lock covers the change of screen only and is released before the frame is drawn.
            App::Lock edit(app->locks());
            app->goTo(ScreenId::main);  // as the program's start shows it
        }
        app->play.armTrack(seqId(), 0);
        frame();
    }
    Program& kit() { return project->programs.front(); }
    // The answer with every pad first set to a colour no rule gives.
    bool leds(Pads& out) {
        out.fill(PadColor{1, 2, 3});
        return app->padKeys.padLeds(out);
    }
    Pads lit() {
        Pads out;
        EXPECT_TRUE(leds(out));
        return out;
    }
    // The blink's last on millisecond (249) or its first off one (250) of the next half second.
    void blink(bool on) {
        // Rounds down to a half second and adds one more, so the clock always moves forward. At
        // 1234 ms the base is 1500, which gives 1749 for on and 1750 for off.
        std::uint64_t const ms = clock.nowMicros() / 1000;
        std::uint64_t const base = ms - ms % 500 + 500;
        clock.setMicros((base + (on ? 249 : 250)) * 1000);
    }
    void expectPads(Pads const& got, Pads const& want) {
        for (std::size_t i = 0; i < 16; ++i)
            EXPECT_EQ(got[i], want[i]) << "pad " << i << ": " << show(got[i]) << " wanted " << show(want[i]);
    }
    // The pads listed share one short sample, since the rules tested with it ask only whether a
    // pad has a sound. Pads not listed keep what the fixture's kit gives them.
    void withSamples(std::vector<int> const& pads) {
        SampleAudio a;
        a.channels = 1;
        a.data.assign(64, 0.1f);
        std::uint32_t const id = registerSample(*project, app->pool(), std::move(a), "S");
        for (int p : pads)
            kit().pads[static_cast<std::size_t>(p)].layers.emplace_back().sample = id;
    }
    // Opens an overlay with a single pad-set row. With shown false the row is still in the model,
    // but its shownWhen condition refuses it, which separates a hidden row from a missing one.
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
        app->stack.openOverlay(m);
    }
    // Two presses of the 16 Levels key 100 ms apart count as a double press, which opens Pad
    // Perform.
    void openPadPerform() {
        app->padKeys.onSixteenLevels();
        clock.advanceMillis(100);
        app->padKeys.onSixteenLevels();
        frame();
        ASSERT_EQ(base(), ScreenId::padPerform);
    }
};

// The row's set is indexed by pad number across the banks. Pads 3 and 5 are in bank A, so bank B
// shows sixteen dark pads, but the rule still answers true and keeps the pads from the rules below
// it.
TEST_F(PadLeds, AnOverlaysPadSetLightsItsPadsBlueOverAnyScreenAndMode) {
    padSetOverlay({3, 5});
    Pads want;
    want.fill(kOff);
    want[3] = want[5] = kBlue;
    expectPads(lit(), want);
    app->ui.padUi.muteMode = 2;  // over pad mute
    expectPads(lit(), want);
    app->ui.padBank = 1;  // bank B shows pads 16 to 31
    want.fill(kOff);
    expectPads(lit(), want);
    // A hidden pad-set row gives the pads to the next rule: over the Main screen, the overlay answers false.
    app->stack.closeOverlay();
    app->ui.padUi.muteMode = 0;
    app->ui.padBank = 0;
    padSetOverlay({3, 5}, false);
    Pads out;
    EXPECT_FALSE(leds(out));
}

// Mute mode 2 is for pads. Without a solo, a pad with a sound is orange, or red when muted. Once
// pad 2 is soloed the other three turn red and pad 2 alone blinks between orange and off; the pads
// without a sound stay dark throughout.
TEST_F(PadLeds, PadMuteBlinksTheSoloRedsTheRestAndLeavesEmptyPadsOff) {
    withSamples({0, 1, 2, 3});
    app->ui.padUi.muteMode = 2;
    Pads want;
    want.fill(kOff);
    want[0] = want[1] = want[2] = want[3] = kOrange;
    kit().pads[1].mute = true;
    want[1] = kRed;
    expectPads(lit(), want);
    kit().pads[2].solo = true;
    want[0] = want[1] = want[3] = kRed;
    // On, off and on again, because blink moves to a later half second each time: this shows that
    // the light returns and does not just go out once.
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on ? "blink on" : "blink off");
        blink(on);
        want[2] = on ? kOrange : kOff;
        expectPads(lit(), want);
    }
    // Over Pad Perform.
    app->ui.padUi.muteMode = 0;
    openPadPerform();
    app->ui.padUi.muteMode = 2;
    blink(false);
    want[2] = kOff;
    expectPads(lit(), want);
}

// Mute mode 1 gives each pad a track, and having notes takes the place of having a sound. The
// third track is added empty and must stay dark, so existing is not enough to light a pad.
TEST_F(PadLeds, TrackMuteLightsTracksWithNotes) {
    NoteEvent n;
    n.n = 1;
    seq().tracks[0].events.push_back(n);
    seq().tracks[1].events.push_back(n);
    seq().tracks.emplace_back().id = project->newId();  // no notes
    app->ui.padUi.muteMode = 1;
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

// Three pads are held, for the notes 60, 64 and 67. They must be green, pads with the same note in
// another octave a dark green, and the rest the colour from the map. The notes are asserted first
// because the expected colours below are worked out from them.
TEST_F(PadLeds, PadPerformLightsSoundingNotesGreenAndTheirPitchClassesElsewhere) {
    project->padPerform.type = PPType::Notes;
    project->padPerform.octave = 5;
    openPadPerform();
    PPMap const& map = app->padKeys.ppMap();
    ASSERT_EQ(map[0].notes, std::vector<int>{60});
    ASSERT_EQ(map[2].notes, std::vector<int>{64});
    ASSERT_EQ(map[4].notes, std::vector<int>{67});
    for (int p : {0, 2, 4})
        app->padKeys.padDown(p, 100, false, 0);
    frame();
    ASSERT_EQ(app->padKeys.padPerformSounding(), (std::vector<int>{60, 64, 67}));
    Pads const got = lit();
    int nearby = 0;
    for (int i = 0; i < 16; ++i) {
        PPPad const& e = map[static_cast<std::size_t>(i)];
        ASSERT_FALSE(e.notes.empty());
        // The remainder by 12 drops the octave: 60 and 72 both give 0, so holding the one marks
        // the other.
        int const pc = e.notes.front() % 12;
        // The map packs a colour as red, green and blue bytes from high to low, and each cast
        // keeps the lowest byte after the shift. 0xFFFF00 becomes 255, 255, 0.
        PadColor const own{static_cast<std::uint8_t>(e.colour >> 16), static_cast<std::uint8_t>(e.colour >> 8),
                           static_cast<std::uint8_t>(e.colour)};
        // The held pads are tested first, since they share the pitch classes too and would
        // otherwise be expected in dark green.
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
    app->ui.padUi.sixteenLevels = true;
    expectPads(lit(), got);
    app->ui.padUi.sixteenLevels = false;
    // Chord layouts light only the pads whose notes sound.
    for (int p : {0, 2, 4})
        app->padKeys.padUp(p, false);
    project->padPerform.type = PPType::Chords;
    app->padKeys.padDown(0, 100, false, 0);
    frame();
    std::vector<int> const held = app->padKeys.padPerformSounding();
    ASSERT_FALSE(held.empty());
    Pads const chords = lit();
    PPMap const& chordMap = app->padKeys.ppMap();
    for (int i = 0; i < 16; ++i) {
        PPPad const& e = chordMap[static_cast<std::size_t>(i)];
        // A pad shares when at least one of its notes is sounding. The others must not take the
        // dark green, so in this layout an equal pitch class in another octave is not enough.
        bool shares = false;
        for (int n : e.notes)
            shares = shares || std::find(held.begin(), held.end(), n) != held.end();
        if (!shares) {
            EXPECT_NE(chords[static_cast<std::size_t>(i)], (PadColor{0, 85, 34})) << "pad " << i;
        }
    }
    EXPECT_EQ(chords[0], kGreen);
}

// With program 0 on the armed track there is nothing for Pad Perform to play, so its rule steps
// aside though its screen is still open. 16 Levels then colours the pads, and with that off too
// the answer is false.
TEST_F(PadLeds, PadPerformWithoutAnArmedProgramLeavesThePadsToTheNextRules) {
    openPadPerform();
    seq().tracks[0].program = 0;
    app->ui.padUi.sixteenLevels = true;
    app->ui.padUi.sixteenType = 0;
    EXPECT_EQ(lit()[15], (PadColor{239, 239, 0})) << "16 Levels comes next";
    app->ui.padUi.sixteenLevels = false;
    Pads out;
    EXPECT_FALSE(leds(out)) << "Pad Perform has no picture of its own";
}

// The strongest colour channel runs 5, 127, 239 over the first, ninth and last pad in all three
// shaded types, and the type sets the hue. In type 2 blue is half of green rounded down: 127 gives
// 63 and 239 gives 119.
TEST_F(PadLeds, SixteenLevelsShadesThePadsByTheirStep) {
    app->ui.padUi.sixteenLevels = true;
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
        app->ui.padUi.sixteenType = c.type;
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
    // Five start points in 500 frames make five slices, so pads 0 to 4 light and 5 to 15 stay
    // dark. The second bank of sixteen begins past the last slice and is dark altogether.
    project->findSample(id)->slices = {0, 100, 200, 300, 400};
    kit().pads[0].layers.emplace_back().sample = id;
    app->ui.padUi.sixteenType = 3;
    app->ui.padUi.sixteenSource = 0;
    Pads want;
    want.fill(kOff);
    for (int i = 0; i < 5; ++i)
        want[static_cast<std::size_t>(i)] = kDimBlue;
    expectPads(lit(), want);
    app->ui.padUi.sixteenBank = 1;
    want.fill(kOff);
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

// The expected lights come from programPadLight itself, so this checks which program and which
// pads are asked for, not the colours. Bank index 2 begins at pad 2 * 16 = 32.
TEST_F(PadLeds, TheMainScreenShowsTheArmedProgramsPads) {
    withSamples({1});
    Pads want;
    for (int i = 0; i < 16; ++i)
        want[static_cast<std::size_t>(i)] = programPadLight(app->host(), &kit(), i, false);
    expectPads(lit(), want);
    app->ui.padBank = 2;
    for (int i = 0; i < 16; ++i)
        want[static_cast<std::size_t>(i)] = programPadLight(app->host(), &kit(), 32 + i, false);
    expectPads(lit(), want);
    // The panel snapshot takes whether the pads are driven from the answer.
    EXPECT_TRUE(lightsSnapshot(*app).padsDriven);
    openProgramTools(app->host(), app->programMode);
    frame();
    Pads out;
    EXPECT_EQ(lightsSnapshot(*app).padsDriven, leds(out));
}

// The steps play sequences 0, 2 and 1 in that order, so a step number used in place of a sequence
// number lights the wrong pad. The last step has 0 repeats and is passed over, which makes the
// second step the end of the song.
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
        screen = dynamic_cast<SongScreenA*>(app->stack.base());
        ASSERT_NE(screen, nullptr);
    }
    // Puts the song player straight into a position and marks the transport as running, without
    // playing up to it. Passes count from 1, so with two repeats pass 1 has one to come and pass 2
    // is the last.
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
    // steady is the sequence now playing and next the one that blinks. While a repeat is to come
    // both are 0 and the pad stays lit without blinking; -1 means that nothing follows. NEXT on
    // the first pass gives the same picture as the last repeat.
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
    // A last step of -1 leaves the loop's end open, so the second step is followed by the first
    // again. Pad 0 now blinks where the same position without a loop had nothing to come.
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
