// Front-panel input: which of the overlay, the top screen or the App takes
// each key, knob and touch, and the undo step it opens. Main thread.

#include <algorithm>
#include <optional>

#include <juce_graphics/juce_graphics.h>

#include "app/App.h"
#include "plugins/CatalogueTargets.h"
#include "screens/RenameScreen.h"
#include "screens/sequence/MainScreen.h"
#include "sequencer/QLinkTargets.h"
#include "ui/Touch.h"

namespace orvl {

namespace {

// On these screens the knobs go to the screen itself and a step leaves the Q-Link bank alone. No
// screen counts as no.
bool isQLinkScreen(IScreen const* s) {
    if (!s) return false;
    ScreenId const id = s->id();
    return id == ScreenId::qlinks || id == ScreenId::qlinkSlot || id == ScreenId::qlinkPick;
}

// The smallest region holding the point; the first of equal areas.
int hitRegion(std::vector<touch::Region> const& regions, int x, int y) {
    int best = -1;
    long bestArea = 0;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        touch::Region const& r = regions[i];
        // The right and bottom edges are outside: a region at x 10 with width 20 holds 10 to 29,
        // so neighbours that touch never both claim a point.
        if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) continue;
        long const area = static_cast<long>(r.w) * r.h;
        if (best < 0 || area < bestArea) {
            best = static_cast<int>(i);
            bestArea = area;
        }
    }
    return best;
}

}  // namespace

// The overlay takes the key first, then note repeat on the Main screen, then the top screen; the
// first that applies ends the call.
void App::onSoftKey(int key) {
    Lock edit(locks_);
    ui.heldKeys.shiftAlone = false;
    // Opened before any handler runs, so whatever the key changes falls into this step.
    undoBegin(undoNameFor(stack.top()), undoKey(UndoInput::kButton, 0), false);
    if (key >= 0 && key <= 2) {
        ui.heldKeys.softKeyDownMs[static_cast<std::size_t>(key)] = nowMs();
        ui.heldKeys.softKeyHeld[static_cast<std::size_t>(key)] = true;
    }
    if (stack.overlay) {
        // Logged before the key acts, because the line reads the title of the overlay, which the
        // action may close.
        tellSoftKey(key, stack.overlay->model.softKeys, nullptr);
        overlaySoftKey(key);
        return;
    }
    if (ui.padUi.noteRepeatOn && noteRepeatAllowed() && stack.baseOf(ScreenId::main)) {
        // Each key gives two rates, the second with shift: key 0 gives 1 or 2, key 1 gives 3 or 4,
        // key 2 gives 5 or 6.
        ui.noteRepeatRate = std::clamp(key, 0, 2) * 2 + (ui.shiftHeld ? 1 : 0) + 1;
        // The rate is the Main screen's timing-correct note.
        if (MainScreenA* m = mainScreen())
            m->nav.timeCorrect = ui.noteRepeatRate;
        return;
    }
    if (IScreen* s = stack.top()) {
        tellSoftKey(key, touch::drawn().softKeys, s);
        s->softKey(key, ui.shiftHeld);
    }
}

// The trail's line for a soft key that has a label: the window's own, else the one the last frame showed.
void App::tellSoftKey(int key, std::array<std::string, 3> const& labels, IScreen const* screen) const {
    if (!stack.trail || key < 0 || key > 2) return;
    std::string const& label = labels[static_cast<std::size_t>(key)];
    if (label.empty()) return;
    // No screen means the key went to the overlay, so callers may pass null only while one is
    // open. A screen without a name is logged by its number.
    if (!screen)
        logTo(stack.trail, "trail: key \"%s\" in window \"%s\"", label.c_str(), stack.overlay->model.title.c_str());
    else if (char const* name = screenName(screen->id()); *name)
        logTo(stack.trail, "trail: key \"%s\" on screen %s", label.c_str(), name);
    else
        logTo(stack.trail, "trail: key \"%s\" on screen %d", label.c_str(), static_cast<int>(screen->id()));
}

