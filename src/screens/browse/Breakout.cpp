// The brick game: 64 bricks in four quarters of 16, the pads lit with the
// quarter the ball is in, a brick's note on the armed program when it breaks.

#include <algorithm>
#include <cmath>

#include "screens/ScreenHost.h"
#include "screens/browse/Games.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

// So far in the past that a brick not yet hit is outside its flash time.
constexpr double kNever = -1e9;
constexpr double kFlashMs = 150;
constexpr double kStartSpeed = 170;
constexpr double kTopSpeed = 320;

PadColor scaled(juce::Colour c, double factor) {
    // Rounds to the nearest step: 255 at 0.45 is 114.75 and becomes 115. The factor must stay
    // within 0 to 1 to fit a byte.
    auto ch = [factor](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * factor)); };
    return {ch(c.getRed()), ch(c.getGreen()), ch(c.getBlue())};
}

}  // namespace

BreakoutScreenA::BreakoutScreenA(ScreenHost& owner, GameCalls* calls)
    : host(owner), random(owner.millis()), calls_(calls) {
    bricks.fill(true);
    hitTime.fill(kNever);
}

BreakoutScreenA::~BreakoutScreenA() {
    // Notes still waiting for their release in tick() are let go here, since no tick will follow.
    for (Pending const& p : pending)
        host.releaseAudition(p.note);
}

// Row 0 is the top one and row 3 the bottom one; other values are clamped to these.
juce::Colour BreakoutScreenA::rowColour(int t) {
    static constexpr std::uint32_t kRgb[4] = {0xFF0000u, 0xFF7000u, 0x00E000u, 0xFFE000u};
    return juce::Colour(0xFF000000u | kRgb[std::clamp(t, 0, 3)]);
}

int BreakoutScreenA::rowPoints(int t) {
    static constexpr int kPoints[4] = {7, 5, 3, 1};
    return kPoints[std::clamp(t, 0, 3)];
}

juce::Rectangle<float> BreakoutScreenA::brickRect(int n) {
    // A brick's number is 16 times its quarter plus its pad, with pad 0 at the bottom left. Brick
    // 21 is in quarter 1, column 1, row 1, so its corner is at x 102, y 92.
    int const g = n / 16, c = n % 4, r = (n / 4) % 4;
    return {static_cast<float>(80 * g + 18 * c + 4), static_cast<float>(107 - 15 * r), 16.0f, 12.0f};
}

double BreakoutScreenA::now() const { return calls_ ? calls_->nowMs() : static_cast<double>(host.millis()); }

void BreakoutScreenA::beep(int which) {
    if (calls_)
        calls_->beep(which);
}

void BreakoutScreenA::ballOnPaddle() {
    // Centres the 5 pixel ball on the 44 pixel paddle, (44 - 5) / 2 = 19.5, with its lower edge
    // one pixel above the paddle's top at 224.
    ballX = paddleX + 19.5;
    ballY = 218;
}

void BreakoutScreenA::knob(KnobEvent const& event) {
    // Maps 0 to 127 onto 2 to 274; at 274 the paddle's right edge is at 318.
    paddleX = std::clamp(event.value / 127.0 * 272.0 + 2.0, 2.0, 274.0);
    if (state == kReady)
        ballOnPaddle();
}

void BreakoutScreenA::encoder(int delta) {
    paddleX = std::clamp(paddleX + 10.0 * delta, 2.0, 274.0);
    if (state == kReady)
        ballOnPaddle();
}

void BreakoutScreenA::launch(double at) {
    std::uint32_t const low = random(), high = random();
    // Joins two draws into one 64-bit fraction. Rounding to double can give exactly 1, which the
    // next step pulls back below 1.
    double f = (static_cast<double>(low) + static_cast<double>(high) * 4294967296.0) / 18446744073709551616.0;
    if (f >= 1.0)
        f = std::nextafter(1.0, 0.0);
    // Up to 0.45 radians to either side of straight up; y grows downwards, so going up is a
    // negative vy.
    double const angle = 0.9 * f - 0.45;
    vx = speed * std::sin(angle);
    vy = -speed * std::cos(angle);
    state = kRunning;
    // The first step then covers only the time since the launch.
    lastTick = at;
}

void BreakoutScreenA::newGame() {
    level = 1;
    bricks.fill(true);
    score = 0;
    lives = 3;
    hitTime.fill(kNever);
    hits = 0;
    speed = kStartSpeed;
    // Only sets the ball on the paddle; another push launches it.
    state = kReady;
    ballOnPaddle();
}

void BreakoutScreenA::push() {
    host.setEditing(false);
    if (state == kReady)
        launch(now());
    else if (state == kOver)
        newGame();
}

