// The tempo window and the metronome page over a headless App.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "AppFixture.h"
#include "EntryLoopRig.h"
#include "RecordingContext.h"
#include "platform/Mcu.h"
#include "sequencer/MidiSync.h"
#include "screens/sequence/MainScreen.h"
#include "screens/sequence/TempoScreen.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

class TempoScreenTest : public AppTest {
protected:
    double shownTempo() {
        app->engine().writeStatus();
        return app->play.tempo();
    }
};

TEST_F(TempoScreenTest, EncoderStepsAndPushSwitchesToHundredths) {
    app->play.setTempoBpm(120.0);
    auto screen = std::make_unique<TempoScreenA>(app->host(), app->host(), app->host(), false);
    TempoScreenA& t = *screen;
    app->stack.push(std::move(screen));
    ASSERT_DOUBLE_EQ(shownTempo(), 120.0);
    t.encoder(-1);
    EXPECT_DOUBLE_EQ(shownTempo(), 119.0);
    t.push();
    t.shiftEncoder(-1);
    EXPECT_DOUBLE_EQ(shownTempo(), 118.99);
    app->setShift(true);
    t.step(5);  // SHIFT + STEP: nothing
    EXPECT_DOUBLE_EQ(shownTempo(), 118.99);
    EXPECT_TRUE(t.undoStep(false));
    app->setShift(false);
    t.step(1);
    EXPECT_DOUBLE_EQ(shownTempo(), 119.0);
    t.softKeyUp(0);  // opened to stay: a release keeps it
    EXPECT_EQ(app->stack.top(), &t);
    t.softKey(0, false);
    EXPECT_NE(app->stack.top(), &t);
}

TEST_F(TempoScreenTest, HeldFromTheMainScreenClosesOnRelease) {
    app->stack.push(std::make_unique<TempoScreenA>(app->host(), app->host(), app->host(), true));
    IScreen* const t = app->stack.top();
    t->softKeyUp(1);
    EXPECT_EQ(app->stack.top(), t);
    t->softKeyUp(0);
    EXPECT_NE(app->stack.top(), t);
}

TEST_F(TempoScreenTest, DigitsSplitAtThePointWithTheChangingPartLit) {
    app->play.setTempoBpm(120.295);
    app->engine().writeStatus();
    TempoScreenA t(app->host(), app->host(), app->host(), false);
    for (bool fine : {false, true}) {
        t.fine = fine;
        RecordingContext rc;
        juce::Graphics g(rc);
        t.draw(g, 320, 240, false, false);
        DrawOp const* whole = rc.findText("120");
        DrawOp const* decimals = rc.findText("29");
        ASSERT_NE(whole, nullptr);
        ASSERT_NE(decimals, nullptr);
        EXPECT_EQ(whole->colour, fine ? theme().text : theme().accent);
        EXPECT_EQ(decimals->colour, fine ? theme().accent : theme().text);
        EXPECT_LT(whole->bounds.getX(), decimals->bounds.getX());
        EXPECT_NE(rc.findText("BPM"), nullptr);
    }
}

// The window over the main loop with the engine on its own copy of the
// project and no audio thread, so the engine's status stands still between
// the passes, as it does until the engine takes an edit.
class TempoWindowLoop : public EntryLoop {
protected:
    void SetUp() override {
        EntryLoop::SetUp();
        app->startAsyncEngine();
    }
    // The texts of the App's next frame (of that font height, unless 0), each followed by `gap`.
    std::string drawnTexts(float height = 0.0f, std::string const& gap = " ") {
        RecordingContext rc;
        {
            juce::Graphics g(rc);
            App::ReadLock hold(app->locks());
            app->render(g, 320, 240);
        }
        std::string out;
        for (DrawOp const& op : rc.texts())
            if (height == 0.0f || op.font.getHeight() == height)
                out += op.text + gap;
        return out;
    }
    // The window's large digits in the App's next frame.
    std::string drawnTempo() { return drawnTexts(56.0f, ""); }
    // One pass of the loop with these encoder events in its batch.
    void turns(std::vector<int> const& detents) {
        for (int d : detents)
            reader.handleMessage(0xB0, kMcuEncoderCc, static_cast<std::uint8_t>(d & 0x7f), 0);
        display.handleEvent();
        mainLoop->pass();
    }
};