void App::onSoftKeyUp(int key) {
    Lock edit(locks_);
    // Cleared before the early return, so a key let go under an overlay or during note repeat
    // doesn't stay marked as held.
    if (key >= 0 && key <= 2) ui.heldKeys.softKeyHeld[static_cast<std::size_t>(key)] = false;
    if (stack.overlay || (ui.padUi.noteRepeatOn && noteRepeatAllowed())) return;
    if (IScreen* s = stack.top()) s->softKeyUp(key);
}

void App::onPush() {
    Lock edit(locks_);
    ui.heldKeys.shiftAlone = false;
    if (stack.overlay) {
        OverlayModel& m = stack.overlay->model;
        // A window whose only soft key is OK is answered by the push as well.
        if (m.softKeys[0].empty() && m.softKeys[1].empty() && m.softKeys[2] == "OK") {
            overlaySoftKey(2);
            return;
        }
        // A focus outside the rows, or on a row that is hidden just now, makes the push do
        // nothing.
        if (m.focus < 0 || m.focus >= static_cast<int>(m.fields.size())) return;
        OverlayField const& row = m.fields[static_cast<std::size_t>(m.focus)];
        if (row.shownWhen && !row.shownWhen(m)) return;
        if (row.kind != OverlayField::Kind::info) m.editing = !m.editing;
        return;
    }
    IScreen* const s = stack.top();
    if (!s) return;
    undoBegin(undoNameFor(s), undoKey(UndoInput::kPush, 0), false);
    // Here and at the end of the method the flag changes before push(), so the screen sees the new
    // state.
    if (ui.editing) {
        ui.editing = false;
        s->push();
        return;
    }
    // Held by value, since onDone is moved out of it into the rename screen. A field lacking
    // onDone or a character set is edited in place instead.
    NameFieldSpec field = s->nameField();
    if (field.onDone && field.charset) {
        stack.push(std::make_unique<RenameScreenA>(host(), host(), field.title, field.text, std::move(field.onDone), *field.charset,
                                                   std::function<std::string(std::string const&)>{},
                                                   std::max(field.maxLength, 1)));
        // The text is edited on the pushed screen, so the one beneath must not be in editing mode
        // when it comes back.
        ui.editing = false;
        return;
    }
    ui.editing = true;
    s->push();
}

void App::onPushLong() {
    Lock edit(locks_);
    ui.heldKeys.shiftAlone = false;
    if (stack.overlay) {
        OverlayModel& m = stack.overlay->model;
        if (m.focus < 0 || m.focus >= static_cast<int>(m.fields.size())) return;
        OverlayField const& row = m.fields[static_cast<std::size_t>(m.focus)];
        if (row.shownWhen && !row.shownWhen(m)) return;
        if (row.onLongPush) {
            // Ended before the action, which may replace the rows that the editing flag refers to.
            m.editing = false;
            // A copy: the action may replace the row it belongs to.
            auto const action = row.onLongPush;
            action(m);
        }
        return;
    }
    if (IScreen* s = stack.top()) {
        undoBegin(undoNameFor(s), undoKey(UndoInput::kLongPush, 0), false);
        s->pushLong();
    }
}

