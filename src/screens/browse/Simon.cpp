// The pad-memory game: the unit shows a sequence of pads, the player repeats
// it, and every round it grows by one pad.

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

constexpr double kBlinkMs = 900;
constexpr double kPhaseMs = 150;

juce::Colour padHue(int i, float brightness) {
    return juce::Colour::fromHSV(static_cast<float>(i) / 16.0f, 1.0f, brightness, 1.0f);
}

}  // namespace

// Seeding with the clock makes the sequence depend on when the game was opened. In `note`, -1
// means that the pad has no sounding note.
SimonScreenA::SimonScreenA(ScreenHost& owner, GameCalls* calls)
    : host(owner), random(owner.millis()), calls_(calls) {
    litUntil.fill(0);
    note.fill(-1);
    held.fill(false);
}

// Leaving in mid-note, shown or played, would otherwise keep it sounding.
SimonScreenA::~SimonScreenA() {
    for (int const n : note)
        if (n != -1)
            host.releaseAudition(n);
}

double SimonScreenA::now() const { return calls_ ? calls_->nowMs() : static_cast<double>(host.millis()); }

// The bank counts in sixteens: pad 3 in bank 2 is 35. The hold keeps the bank and the armed
// program steady while both are read.
int SimonScreenA::padNote(int p) const {
    ScreenHost::UiHold hold(host);
    int const n = p + 16 * host.padBank();
    Program const* program = host.armedProgram();
    return trackNoteOfPad(program, n);
}

void SimonScreenA::play(int p, int velocity) {
    int const n = padNote(p);
    NoteEvent e;
    e.t = 0;
    e.n = static_cast<std::uint16_t>(n);
    e.v = static_cast<std::uint8_t>(std::clamp(velocity, 1, 127));
    e.d = 0;
    host.auditionNote(e);
    // Remembered so that release ends this very note, even if the bank or program has changed
    // since.
    note[static_cast<std::size_t>(p)] = n;
}

void SimonScreenA::release(int p) {
    int& n = note[static_cast<std::size_t>(p)];
    host.releaseAudition(n != -1 ? n : padNote(p));
    n = -1;
}

// Red in the odd phases of 150 ms: 150 to 299, 450 to 599 and 750 to 899 ms after the mistake, so
// three flashes.
bool SimonScreenA::failBlink(double at) const {
    double const since = at - failTime;
    return state == kOver && since >= 0 && since < kBlinkMs && static_cast<long>(std::floor(since / kPhaseMs)) % 2 == 1;
}

// Starts a game from idle or after a lost one; a running game is not interrupted.
void SimonScreenA::push() {
    host.setEditing(false);
    if (state != kIdle && state != kOver)
        return;
    sequence.clear();
    // The top four bits of a 32-bit draw give a pad from 0 to 15: 0xA0000000 gives 10.
    sequence.push_back(static_cast<int>(random() >> 28));
    showing = false;
    state = kShowing;
    step = 0;
    next = now() + 700;
}

// Plays the sequence without blocking, alternating between note on and note off whenever `next` is
// reached. Each note off advances `step` and leaves a gap of 120 ms; the last one gives the turn
// to the player, with `step` back at 0 to count the presses.
void SimonScreenA::tick() {
    if (state != kShowing)
        return;
    double const t = now();
    if (t < next || step >= sequence.size())
        return;
    int const b = sequence[step];
    if (showing) {
        release(b);
        showing = false;
        ++step;
        next = t + 120;
        if (step >= sequence.size()) {
            state = kTurn;
            step = 0;
        }
        return;
    }
    play(b, 100);
    // Longer sequences are shown faster: 435 ms a pad in round 1, 300 in round 10, and 180 from
    // round 18 on.
    double const on = std::max(180.0, 450.0 - 15.0 * static_cast<double>(sequence.size()));
    litUntil[static_cast<std::size_t>(b)] = t + on;
    next = t + on;
    showing = true;
}

