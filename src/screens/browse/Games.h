#pragma once
// The two small games behind the About page: the menu, a brick-breaking
// game played with a knob, the slider or the encoder, and a pad-memory game.
// Both draw on the whole screen, light the pads themselves and sound their
// notes on the armed track's program; every note a game starts is released
// by the game, at the latest when its screen goes.

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenRegistry.h"
#include "screens/Screen.h"

namespace orvl {

class ScreenHost;

// What the games need of the App beyond the host, given when the family
// installs. A game made without it runs on the host's millisecond counter, silent.
class GameCalls {
public:
    virtual ~GameCalls() = default;
    // The high-resolution millisecond counter.
    virtual double nowMs() = 0;
    // The built-in beeps: 0 to 3 the brick rows from the top, 4 the paddle, 5 the walls.
    virtual void beep(int beep) = 0;
};

class GameMenuScreenA final : public IScreen {
public:
    explicit GameMenuScreenA(ScreenHost& owner) : host(owner) {}

    ScreenId id() const override { return ScreenId::gameMenu; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    ScreenHost& host;
};

class BreakoutScreenA final : public IScreen {
public:
    static constexpr int kBricks = 64;
    enum State : int { kReady = 0, kRunning = 1, kOver = 2 };
    struct Pending {
        int note = 0;
        double releaseMs = 0;
    };

    explicit BreakoutScreenA(ScreenHost& owner, GameCalls* calls = nullptr);
    ~BreakoutScreenA() override;

    // The rows from the top: colour (opaque RGB) and points.
    static juce::Colour rowColour(int t);
    static int rowPoints(int t);
    // Brick n's rectangle (16 x 12).
    static juce::Rectangle<float> brickRect(int n);

    ScreenId id() const override { return ScreenId::breakout; }
    bool ownsPads() const override { return true; }
    bool usesSlider() const override { return true; }
    bool animating() const override { return true; }
    void knob(KnobEvent const& event) override;
    void encoder(int delta) override;
    void shiftEncoder(int delta) override { encoder(delta); }
    void push() override;
    void tick() override;
    bool padLeds(std::array<PadColor, 16>& leds, int bank) const override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // One movement of at most two pixels with its collisions.
    void moveBall(double dt, double now);
    void launch(double now);
    void newGame();

    ScreenHost& host;
    std::mt19937 random;
    int state = kReady;
    std::array<bool, kBricks> bricks{};
    std::array<double, kBricks> hitTime{};
    double paddleX = 138;
    double ballX = 138 + 19.5, ballY = 218;
    double vx = 0, vy = 0;
    double speed = 170;
    double lastTick = 0;
    int score = 0;
    int lives = 3;
    int level = 1;
    int hits = 0;
    int column = 0;
    std::vector<Pending> pending;
    int stepsLastTick = 0;  // the steps the last tick ran

private:
    double now() const;
    void ballOnPaddle();
    GameCalls* calls_;
    void beep(int which);
    void soundBrick(int n, int t, double now);
};

class SimonScreenA final : public IScreen {
public:
    enum State : int { kIdle = 0, kShowing = 1, kTurn = 2, kOver = 3 };

    explicit SimonScreenA(ScreenHost& owner, GameCalls* calls = nullptr);
    ~SimonScreenA() override;

    ScreenId id() const override { return ScreenId::simon; }
    bool ownsPads() const override { return true; }
    bool animating() const override { return true; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void push() override;
    void tick() override;
    void pad(int p) override;
    void padUp(int p) override;
    bool padLeds(std::array<PadColor, 16>& leds, int bank) const override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // The note pad p of the current bank plays on the armed program.
    int padNote(int p) const;

    ScreenHost& host;
    std::mt19937 random;
    int state = kIdle;
    std::vector<int> sequence;
    std::size_t step = 0;
    double next = 0;
    bool showing = false;
    std::array<double, 16> litUntil{};
    double failTime = -1e9;
    int best = 0;
    std::array<int, 16> note{};
    std::array<bool, 16> held{};

private:
    GameCalls* calls_;
    double now() const;
    bool failBlink(double at) const;  // in the red phase of a failure's blink
    void play(int p, int velocity);
    void release(int p);
};

// The openers of the game menu and the two games (null calls: silent games on the host's clock).
void addGameScreens(ScreenRegistry& registry, GameCalls* calls = nullptr);

}  // namespace orvl