void App::onKnob(int knob, int delta, int value) {
    Lock edit(locks_);
    ui.heldKeys.shiftAlone = false;
    // Kept within the four takeover entries; the screen and the Q-Link lookup still get the knob
    // number as it came.
    std::size_t const control = static_cast<std::size_t>(std::clamp(knob, 0, 3));
    auto reset = [&] { ui.knobTakeover.reset(static_cast<int>(control), value); };
    // An overlay has no use for the knobs, but the takeover still learns where the knob now
    // stands.
    if (stack.overlay) {
        reset();
        return;
    }
    IScreen* const s = stack.top();
    bool const fixedKnobs = isQLinkScreen(s) || (s && s->id() == ScreenId::breakout);
    int const slot = fixedKnobs ? -1 : qlinkSlotFor(knob, s);
    // Q-Link slots are offset by 65536 so that their undo keys can't meet those of a screen's
    // knobs, which are the knob number plus 16 with shift: slot 3 gives 65539, knob 2 with shift
    // gives 18.
    if (slot >= 0)
        undoBegin("Q-Link", undoKey(UndoInput::kKnob, slot + 65536) | UndoHistory::kKeepsMerging, false);
    else
        undoBegin(undoNameFor(s), undoKey(UndoInput::kKnob, knob + (ui.shiftHeld ? 16 : 0)), false);
    if (slot >= 0) {
        qlinkMove(slot, knob, value);
        if (knob == 3) sliderNote(slot);
        return;
    }
    if (!s) return;
    int low = 0, high = 0;
    // Without a range there is nothing to catch up with: the takeover is reset and the screen gets
    // the raw value and delta.
    if (!s->knobRange(knob, ui.shiftHeld, low, high)) {
        reset();
        s->knob({knob, delta, value, ui.shiftHeld});
        return;
    }
    // With shift a knob may move another parameter, so it counts as another owner. The added 1
    // uses the address's low bit, which alignment leaves free.
    std::uintptr_t const owner = reinterpret_cast<std::uintptr_t>(s) + (ui.shiftHeld ? 1 : 0);
    int const mode = knob == 3 ? prefs.takeoverModes.fader : prefs.takeoverModes.parameter;
    int out = value;
    // False means the move is not passed on, and the screen's value stays. Otherwise out holds the
    // value to set, which may differ from the knob's own.
    if (!knobPass(knob, value, low, high, owner, mode, out)) return;
    s->knob({knob, delta, out, ui.shiftHeld});
    // Asked again because the move itself can change the range, and the next pass has to start
    // from the new one.
    if (s->knobRange(knob, ui.shiftHeld, low, high)) {
        ui.knobTakeover.entries[control].lo = low;
        ui.knobTakeover.entries[control].hi = high;
    }
}

void App::setShift(bool down) {
    ReadLock hold(locks_);
    // Only the first press sets these up; a repeated one while shift is held leaves the latch as
    // it was.
    if (down && !ui.shiftHeld) {
        // Set only while the character row is shown. Pushes, knobs, steps and soft keys clear it,
        // so if it is still set on release, shift was tapped by itself and the case flips.
        ui.heldKeys.shiftAlone = ui.screenUi.paintShown.charRow;
        bool padHeld = false;
        for (auto const& p : fastPadHeld) padHeld = padHeld || p.load(std::memory_order_relaxed) != 0;
        ui.padUi.noteRepeatShiftLatch = ui.padUi.noteRepeatOn && noteRepeatAllowed() && !padHeld;
        ui.shiftHeld = true;
    } else if (!down) {
        if (ui.shiftHeld && ui.heldKeys.shiftAlone && ui.screenUi.paintShown.charRow)
            if (IScreen* s = stack.top()) s->flipNameCase();
        ui.heldKeys.shiftAlone = false;
        ui.padUi.noteRepeatShiftLatch = false;
        ui.shiftHeld = false;
    }
    if (IScreen* s = stack.top()) s->setShift(down);
    // renderFrame stores this too, but pads struck before the next frame must already take the
    // route that fits the new shift state.
    fastPadsOn.store(padKeys.padRouteFast() ? 1 : 0, std::memory_order_release);
}