TEST_F(TempoWindowLoop, EachDetentShowsTheNewTempoInTheNextFrame) {
    struct Case {
        char const* how;
        bool tapTempo;       // opened by holding TAP TEMPO, else by soft key 1 on Main
        bool master;         // the project's master tempo
        bool tempoChange;    // the sequence's tempo at NOW comes from a tempo change
        char const* before;  // the tempo shown on opening
        std::vector<std::vector<int>> passes;  // the detents of each pass
        std::vector<char const*> shown;        // after each pass
    };
    Case const cases[] = {
        {"soft key 1", false, false, false, "100.00", {{-1}, {1, 1}, {-5}}, {"99.00", "101.00", "96.00"}},
        {"TAP TEMPO", true, false, true, "132.50", {{1}, {-1, -1}, {-1, 2, 3}}, {"133.50", "131.50", "135.50"}},
        {"master tempo", false, true, false, "90.00", {{3}, {-1, -1}}, {"93.00", "91.00"}},
    };
    app->goTo(ScreenId::main);  // as the program starts
    for (Case const& c : cases) {
        SCOPED_TRACE(c.how);
        {
            App::Lock edit(app->locks());
            project->bpm = 90.0;
            project->bpmIsMaster = c.master;
            seq().bpm = 100.0;
            seq().tempo.clear();
            if (c.tempoChange)
                seq().setTempoChange(0, 132.5);
        }
        app->publish();
        app->engine().writeStatus();  // the engine has taken the start
        MainScreenA& main = *app->mainScreen();
        ASSERT_EQ(app->stack.top(), &main);
        if (c.tapTempo) {
            panelApp->call(PanelCall::tapDown, 0, 0);
            panelApp->run(HeldAction::openTempoWindow);  // TAP TEMPO held long enough
        } else {
            panelApp->call(PanelCall::onSoftKey, 0, 0);
        }
        ASSERT_EQ(app->stack.top()->id(), ScreenId::tempo);
        EXPECT_EQ(drawnTempo(), c.before);
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            std::uint64_t const frames = mainLoop->frameCount;
            turns(c.passes[i]);
            EXPECT_EQ(mainLoop->frameCount, frames + 1) << "no frame after pass " << i;
            EXPECT_EQ(drawnTempo(), c.shown[i]) << "after pass " << i;
            char mainTempo[16];
            std::snprintf(mainTempo, sizeof mainTempo, "%.2f", main.nav.view().tempo);
            EXPECT_STREQ(mainTempo, c.shown[i]) << "the Main screen's tempo after pass " << i;
        }
        if (c.tapTempo) {
            panelApp->call(PanelCall::onSoftKey, 0, 0);  // BACK
            panelApp->call(PanelCall::tapUp, 0, 0);
        } else {
            panelApp->call(PanelCall::onSoftKeyUp, 0, 0);
        }
        ASSERT_EQ(app->stack.top(), &main);
    }
}

// The window's figure and what a turn writes in each way a tempo can play. The
// engine runs block by block on the manual clock, fed by a master where one leads.
class TempoOwners : public TempoWindowLoop {
protected:
    static constexpr unsigned kRate = 48000;
    static constexpr std::uint64_t kBlockUs = 5000;  // 240 frames

    enum class Lead { none, clock, timeCode };
    // Runs the engine for that many blocks: the clock's ticks every `clockUs`
    // (each stamped with its jitter), or time code from a master that runs at
    // the unit's own speed while the unit's blocks play 1 % less than they take.
    void run(int blocks) {
        std::uint8_t const tick = 0xF8;
        for (int i = 0; i < blocks; ++i) {
            std::uint64_t const now = clock.nowMicros();
            if (lead == Lead::clock) {
                for (; nextAt <= now; nextAt = jittered(nextClock += clockUs))
                    ASSERT_TRUE(app->engine().pushMidiIn(1, &tick, 1, nextAt));
            } else if (lead == Lead::timeCode) {
                std::vector<TimedBytes> frames;
                frames.reserve(64);
                master.quarterFrames(static_cast<double>(now - leadStart) / 1e6, 240, kRate, frames);
                for (TimedBytes const& b : frames)
                    ASSERT_TRUE(app->engine().pushMidiIn(1, b.bytes, b.length, now + b.offset * 1000000ull / kRate));
            }
            app->engine().advance(240, lead == Lead::timeCode ? kRate * 101 / 100 : kRate);
            app->engine().writeStatus();
            clock.advanceMicros(kBlockUs);
        }
    }
    // A Start, then the clock at that tempo, each tick up to `jitterUs` early or late.
    void startClock(double bpm, int jitterUs) {
        lead = Lead::clock;
        clockTempo(bpm, jitterUs);
        nextClock = clock.nowMicros() + static_cast<std::uint64_t>(jitterUs);
        nextAt = jittered(nextClock);
        std::uint8_t const start = 0xFA;
        ASSERT_TRUE(app->engine().pushMidiIn(1, &start, 1, clock.nowMicros()));
    }
    void clockTempo(double bpm, int jitterUs) {
        clockUs = static_cast<std::uint64_t>(std::llround(60e6 / (bpm * 24)));
        jitterUs_ = jitterUs;
        jitter = std::uniform_int_distribution<int>(0, 2 * jitterUs);
    }
    std::uint64_t jittered(std::uint64_t due) {
        return due + static_cast<std::uint64_t>(jitter(random)) - static_cast<std::uint64_t>(jitterUs_);
    }
    static std::string cut(double bpm) {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", std::floor(bpm * 100.0 + 0.000001) / 100.0);
        return text;
    }