void BreakoutScreenA::tick() {
    double const t = now();
    // Moves the due notes to the end, where they are released and erased. This comes before the
    // state check, so notes also end while the ball is at rest.
    auto const due = std::stable_partition(pending.begin(), pending.end(),
                                           [t](Pending const& p) { return !(p.releaseMs <= t); });
    for (auto it = due; it != pending.end(); ++it)
        host.releaseAudition(it->note);
    pending.erase(due, pending.end());

    // A late tick counts for at most 50 ms, so after a stall the ball slows down instead of
    // jumping.
    double const dt = std::clamp((t - lastTick) / 1000.0, 0.0, 0.05);
    lastTick = t;
    stepsLastTick = 0;
    if (state != kRunning)
        return;
    // At most two pixels a step, so the ball cannot pass through a brick.
    int const n = std::max(1, static_cast<int>(std::ceil(dt * std::hypot(vx, vy) * 0.5)));
    // A lost ball or a cleared level changes the state and drops the remaining steps.
    for (int i = 0; i < n && state == kRunning; ++i) {
        moveBall(dt / n, t);
        ++stepsLastTick;
    }
    // The quarter under the ball's centre, less the 4 pixel margin: ballX 81.5 gives 80 / 80 = 1.
    // The clamp keeps it usable as an index in padLeds().
    column = std::clamp(static_cast<int>((ballX + 2.5 - 4.0) / 80.0), 0, 3);
}

// Plays brick n as a pad of the armed program, with a beep for row t when there is no program or
// the drum pad has no loaded sample.
void BreakoutScreenA::soundBrick(int n, int t, double at) {
    Program const* program = host.armedProgram();
    if (program == nullptr) {
        beep(t);
        return;
    }
    int note = n;
    if (program->type == ProgramType::Drum) {
        bool sounds = false;
        for (Layer const& layer : program->pads[static_cast<std::size_t>(n)].layers)
            if (layer.sample != 0 && host.pool().get(layer.sample) != nullptr) {
                sounds = true;
                break;
            }
        if (!sounds) {
            beep(t);
            return;
        }
    } else if (playsNotes(program)) {
        note = pitchedNoteOfPad(n);
    }
    NoteEvent e;
    e.t = 0;
    e.n = static_cast<std::uint16_t>(note);
    e.v = 100;
    e.d = 0;
    host.auditionNote(e);
    // tick() releases the note once this time is reached.
    pending.push_back({note, at + kFlashMs});
}

void BreakoutScreenA::moveBall(double dt, double at) {
    ballX += vx * dt;
    ballY += vy * dt;
    if (ballX < 2) {
        ballX = 2;
        // The sign is forced rather than flipped, so the ball leaves the wall whichever way it was
        // going.
        vx = std::abs(vx);
        beep(5);
    } else if (ballX > 313) {
        ballX = 313;
        vx = -std::abs(vx);
        beep(5);
    }
    if (ballY < 48) {
        ballY = 48;
        vy = std::abs(vy);
        beep(5);
    }
    // Counts only while the ball falls, so one that has just bounced is not caught again.
    bool const onPaddle = vy > 0 && ballY + 5 >= 224 && ballY + 5 <= 233 && paddleX <= ballX + 5 &&
                          ballX <= paddleX + 44;
    if (onPaddle) {
        // The hit point sets the new direction: 11 pixels right of the paddle's centre gives 0.5,
        // so 0.525 radians to the right. Sine and cosine keep the total speed unchanged.
        double const rel = std::clamp((ballX + 2.5 - (paddleX + 22)) / 22, -1.0, 1.0);
        double const angle = 1.05 * rel;
        ballY = 219;
        vx = speed * std::sin(angle);
        vy = -speed * std::cos(angle);
        beep(4);
    } else if (ballY > 240 && (vy < 0 || ballY + 5 > 233)) {
        --lives;
        if (lives <= 0) {
            state = kOver;
        } else {
            ballOnPaddle();
            // Drops the speed gained from broken bricks but keeps the level's share: level 3
            // restarts at 200.
            speed = kStartSpeed + 15.0 * (level - 1);
            state = kReady;
        }
        return;
    }

    float const bx = static_cast<float>(ballX), by = static_cast<float>(ballY);
    for (int n = 0; n < kBricks; ++n) {
        if (!bricks[static_cast<std::size_t>(n)])
            continue;
        juce::Rectangle<float> const b = brickRect(n);
        // Strict comparisons: a ball that only touches a brick's edge does not hit it.
        if (!(b.getX() < bx + 5 && b.getY() < by + 5 && bx < b.getX() + 16 && by < b.getY() + 12))
            continue;
        int const t = 3 - (n / 4) % 4;
        bricks[static_cast<std::size_t>(n)] = false;
        score += rowPoints(t);
        hitTime[static_cast<std::size_t>(n)] = at;
        float const ox = std::min(bx + 5, b.getRight()) - std::max(bx, b.getX());
        float const oy = std::min(by + 5, b.getBottom()) - std::max(by, b.getY());
        // The smaller overlap tells which face was hit: 1 pixel across and 4 down means a side, so
        // vx turns. A tie turns vy.
        if (ox >= 0 && oy >= 0 && ox < oy)
            vx = -vx;  // a side
        else
            vy = -vy;
        soundBrick(n, t, at);
        ++hits;
        if (hits % 8 == 0) {
            // Every eighth brick adds 10 up to the top speed. The velocity is then rescaled to it,
            // which keeps the direction.
            speed = std::min(speed + 10.0, kTopSpeed);
            if (double const now = std::hypot(vx, vy); now > 0) {
                vx *= speed / now;
                vy *= speed / now;
            }
        }
        if (std::none_of(bricks.begin(), bricks.end(), [](bool alive) { return alive; })) {
            ++level;
            bricks.fill(true);
            // Without this, padLeds() would show bricks of the new level as just hit, since it
            // tests the flash first.
            hitTime.fill(kNever);
            hits = 0;
            state = kReady;
            ballOnPaddle();
            speed = kStartSpeed + 15.0 * (level - 1);
        }
        break;  // one brick a step
    }
}