// With an overlay open a plain step acts as the encoder and a shifted one is dropped. Otherwise
// shift means undo or redo, Q-Link mode means a bank change, and the rest goes to the screen.
void App::onStep(int delta) {
    Lock edit(locks_);
    ui.heldKeys.shiftAlone = false;
    if (stack.overlay) {
        if (!ui.shiftHeld) onEncoder(delta);
        return;
    }
    IScreen* const s = stack.top();
    if (ui.shiftHeld) {
        // The screen may use the step for an undo of its own; the project's history moves only if
        // it declines.
        if (!s || !s->undoStep(delta > 0)) {
            if (delta < 0)
                undo();
            else
                redo();
        }
        return;
    }
    if (ui.qlinkMode && delta != 0 && !(isQLinkScreen(s) || (s && (s->id() == ScreenId::nameEntry || s->id() == ScreenId::tempo)))) {
        int const old = std::clamp(ui.qlinkBank, 0, 9);
        int const dir = delta > 0 ? 1 : -1;
        for (int n = 1; n < 10; ++n) {
            // Wraps both ways; the added 10 is needed as % keeps the minus sign. From bank 0 going
            // down, -1 becomes 9.
            int const bank = ((old + dir * n) % 10 + 10) % 10;
            // Bank 0 can be chosen whatever its bit says, so a search from any other bank finds a
            // place to stop. From bank 0 with no other bank on, the loop runs out and nothing
            // changes.
            if (bank == 0 || ((project_.qlinkBanksOn >> bank) & 1u)) {
                ui.qlinkBank = bank;
                if (bank != old) showNote("Q-Link Bank: " + std::to_string(bank + 1), 1000);
                return;
            }
        }
        return;
    }
    undoBegin(undoNameFor(s), undoKey(UndoInput::kStep, 0), false);
    if (!s || !s->step(delta))
        onEncoder(delta);
}

void App::onKnobFx() {
    ReadLock hold(locks_);
    if (ui.shiftHeld) {
        if (!modalUp()) host().open(ScreenId::qlinks, {.value = -1});
        return;
    }
    // The mode gives knobs 0 to 2 and the slider to Q-Link slots and lets the step change banks.
    ui.qlinkMode = !ui.qlinkMode;
}

void App::onPadFx() {
    ReadLock hold(locks_);
    if (modalUp()) return;
    stack.closeOverlay();
    // The Q-Link and Flex Beat screens fill these entries.
    if (ui.shiftHeld)
        host().open(ScreenId::flexBeat);
    else
        host().open(ScreenId::qlinks, {.value = -1});
}

void App::tapDown() {
    Lock edit(locks_);
    std::uint32_t const now = nowMs();
    ui.tapTempo.tapPressMs = now;
    // A shifted tap is no tempo tap: it leaves the run untouched, and tapUp acts on it.
    if (ui.shiftHeld) {
        ui.heldKeys.shiftAlone = false;
        ui.tapTempo.tapHeld = false;
        ui.tapTempo.shiftTapHeld = true;
        ui.tapTempo.shiftTapOpenedMetro = false;
        return;
    }
    // The signed difference rejects a last tap that seems to lie ahead of now; the unsigned one
    // measures the gap correctly across the counter's wrap.
    bool const inRun = ui.tapTempo.tapCount > 0 && static_cast<std::int32_t>(now - ui.tapTempo.tapLastMs) >= 0 && now - ui.tapTempo.tapLastMs <= ui.tapTempo.tapWindowMs;
    if (inRun) {
        ui.tapTempo.tapIndex = (ui.tapTempo.tapIndex + 1) % 4;
        ui.tapTempo.tapTimes[static_cast<std::size_t>(ui.tapTempo.tapIndex)] = now;
        ui.tapTempo.tapCount = std::min(ui.tapTempo.tapCount + 1, 4);
        ui.tapTempo.tapLastMs = now;
        if (ui.tapTempo.tapCount >= ui.tapTempo.tapMinTaps) {
            // The oldest tap of the run: tapCount - 1 places back in the ring.
            std::uint32_t const oldest = ui.tapTempo.tapTimes[static_cast<std::size_t>((ui.tapTempo.tapIndex - (ui.tapTempo.tapCount - 1) + 4) % 4)];
            // The mean gap of the run, at most the last four taps: 0, 500, 1000 and 1500 ms give
            // 1500 / 3 = 500 ms, or 120 BPM. In a run the count is at least 2, so the divisor is
            // never 0.
            double const interval = static_cast<double>(now - oldest) / (ui.tapTempo.tapCount - 1);
            // Taps within the same millisecond would divide by zero, so they give the highest
            // tempo.
            double const bpm = interval <= 0 ? ui.tapTempo.tapMaxBpm : std::clamp(60000.0 / interval, ui.tapTempo.tapMinBpm, ui.tapTempo.tapMaxBpm);
            undoBegin("Tap Tempo", undoKey(UndoInput::kButton, 1), false);
            play.setTempoBpm(bpm);
        }
    } else {
        // The first tap, or one too late for the run, only starts a new run; the tempo stays until
        // enough taps follow.
        ui.tapTempo.tapCount = 1;
        ui.tapTempo.tapIndex = 0;
        ui.tapTempo.tapTimes[0] = now;
        ui.tapTempo.tapLastMs = now;
    }
    ui.tapTempo.tapHeld = true;
    ui.tapTempo.tapOpenedTempo = false;
}