// Accepts presses during the player's turn only. The pad sounds before it is judged, so a wrong
// one is heard as well.
void SimonScreenA::pad(int p) {
    if (state != kTurn || p < 0 || p >= 16)
        return;
    double const t = now();
    play(p, host.fullLevel() ? 127 : host.lastVelocity());
    held[static_cast<std::size_t>(p)] = true;
    litUntil[static_cast<std::size_t>(p)] = t + 250;
    if (step < sequence.size() && p == sequence[step]) {
        ++step;
        if (step == sequence.size()) {
            // `step` now equals the length just repeated, so it is taken as the best before the
            // sequence grows.
            best = std::max(best, static_cast<int>(step));
            sequence.push_back(std::uniform_int_distribution<int>(0, 15)(random));
            state = kShowing;
            step = 0;
            showing = false;
            next = t + 800;
        }
        return;
    }
    state = kOver;
    // The failed round does not count: losing at length 5 gives a best of 4.
    best = std::max(best, static_cast<int>(sequence.size()) - 1);
    failTime = t;
}

void SimonScreenA::padUp(int p) {
    if (p < 0 || p > 15)
        return;
    std::size_t const i = static_cast<std::size_t>(p);
    // The player's release of the pad being shown must not cut the shown note.
    if (state == kShowing && showing && step < sequence.size() && sequence[step] == p && !held[i])
        return;
    held[i] = false;
    release(p);
}

bool SimonScreenA::padLeds(std::array<PadColor, 16>& leds, int) const {
    double const t = now();
    double const since = t - failTime;
    bool const blinking = state == kOver && since >= 0 && since < kBlinkMs;
    for (int i = 0; i < 16; ++i) {
        std::size_t const k = static_cast<std::size_t>(i);
        if (blinking) {
            // Between the red phases the pads go dark, whereas the squares on the display return
            // to their own colours.
            leds[k] = failBlink(t) ? PadColor{255, 0, 0} : PadColor{0, 0, 0};
            continue;
        }
        juce::Colour const c = padHue(i, 1.0f);
        // Unlit pads keep a dim 12% of their hue: a channel of 255 becomes 31.
        double const f = t < litUntil[k] ? 1.0 : 0.12;
        auto ch = [f](std::uint8_t v) { return static_cast<std::uint8_t>(std::lround(v * f)); };
        leds[k] = {ch(c.getRed()), ch(c.getGreen()), ch(c.getBlue())};
    }
    return true;
}

void SimonScreenA::softKey(int key, bool shift) {
    if (key == 0 && !shift)
        host.popScreen();
}

void SimonScreenA::draw(juce::Graphics& g, int, int, bool, bool) {
    Theme const& th = theme();
    constexpr int kW = 320;
    double const t = now();
    g.fillAll(th.base);
    drawSoftKeyBand(g, kW, {SoftKey{"EXIT"}, SoftKey{}, SoftKey{}});

    g.setFont(kitFont(kFontSmall));
    g.setColour(th.text);
    g.drawText("ROUND " + juce::String(static_cast<int>(sequence.size())), 8, 28, 120, 20,
               juce::Justification::centredLeft, false);
    g.drawText("BEST " + juce::String(best), 192, 28, 120, 20, juce::Justification::centredRight, false);

    bool const red = failBlink(t);
    for (int i = 0; i < 16; ++i) {
        bool const lit = t < litUntil[static_cast<std::size_t>(i)];
        g.setColour(red ? juce::Colour(0xFFFF0000u) : padHue(i, lit ? 1.0f : 0.3f));
        // Pad 0 is at the bottom left, as rows count upwards: pad 0 lands at (83, 172) and pad 15
        // at (203, 52).
        g.fillRect(83 + 40 * (i % 4), 52 + 40 * (3 - i / 4), 34, 34);
    }

    static char const* const kStatus[4] = {"SIMON", "WATCH", "YOUR TURN", "GAME OVER"};
    g.setFont(kitFont(kFontValue));
    g.setColour(state == kTurn ? th.accent : th.text);
    // The state's number picks the text, so the states and kStatus must keep the same order.
    g.drawText(kStatus[std::clamp(state, 0, 3)], 0, 210, kW, 28, juce::Justification::centred, false);
}

}  // namespace orvl