bool BreakoutScreenA::padLeds(std::array<PadColor, 16>& leds, int) const {
    double const t = now();
    for (int i = 0; i < 16; ++i) {
        // Pad i stands for the brick at the same place in the ball's quarter: with column 2, pad 5
        // shows brick 37.
        std::size_t const n = static_cast<std::size_t>(i + 16 * column);
        if (t - hitTime[n] < kFlashMs)
            leds[static_cast<std::size_t>(i)] = {255, 255, 255};
        else if (bricks[n])
            leds[static_cast<std::size_t>(i)] = scaled(rowColour(3 - i / 4), 0.45);
        else
            leds[static_cast<std::size_t>(i)] = {0, 0, 0};
    }
    return true;
}

void BreakoutScreenA::softKey(int key, bool shift) {
    if (key == 0 && !shift)
        host.popScreen();
}

void BreakoutScreenA::draw(juce::Graphics& g, int, int, bool, bool) {
    Theme const& th = theme();
    constexpr int kW = 320;  // the whole screen, whatever the width asked
    double const t = now();
    g.fillAll(th.base);
    drawSoftKeyBand(g, kW, {SoftKey{"EXIT"}, SoftKey{}, SoftKey{}});

    g.setFont(kitFont(kFontSmall));
    g.setColour(th.text);
    g.drawText("SCORE " + juce::String(score), 8, 28, 110, 20, juce::Justification::centredLeft, false);
    g.drawText("LEVEL " + juce::String(level), 110, 28, 100, 20, juce::Justification::centred, false);
    g.drawText("BALLS " + juce::String(std::max(lives, 0)), 202, 28, 110, 20, juce::Justification::centredRight,
               false);

    g.setColour(th.line);
    g.fillRect(0, 47, kW, 1);
    g.setColour(th.textDim.withMultipliedAlpha(0.6f));
    for (int k = 0; k < 4; ++k)
        g.drawText(juce::String::charToString(static_cast<juce::juce_wchar>('A' + k)), 4 + 80 * k, 48, 70, 14,
                   juce::Justification::centred, false);

    for (int n = 0; n < kBricks; ++n) {
        std::size_t const i = static_cast<std::size_t>(n);
        if (bricks[i]) {
            g.setColour(rowColour(3 - (n / 4) % 4));
        } else if (double const since = t - hitTime[i]; since < kFlashMs) {
            // A broken brick fades from solid white to nothing over the flash time; after 75 ms it
            // is half transparent.
            g.setColour(juce::Colours::white.withAlpha(static_cast<float>(1.0 - since / kFlashMs)));
        } else {
            continue;
        }
        g.fillRect(brickRect(n));
    }

    g.setColour(th.text);
    g.fillRect(static_cast<int>(std::lround(paddleX)), 224, 44, 5);
    if (state != kOver)
        g.fillRect(static_cast<int>(std::lround(ballX)), static_cast<int>(std::lround(ballY)), 5, 5);
    else {
        g.setFont(kitFont(kFontValue));
        g.setColour(th.accent);
        g.drawText("GAME OVER", 0, 140, kW, 30, juce::Justification::centred, false);
    }
}

}  // namespace orvl