void App::tapUp() {
    Lock edit(locks_);
    ui.tapTempo.tapHeld = false;
    // Decided by how the press began, so letting go of shift before the tap key still counts as a
    // shifted tap.
    if (ui.tapTempo.shiftTapHeld) {
        ui.tapTempo.shiftTapHeld = false;
        // The hold has already done its work, so the release must not change the mode too.
        if (ui.tapTempo.shiftTapOpenedMetro) return;
        MetroSettings next = prefs.metroSettings;
        // Cycles 0 (Off), 3 (On), 2 (Record) and back to 0; any other mode goes to 0.
        next.playMode = next.playMode == 0 ? 3 : (next.playMode == 3 ? 2 : 0);
        if (settings.setMetroSettings(next, true))
            notify("Metronome", next.playMode == 3 ? "On" : (next.playMode == 2 ? "Record" : "Off"), 1500);
        return;
    }
    if (ui.tapTempo.tapOpenedTempo) {
        ui.tapTempo.tapOpenedTempo = false;
        // Only the tempo screen is taken down; if something else is on top by now, it stays.
        if (IScreen* s = stack.top(); s && s->id() == ScreenId::tempo) stack.pop();
    }
}

// Turns a touch into encoder input: a touch on the focused region is a push, and one elsewhere
// turns the encoder until the focus lies under the finger.
void App::tapAt(int x, int y) {
    juce::Image image(juce::Image::RGB, 320, 240, true);
    // The hash of the picture is how the walk below tells whether a turn changed anything.
    std::uint64_t hash = lookNow(image);
    // A copy, since each later redraw can replace the drawn regions while hit is an index into
    // this list.
    std::vector<touch::Region> const regions = touch::drawn().regions;
    int const hit = hitRegion(regions, x, y);
    if (hit < 0) return;
    if (regions[static_cast<std::size_t>(hit)].focused) {
        onPush();
        return;
    }
    {
        ReadLock hold(locks_);
        bool leaveEditing = false;
        if (stack.overlay) {
            leaveEditing = stack.overlay->model.editing;
        } else {
            IScreen* const s = stack.top();
            if (!s || s->encoderFollowsKnobs()) return;
            leaveEditing = ui.editing;
        }
        // While a value is being edited the encoder would change it rather than move the focus, so
        // editing ends first and the hash is taken anew.
        if (leaveEditing) {
            onPush();
            hash = lookNow(image);
        }
    }
    int focus = -1;
    for (std::size_t i = 0; i < regions.size() && focus < 0; ++i)
        if (regions[i].focused) focus = static_cast<int>(i);
    // The order of the regions is only a first guess: focus at 2 and touch at 5 turn forwards.
    // With nothing focused, focus is -1 and the walk also starts forwards.
    int const direction = focus < hit ? 1 : -1;
    bool const savedShift = ui.shiftHeld;
    // Shift would change what the turns mean, so it is off for the walk and put back afterwards.
    ui.shiftHeld = false;
    auto reached = [&] {
        // Looked up in the regions of the latest picture, as a turn may have scrolled or moved
        // them.
        int const now = hitRegion(touch::drawn().regions, x, y);
        return now >= 0 && touch::drawn().regions[static_cast<std::size_t>(now)].focused;
    };
    auto walk = [&](int dir) {
        int turns = 0;
        for (int i = 0; i < 64; ++i) {
            onEncoder(dir);
            std::uint64_t const next = lookNow(image);
            if (reached()) return true;
            // The end of the list stops the walk early, and 64 turns bound it on screens that wrap
            // around or keep changing.
            if (next == hash) break;  // that turn changed nothing
            ++turns;
            hash = next;
        }
        // Only turns that changed the picture were counted, so turning back as many leads to the
        // starting point, from which the other direction is tried.
        for (int i = 0; i < turns; ++i) onEncoder(-dir);
        hash = lookNow(image);
        return false;
    };
    if (!walk(direction)) walk(-direction);
    ui.shiftHeld = savedShift;
}

