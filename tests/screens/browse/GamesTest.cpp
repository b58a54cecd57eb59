// The games on a fake host with a clock the test moves: the brick game's
// steps, speeds, levels, lost balls, sounds and lights, the memory game's
// rounds, best score and releases, and the notes both let go of when they go.

#include "screens/browse/Games.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"

namespace orvl {
namespace {

// The fixture stands in for the App's calls: a clock of its own and a log of the beeps.
struct GamesTest : ::testing::Test, GameCalls {
    test::FakeScreenHost host;
    double now = 10000;

    double nowMs() override { return now; }
    void beep(int b) override { host.add("beep " + std::to_string(b)); }
    void SetUp() override {
        addGameScreens(host.registry, this);
        host.nowMs = 1234;
    }
    // No programs, sequences or audio.
    void reset() {
        host.projectValue.programs.clear();
        host.projectValue.sequences.clear();
        host.poolValue = AudioPool{};
    }
    // A sequence with one track on a program of the type, armed.
    Program& armProgram(ProgramType type) {
        Program& p = host.projectValue.addProgram("P", type);
        Sequence& s = host.projectValue.addSequence("S");
        Track& t = s.tracks.emplace_back();
        t.id = host.projectValue.newId();
        t.program = p.id;
        host.sequenceId = s.id;
        host.track = 0;
        return p;
    }
    std::vector<std::string> sounds() const {
        std::vector<std::string> out;
        for (std::string const& line : host.log)
            if (line.rfind("beep", 0) == 0 || line.rfind("audition", 0) == 0 || line.rfind("release", 0) == 0)
                out.push_back(line);
        return out;
    }
};

// A running ball at (x, y) moving at the speed in the direction given.
void aim(BreakoutScreenA& b, double x, double y, double vx, double vy) {
    b.state = BreakoutScreenA::kRunning;
    b.ballX = x;
    b.ballY = y;
    b.vx = vx;
    b.vy = vy;
    b.speed = std::hypot(vx, vy);
}

TEST_F(GamesTest, TheMenuOpensEachGameAndExits) {
    host.open(ScreenId::gameMenu);
    ASSERT_EQ(host.stack.size(), 1u);
    IScreen& menu = *host.stack.back();
    menu.softKey(1, true);
    EXPECT_EQ(host.stack.size(), 1u);
    menu.softKey(1, false);
    EXPECT_EQ(host.stack.back()->id(), ScreenId::breakout);
    host.stack.pop_back();
    menu.softKey(2, false);
    EXPECT_EQ(host.stack.back()->id(), ScreenId::simon);
    host.stack.pop_back();
    menu.softKey(0, false);
    EXPECT_TRUE(host.stack.empty());
}

TEST_F(GamesTest, AFastBallTakesSmallStepsAndCannotPassABrick) {
    BreakoutScreenA b(host, this);
    // Under brick 0 of the bottom row (y 107..119), moving straight up at 320 px/s.
    aim(b, 6, 121, 0, -320);
    b.lastTick = now;
    now += 50;
    b.tick();
    EXPECT_EQ(b.stepsLastTick, 8);
    EXPECT_FALSE(b.bricks[0]);
    EXPECT_GT(b.vy, 0);  // bounced off its bottom
    EXPECT_GT(b.ballY, 110);
    EXPECT_EQ(b.score, BreakoutScreenA::rowPoints(3));
    // A slower tick: dt clamps to 50 ms, and a tick before the last one moves nothing.
    aim(b, 150, 180, 0, -170);
    b.lastTick = now;
    now += 500;
    b.tick();
    EXPECT_EQ(b.stepsLastTick, 5);
    EXPECT_NEAR(b.ballY, 180 - 170 * 0.05, 1e-9);
    b.lastTick = now + 10;
    b.tick();
    EXPECT_EQ(b.stepsLastTick, 1);
}

TEST_F(GamesTest, EveryEighthBrickSpeedsTheBallUpToItsLimit) {
    struct Case {
        double speed;
        int hitsBefore;
        double after;
    };
    for (Case const c : {Case{170, 7, 180}, Case{170, 6, 170}, Case{315, 15, 320}, Case{320, 7, 320}}) {
        SCOPED_TRACE(std::to_string(c.speed) + " after " + std::to_string(c.hitsBefore));
        BreakoutScreenA b(host, this);
        b.hits = c.hitsBefore;
        aim(b, 6, 115, 0.6 * c.speed, -0.8 * c.speed);
        b.moveBall(0.0, now);
        EXPECT_FALSE(b.bricks[0]);
        EXPECT_DOUBLE_EQ(b.speed, c.after);
        EXPECT_NEAR(std::hypot(b.vx, b.vy), c.after, 1e-9);
    }
}

TEST_F(GamesTest, ClearingTheLastBrickStartsTheNextLevelOnThePaddle) {
    BreakoutScreenA b(host, this);
    b.bricks.fill(false);
    b.bricks[5] = true;
    b.score = 40;
    juce::Rectangle<float> const r = BreakoutScreenA::brickRect(5);
    aim(b, r.getX() + 4, r.getBottom() - 1, 50, -160);
    b.paddleX = 100;
    b.moveBall(0.0, now);
    EXPECT_EQ(b.level, 2);
    EXPECT_EQ(b.state, BreakoutScreenA::kReady);
    EXPECT_DOUBLE_EQ(b.speed, 185);
    EXPECT_DOUBLE_EQ(b.ballX, 119.5);
    EXPECT_DOUBLE_EQ(b.ballY, 218);
    EXPECT_EQ(b.hits, 0);
    EXPECT_EQ(b.lives, 3);
    EXPECT_EQ(b.score, 40 + BreakoutScreenA::rowPoints(2));
    EXPECT_TRUE(std::all_of(b.bricks.begin(), b.bricks.end(), [](bool alive) { return alive; }));
}

TEST_F(GamesTest, LosingBallsEndsTheGameAndPushStartsANewOne) {
    BreakoutScreenA b(host, this);
    b.level = 3;
    b.paddleX = 2;
    aim(b, 200, 239, 0, 200);
    b.moveBall(0.01, now);
    EXPECT_EQ(b.lives, 2);
    EXPECT_EQ(b.state, BreakoutScreenA::kReady);
    EXPECT_DOUBLE_EQ(b.speed, 200);
    EXPECT_DOUBLE_EQ(b.ballY, 218);

    b.lives = 1;
    aim(b, 200, 239, 0, 200);
    b.moveBall(0.01, now);
    EXPECT_EQ(b.lives, 0);
    EXPECT_EQ(b.state, BreakoutScreenA::kOver);
    // A tick of a finished game moves nothing.
    double const y = b.ballY;
    now += 20;
    b.tick();
    EXPECT_EQ(b.ballY, y);

    b.bricks[3] = false;
    b.push();
    EXPECT_EQ(b.state, BreakoutScreenA::kReady);
    EXPECT_EQ(b.level, 1);
    EXPECT_EQ(b.lives, 3);
    EXPECT_EQ(b.score, 0);
    EXPECT_TRUE(b.bricks[3]);
    b.push();
    EXPECT_EQ(b.state, BreakoutScreenA::kRunning);
    EXPECT_NEAR(std::hypot(b.vx, b.vy), 170, 1e-9);
    EXPECT_LT(b.vy, 0);
    EXPECT_LE(std::abs(std::atan2(b.vx, -b.vy)), 0.45 + 1e-12);
}

TEST_F(GamesTest, ThePaddleFollowsKnobsAndEncoderAndTurnsTheBall) {
    BreakoutScreenA b(host, this);
    struct Case {
        int value;
        double x;
    };
    for (Case const c : {Case{0, 2}, Case{127, 274}, Case{64, 64 / 127.0 * 272 + 2}}) {
        b.knob({3, 1, c.value, false});
        EXPECT_DOUBLE_EQ(b.paddleX, c.x);
        EXPECT_DOUBLE_EQ(b.ballX, c.x + 19.5);
    }
    b.encoder(-100);
    EXPECT_DOUBLE_EQ(b.paddleX, 2);
    b.encoder(3);
    EXPECT_DOUBLE_EQ(b.paddleX, 32);
    // The ball meets the paddle's right end: it leaves up and to the right.
    aim(b, 32 + 40, 219.5, 0, 170);
    b.moveBall(0.0, now);
    EXPECT_DOUBLE_EQ(b.ballY, 219);
    EXPECT_LT(b.vy, 0);
    EXPECT_GT(b.vx, 0);
    EXPECT_EQ(sounds(), std::vector<std::string>{"beep 4"});
}

TEST_F(GamesTest, ABrickSoundsOnTheArmedProgramOrBeeps) {
    struct Case {
        ProgramType type;
        bool sample;  // pad 5 has a layer whose audio is in the pool
        std::vector<std::string> heard;
    };
    Case const cases[] = {
        {ProgramType::Drum, false, {"beep 2"}},
        {ProgramType::Drum, true, {"audition 5", "release 5"}},
        {ProgramType::Keygroup, false, {"audition 41", "release 41"}},
        {ProgramType::Clip, false, {"audition 5", "release 5"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        reset();
        host.log.clear();
        Program& p = armProgram(c.type);
        if (c.sample) {
            p.pads[5].layers.emplace_back().sample = 77;
            SampleAudio a;
            a.data.assign(100, 0.1f);
            host.poolValue.set(77, std::move(a));
        }
        {
            BreakoutScreenA b(host, this);
            juce::Rectangle<float> const r = BreakoutScreenA::brickRect(5);
            aim(b, r.getX() + 4, r.getBottom() - 3, 0, -170);  // clear of the row below
            b.lastTick = now;
            now += 1;
            b.tick();
            ASSERT_FALSE(b.bricks[5]);
            b.state = BreakoutScreenA::kReady;  // the ball rests while the note plays out
            now += 149;
            b.tick();
            EXPECT_EQ(b.pending.size(), c.heard.size() / 2);
            now += 1;
            b.tick();
            EXPECT_TRUE(b.pending.empty());
        }
        EXPECT_EQ(sounds(), c.heard);
    }
    // No armed program: a beep of the brick's row.
    reset();
    host.log.clear();
    BreakoutScreenA b(host, this);
    aim(b, 250, 65, 0, -170);  // brick 60, the top row
    b.moveBall(0.0, now);
    EXPECT_EQ(sounds(), std::vector<std::string>{"beep 0"});
}

TEST_F(GamesTest, LeavingAGameReleasesEveryNoteItHolds) {
    armProgram(ProgramType::Keygroup);
    {
        BreakoutScreenA b(host, this);
        for (int n : {0, 1}) {
            juce::Rectangle<float> const r = BreakoutScreenA::brickRect(n);
            aim(b, r.getX() + 4, r.getBottom() - 1, 0, -170);
            b.moveBall(0.0, now);
        }
        ASSERT_EQ(b.pending.size(), 2u);
    }
    EXPECT_EQ(sounds(), (std::vector<std::string>{"audition 36", "audition 37", "release 36", "release 37"}));
    host.log.clear();
    {
        SimonScreenA s(host, this);
        s.push();
        s.state = SimonScreenA::kTurn;
        s.sequence = {4, 4};
        s.pad(4);
        s.pad(9);
    }
    EXPECT_EQ(sounds(), (std::vector<std::string>{"audition 40", "audition 45", "release 40", "release 45"}));
}

TEST_F(GamesTest, BreakoutLightsTheBricksOfTheBallsQuarter) {
    BreakoutScreenA b(host, this);
    aim(b, 170, 150, 0, -170);
    b.lastTick = now;
    b.tick();
    EXPECT_EQ(b.column, 2);
    b.bricks[32] = false;  // hit just now
    b.hitTime[32] = now - 149;
    b.bricks[36] = false;  // long ago
    std::array<PadColor, 16> leds{};
    ASSERT_TRUE(b.padLeds(leds, 0));
    EXPECT_EQ(leds[0], (PadColor{255, 255, 255}));
    EXPECT_EQ(leds[4], (PadColor{0, 0, 0}));
    EXPECT_EQ(leds[1], (PadColor{115, 101, 0}));   // the bottom row, yellow at 45 %
    EXPECT_EQ(leds[15], (PadColor{115, 0, 0}));    // the top row, red
    now += 1;
    b.padLeds(leds, 0);
    EXPECT_EQ(leds[0], (PadColor{0, 0, 0}));
}

// Ticks the memory game until the player's turn.
void watch(SimonScreenA& s, double& now) {
    for (int i = 0; i < 1000 && s.state == SimonScreenA::kShowing; ++i) {
        now += 10;
        s.tick();
    }
}

TEST_F(GamesTest, SimonCountsTheLongestSequenceRepeated) {
    {
        SimonScreenA s(host, this);
        s.push();
        ASSERT_EQ(s.sequence.size(), 1u);
        watch(s, now);
        ASSERT_EQ(s.state, SimonScreenA::kTurn);
        s.pad((s.sequence[0] + 1) % 16);
        EXPECT_EQ(s.state, SimonScreenA::kOver);
        EXPECT_EQ(s.best, 0);
    }
    SimonScreenA s(host, this);
    s.push();
    for (std::size_t round = 1; round <= 3; ++round) {
        watch(s, now);
        ASSERT_EQ(s.state, SimonScreenA::kTurn);
        ASSERT_EQ(s.sequence.size(), round);
        for (int const p : std::vector<int>(s.sequence)) {
            s.pad(p);
            s.padUp(p);
        }
    }
    EXPECT_EQ(s.best, 3);
    EXPECT_EQ(s.sequence.size(), 4u);
    EXPECT_EQ(s.state, SimonScreenA::kShowing);
    // A wrong pad now keeps the best of three.
    watch(s, now);
    s.pad((s.sequence[0] + 1) % 16);
    EXPECT_EQ(s.best, 3);
    // Pushing starts over with one pad.
    s.push();
    EXPECT_EQ(s.sequence.size(), 1u);
    EXPECT_EQ(s.state, SimonScreenA::kShowing);
}

TEST_F(GamesTest, APadShownAndReleasedUnheldKeepsItsNote) {
    SimonScreenA s(host, this);
    s.push();
    int const b = s.sequence[0];
    now += 700;
    s.tick();
    ASSERT_TRUE(s.showing);
    ASSERT_EQ(s.note[static_cast<std::size_t>(b)], b);
    host.log.clear();
    s.padUp(b);
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(s.note[static_cast<std::size_t>(b)], b);
    // Another pad's release goes through.
    s.padUp((b + 1) % 16);
    EXPECT_EQ(sounds(), std::vector<std::string>{"release " + std::to_string((b + 1) % 16)});
    // A held pad's release cuts its note even while it is shown.
    s.held[static_cast<std::size_t>(b)] = true;
    s.padUp(b);
    EXPECT_EQ(s.note[static_cast<std::size_t>(b)], -1);
    EXPECT_FALSE(s.held[static_cast<std::size_t>(b)]);
}

TEST_F(GamesTest, SimonsPadNotesFollowTheBankAndTheProgramType) {
    struct Case {
        ProgramType type;
        int bank, pad, note;
    };
    for (Case const c : {Case{ProgramType::Drum, 2, 3, 35}, Case{ProgramType::Keygroup, 2, 3, 71},
                         Case{ProgramType::Plugin, 7, 15, 35}, Case{ProgramType::Midi, 0, 0, 36}}) {
        reset();
        armProgram(c.type);
        host.bank = c.bank;
        SimonScreenA s(host, this);
        EXPECT_EQ(s.padNote(c.pad), c.note);
        EXPECT_EQ(host.uiDepth, 0);
    }
}

TEST_F(GamesTest, SimonBlinksRedAfterAWrongPad) {
    SimonScreenA s(host, this);
    s.push();
    watch(s, now);
    s.pad((s.sequence[0] + 1) % 16);
    double const failed = now;
    struct Case {
        double after;
        bool red, dark;
    };
    for (Case const c : {Case{0, false, true}, Case{150, true, false}, Case{299, true, false}, Case{300, false, true},
                         Case{899, true, false}, Case{900, false, false}}) {
        SCOPED_TRACE(c.after);
        now = failed + c.after;
        std::array<PadColor, 16> leds{};
        ASSERT_TRUE(s.padLeds(leds, 0));
        for (std::size_t i = 0; i < 16; ++i) {
            if (c.red)
                EXPECT_EQ(leds[i], (PadColor{255, 0, 0}));
            else if (c.dark)
                EXPECT_EQ(leds[i], (PadColor{0, 0, 0}));
            else
                EXPECT_NE(leds[i], (PadColor{0, 0, 0}));
        }
    }
    // Pad 0 unlit: red at 12 %.
    now = failed + 2000;
    std::array<PadColor, 16> leds{};
    s.padLeds(leds, 0);
    EXPECT_EQ(leds[0], (PadColor{31, 0, 0}));
}

}  // namespace
}  // namespace orvl