    Lead lead = Lead::none;
    std::uint64_t clockUs = 0;
    std::uint64_t nextClock = 0;  // when the next tick is due
    std::uint64_t nextAt = 0;     // and when it comes
    std::uint64_t leadStart = 0;
    MtcOut master;
    std::mt19937 random{20270101};
    std::uniform_int_distribution<int> jitter{0, 0};
    int jitterUs_ = 0;
};

enum class TempoMode { stopped, clock, songOneTempo, songOneTempoMaster, songStepTempo, timeCode };
struct TempoCase {
    char const* how;
    TempoMode mode;
    char const* before;              // drawn on opening
    std::vector<char const*> shown;  // drawn after each detent up
    std::vector<double> written;     // the tempo that owns the figure, after each
    std::vector<double> heard;       // the engine's tempo a publish later
};
// The controls that change the tempo: the window's detent, TAP TEMPO and a
// Q-Link knob set to Tempo.
enum class TempoControl { detent, tap, qlink };
using TempoParam = std::tuple<TempoCase, TempoControl>;

void PrintTo(TempoCase const& c, std::ostream* os) { *os << c.how; }
std::string controlName(::testing::TestParamInfo<TempoParam> const& info) {
    static char const* const kNames[] = {"detent", "tap", "qlink"};
    std::string name = std::string(kNames[static_cast<int>(std::get<1>(info.param))]) + "_" + std::get<0>(info.param).how;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class TempoTurns : public TempoOwners, public ::testing::WithParamInterface<TempoParam> {
protected:
    // Five taps 0.6 s apart, the engine playing on between them: 100 BPM.
    void tapFive() {
        for (int i = 0; i < 5; ++i) {
            if (i > 0)
                run(120);
            panelApp->call(PanelCall::tapDown, 0, 0);
            panelApp->call(PanelCall::tapUp, 0, 0);
        }
        turns({});
    }
    // Knob 1 on slot 1, set to Tempo: first at the position of the tempo it
    // shows (where a pick-up knob takes over), then one position up. The
    // tempo that move writes.
    double qlinkTurn() {
        app->ui.qlinkMode = true;  // KNOB FX
        double const shown = app->qlinkValue(1) * 127.0;
        int const at = static_cast<int>(std::lround(shown));
        panelApp->onKnob(0, 1, at);
        run(20);
        panelApp->onKnob(0, 1, at + 1);
        turns({});
        app->ui.qlinkMode = false;
        return 30.0 + 270.0 * (at + 1) / 127.0;
    }
};

// Every control writes where the window's figure comes from, or nothing under
// a followed clock; what shows a tempo (the window, the Main screen, the
// Q-Link's pick-up value) shows that figure.
TEST_P(TempoTurns, EachControlWritesWhatTheWindowShowsOrNothing) {
    auto const& [c, control] = GetParam();
    SCOPED_TRACE(c.how);
    app->goTo(ScreenId::main);
    MainScreenA& main = *app->mainScreen();
    std::uint32_t firstId = 0;
    {
        App::Lock edit(app->locks());
        project->bpm = 90.0;
        project->bpmIsMaster = c.mode == TempoMode::songOneTempoMaster;
        seq().bpm = 120.0;
        Sequence& first = project->addSequence("First");
        first.bpm = 95.0;
        firstId = first.id;
        Song& song = project->songs[0];
        song.ignoreTempo = c.mode != TempoMode::songStepTempo;
        song.steps = {{first.id, 1}, {seq().id, SongStep::kHold}};
        project->qlinks[1].t = code(QLinkTarget::Tempo);
        app->prefs.midiConfig.syncIn = c.mode == TempoMode::clock ? 1 : (c.mode == TempoMode::timeCode ? 2 : 0);
    }
    app->publish();
    app->sendParams();
    switch (c.mode) {
    case TempoMode::clock: startClock(125.0, 0); break;
    case TempoMode::timeCode:
        lead = Lead::timeCode;
        leadStart = clock.nowMicros();
        break;
    case TempoMode::songOneTempo:
    case TempoMode::songOneTempoMaster:
    case TempoMode::songStepTempo: app->play.songPlay(0, 1, app->play.songTempoOf(0), false); break;  // step 2
    case TempoMode::stopped: break;
    }
    run(c.mode == TempoMode::stopped ? 1 : 400);  // 2 s: a follower settles
    if (c.mode == TempoMode::timeCode) {
        ASSERT_GT(app->sequencer().tempoFactor, 1.003);
    }
    ASSERT_EQ(app->status().state, c.mode == TempoMode::stopped ? 0 : 1);
    ASSERT_EQ(app->status().currentSequenceId, seq().id);
    auto owner = [&] {
        switch (c.mode) {
        case TempoMode::songOneTempo: return project->findSequence(firstId)->bpm;
        case TempoMode::songOneTempoMaster: return project->bpm;
        default: return app->play.projectTempo();
        }
    };
    double const before = owner();
    bool const follows = c.mode == TempoMode::clock;
    auto toldWhy = [&] { return drawnTexts().find("Tempo The tempo follows the MIDI clock.") != std::string::npos; };
    EXPECT_NEAR(app->qlinkValue(1), (std::stod(c.before) - 30.0) / 270.0, 0.0001) << "the Q-Link's value";

    double last = before;  // what the control wrote last
    auto heardAfter = [&](double wanted, double position) {
        app->publish();
        run(1);
        EXPECT_NEAR(app->status().tempo, wanted, 1e-9) << "heard";
        if (c.mode != TempoMode::stopped) {
            EXPECT_EQ(app->status().state, 1);
            EXPECT_GT(app->status().position, position) << "played on, not restarted";
        }
    };
    switch (control) {
    case TempoControl::detent:
        panelApp->call(PanelCall::onSoftKey, 0, 0);
        ASSERT_EQ(app->stack.top()->id(), ScreenId::tempo);
        turns({});
        EXPECT_EQ(drawnTempo(), c.before);
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            double const position = app->status().position;
            turns({1});
            EXPECT_EQ(drawnTempo(), c.shown[i]) << "after detent " << i + 1;
            EXPECT_EQ(cut(main.liveView(320).tempo), c.shown[i]) << "the Main screen's tempo after detent " << i + 1;
            EXPECT_DOUBLE_EQ(owner(), c.written[i]) << "after detent " << i + 1;
            if (follows) {
                EXPECT_TRUE(toldWhy()) << drawnTexts();
            }
            if (i < c.heard.size())
                heardAfter(c.heard[i], position);
        }
        last = c.written.back();
        panelApp->call(PanelCall::onSoftKeyUp, 0, 0);
        EXPECT_EQ(app->stack.top(), &main);
        break;
    case TempoControl::tap:
    case TempoControl::qlink: {
        double const position = app->status().position;
        double const wanted = control == TempoControl::tap ? (tapFive(), 100.0) : qlinkTurn();
        last = follows ? before : wanted;
        EXPECT_NEAR(owner(), last, 1e-9);
        EXPECT_EQ(cut(main.liveView(320).tempo), follows ? std::string(c.before) : cut(wanted));
        EXPECT_EQ(toldWhy(), follows) << drawnTexts();
        if (!c.heard.empty())
            heardAfter(wanted, position);
        break;
    }
    }
    // Whatever owns the figure, no other tempo moved.
    EXPECT_DOUBLE_EQ(project->findSequence(firstId)->bpm, c.mode == TempoMode::songOneTempo ? last : 95.0);
    if (c.mode != TempoMode::songOneTempoMaster) {
        EXPECT_DOUBLE_EQ(project->bpm, 90.0);
    }
    if (c.mode == TempoMode::clock || c.mode == TempoMode::songOneTempo ||
        c.mode == TempoMode::songOneTempoMaster) {
        EXPECT_DOUBLE_EQ(seq().bpm, 120.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TempoTurns,
    ::testing::Combine(
        ::testing::Values(
            TempoCase{"own tempo", TempoMode::stopped, "120.00", {"121.00", "122.00"}, {121, 122}, {121, 122}},
            TempoCase{"a followed MIDI clock at 125", TempoMode::clock, "125.00", {"125.00", "125.00"}, {120, 120}, {}},
            TempoCase{"a song at one tempo, its first step's", TempoMode::songOneTempo, "95.00", {"96.00", "97.00"},
                      {96, 97}, {96, 97}},
            TempoCase{"a song at one tempo under master tempo", TempoMode::songOneTempoMaster, "90.00",
                      {"91.00", "92.00"}, {91, 92}, {91, 92}},
            TempoCase{"a song at each step's tempo", TempoMode::songStepTempo, "120.00", {"121.00", "122.00"},
                      {121, 122}, {121, 122}},
            TempoCase{"time code chased 1 % fast", TempoMode::timeCode, "120.00", {"121.00", "122.00"}, {121, 122},
                      {}}),
        ::testing::Values(TempoControl::detent, TempoControl::tap, TempoControl::qlink)),
    controlName);

// A computer's clock over USB arrives within about a millisecond of its time:
// the figure stays steady, and a change of the master's tempo shows soon.
TEST_F(TempoOwners, AJitteryClockShowsASteadyTempoAndFollowsAChange) {
    app->goTo(ScreenId::main);
    MainScreenA& main = *app->mainScreen();
    {
        App::Lock edit(app->locks());
        seq().bpm = 100.0;
        project->qlinks[1].t = code(QLinkTarget::Tempo);
        app->prefs.midiConfig.syncIn = 1;
    }
    app->publish();
    app->sendParams();
    startClock(120.0, 1000);
    run(400);  // a bar at 120, and another
    panelApp->call(PanelCall::onSoftKey, 0, 0);
    ASSERT_EQ(app->stack.top()->id(), ScreenId::tempo);
    double lowest = 999, highest = 0;
    for (int i = 0; i < 40; ++i) {  // 4 s, a figure every 0.1 s
        run(20);
        turns({});
        double const shown = std::stod(drawnTempo());
        lowest = std::min(lowest, shown);
        highest = std::max(highest, shown);
        EXPECT_NEAR(main.liveView(320).tempo, shown, 0.01);
        EXPECT_NEAR(30.0 + 270.0 * app->qlinkValue(1), shown, 0.01) << "the Q-Link band's tempo";
    }
    std::printf("[ clock  ] 120 BPM, +-1 ms: shown %.2f to %.2f\n", lowest, highest);
    EXPECT_GT(lowest, 119.5);
    EXPECT_LT(highest, 120.5);
    ASSERT_EQ(app->status().state, 1);

    // The master slows to 90: shown within 2 s, and steady there.
    clockTempo(90.0, 1000);
    double reached = -1;
    for (int i = 0; i < 60; ++i) {
        run(20);
        turns({});
        double const shown = std::stod(drawnTempo());
        if (std::fabs(shown - 90.0) < 0.5) {
            if (reached < 0)
                reached = (i + 1) * 0.1;
        } else if (reached >= 0) {
            ADD_FAILURE() << "left 90 again at " << (i + 1) * 0.1 << " s: " << shown;
        }
    }
    std::printf("[ clock  ] 120 to 90 BPM shown after %.1f s\n", reached);
    EXPECT_GT(reached, 0);
    EXPECT_LE(reached, 2.0);
    EXPECT_DOUBLE_EQ(app->play.projectTempo(), 100.0) << "the project's own tempo stays";
}

TEST_F(TempoScreenTest, MetronomeRowsApplyWithoutWritingTheFile) {
    MetroScreenA m(app->host(), app->host(), app->host());
    MetroSettings s;
    s.countIn = 2;
    s.level = 1.0f;
    s.accentLevel = 0.5f;
    app->settings.setMetroSettings(s, false);
    m.encoder(1);  // Count-In at Rec+Play stays
    EXPECT_EQ(app->prefs.metroSettings.countIn, 2);
    m.shiftEncoder(3);
    m.encoder(4);  // Level at 100 % stays
    EXPECT_FLOAT_EQ(app->prefs.metroSettings.level, 1.0f);
    m.encoder(-5);
    EXPECT_FLOAT_EQ(app->prefs.metroSettings.level, 0.95f);
    m.shiftEncoder(9);
    m.encoder(-5);
    EXPECT_FLOAT_EQ(app->prefs.metroSettings.accentLevel, 0.45f);
    m.shiftEncoder(-3);
    m.encoder(-1);
    EXPECT_EQ(app->prefs.metroSettings.playMode, 0);
    EXPECT_FALSE(std::filesystem::exists(storage::metronomePath()));
    EXPECT_EQ(metroRowText(app->prefs.metroSettings, 4), "45%");

    MetroSettings odd;
    odd.rate = 9;
    odd.countIn = -2;
    EXPECT_EQ(metroRowText(odd, 2), "1/8T");
    EXPECT_EQ(metroRowText(odd, 0), "Off");
}

}  // namespace
}  // namespace orvl::test