// Each bank has eight slots: 0 for the slider, 1 to 3 for the knobs, and 4 to 7 for the same with
// shift. Knob 1 in bank 2 is slot 18, or 22 with shift. -1 leaves the control to the screen.
int App::qlinkSlotFor(int knob, IScreen const* screen) const {
    int const bank = std::clamp(ui.qlinkBank, 0, 9);
    int const shift = ui.shiftHeld ? 1 : 0;
    if (knob == 3) {
        // Outside Q-Link mode the slider is a Q-Link too, unless the screen uses it or is the
        // sample recorder.
        if (!screen || ui.qlinkMode || (!screen->usesSlider() && screen->id() != ScreenId::sampleRecord)) return bank * 8 + 4 * shift;
        return -1;
    }
    if (knob >= 0 && knob <= 2 && ui.qlinkMode) return bank * 8 + (shift ? 5 : 1) + knob;
    return -1;
}

double App::qlinkValue(int slot) const {
    if (slot < 0 || slot >= kQLinkSlots) return -1.0;
    Project const& project = project_;
    QLinkSlot const& q = project.qlinks[static_cast<std::size_t>(slot)];
    QLinkTarget const target = qlinkTarget(q.t);
    // For these the last control position stands in for a value read back. Position 64 between 0.2
    // and 0.8 gives about 0.502; a negative position means there is none, hence -1.
    if (target == QLinkTarget::MidiCc || (q.on && (qlink::def(target).flags & qlink::kNoteOnMode))) {
        int const position = ui.qlinkValues[static_cast<std::size_t>(slot)];
        if (position < 0) return -1.0;
        return q.lo + (q.hi - q.lo) * std::min(position, 127) / 127.0;
    }
    if (target == QLinkTarget::Tempo) {
        // The tempo the window shows, which is the one a move writes.
        double const bpm = play.shownTempoHeld().bpm;
        // Maps 30 to 300 BPM onto 0 to 1, so 120 BPM gives 90 / 270, a third.
        return std::clamp((bpm - 30.0) / 270.0, 0.0, 1.0);
    }
    if (target == QLinkTarget::FlexMix) return engine_.sampler().flexAmount.load(std::memory_order_relaxed);
    // get only reads; its context takes the project as the writers do.
    Project& readable = const_cast<Project&>(project);
    // The target is read for the current sequence, track and pad, so the same slot can show
    // another value once the selection changes.
    qlink::Ctx const ctx{&readable, readable.findSequence(ui.currentSequenceId), ui.currentTrack,
                         std::clamp(ui.padUi.selectedPad, 0, 127), &catalogueTargets()};
    return qlink::get(q, ctx);
}

}  // namespace orvl
