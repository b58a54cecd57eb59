/*
 * Joins the front panel and the App in both directions. Incoming pad hits try a short way into the
 * engine's queue first and fall to the main loop when it is refused, while keys, knobs and the
 * encoder go straight to the App's handlers. In the other direction one snapshot gathers the
 * screen stack, the engine status and the key state for the lights. Held buttons work as a pair of
 * calls: the main loop reads their marks in one copy and hands back an action, which changes those
 * marks. Code that reads or changes several UI fields together takes the UI lock here; the plain
 * forwards take none.
 */
#include "app/PanelRoutes.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/Audio.h"
#include "platform/PanelLights.h"
#include "screens/program/ProgramModeScreen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl {

// A probe only asks whether the event belongs to a pad, so it returns before the gates are looked
// at and before anything is queued or marked. A real call answers true only once the hit is in the
// engine's queue; on false the hit is still the caller's to handle.
bool fastPadRoute(App& app, McuEvent const& event, bool probe) {
    if (event.kind == kMcuControl || event.channel != kMcuPadChannel) return false;
    int const pad = mcuPadForNote(event.id);
    if (pad < 0) return false;
    if (probe) return true;
    bool const press = event.kind == kMcuNoteOn;
    // A press is let through by the common switch, a release by its own pad's mark. A pad pressed
    // while fastPadsOn was set therefore still sends its release this way after the switch goes
    // off, and a pad without a mark leaves its release to the main loop.
    auto const& gate = press ? app.fastPadsOn : app.fastPadHeld[static_cast<std::size_t>(pad)];
    if (gate.load(std::memory_order_acquire) == 0) return false;
    PadHit const hit{static_cast<std::uint8_t>(pad), event.value, press, event.time};
    if (!app.engine().pushPadHit(hit)) return false;
    // The mark changes only after the push succeeded. Set earlier, a press refused by a full queue
    // would leave a mark behind, and its release would reach the engine without the press.
    app.fastPadHeld[static_cast<std::size_t>(pad)].store(press ? 1 : 0, std::memory_order_release);
    return true;
}

void storePadPressure(App& app, std::uint8_t note, std::uint8_t pressure) {
    // One unsigned comparison checks both ends of the range 36 to 82: note 35 wraps to 255 and
    // note 83 gives 47, both over 46, while 82 gives 46 and passes.
    if (static_cast<std::uint8_t>(note - 36) > 46) return;
    int const pad = mcuPadForNote(note);
    if (pad >= 0) app.engine().setPadPressure(pad, pressure);
}

PanelSnapshot lightsSnapshot(App& app) {
    // Held to the end of the function, because the screen, layer and sequence pointers fetched
    // below are read under it and the fields must describe one moment.
    App::ReadLock hold(app.locks());
    EngineStatus const& st = app.status();
    PanelSnapshot s;
    std::array<PadColor, 16> pads{};
    s.padsDriven = app.padKeys.padLeds(pads);
    for (std::size_t p = 0; p < pads.size(); ++p)
        s.pads[p] = PanelRgb{pads[p].red, pads[p].green, pads[p].blue};
    s.slider = app.padKeys.sliderColour();
    s.ledBank = app.padKeys.ledBank();
    s.running = st.state != 0;
    s.recording = st.recording != 0;
    // The position is held at 0 or above before the cast, since converting a negative double to an
    // unsigned integer is undefined: -0.5 floors to -1 and becomes 0.
    auto const ticks = static_cast<std::uint64_t>(std::max(0.0, std::floor(st.position)));
    // The remainder starts again at 0 on each quarter note, so this is true for the first half of
    // the beat and false for the second.
    s.firstHalfBeat = ticks % kTicksPerQuarter < kTicksPerQuarter / 2;
    s.tempo = st.tempo;
    s.knobFx = app.ui.qlinkMode;
    s.muteMode = app.ui.padUi.muteMode;
    s.sixteenLevels = app.ui.padUi.sixteenLevels;
    s.padPerformOpenL = app.padKeys.padPerformOpenL();
    s.noteRepeatLit = app.ui.padUi.noteRepeatOn && app.noteRepeatAllowed();  // held or latched
    s.overlayShown = app.stack.overlay.has_value();
    s.recArmed = app.ui.recArmed;
    // The peaks are atomics outside the UI lock's protection, so left and right may come from
    // different audio blocks.
    s.outPeak[0] = app.engine().audioPass.outPeakL.load(std::memory_order_relaxed);
    s.outPeak[1] = app.engine().audioPass.outPeakR.load(std::memory_order_relaxed);
    s.shiftHeld = app.ui.shiftHeld;
    s.screenPushed = app.stack.pushed();
    // With no base screen the id is -1, which counts as the sequence side below; topId uses -1 the
    // same way and then matches none of the screens compared with it.
    int const base = app.stack.base() != nullptr ? app.stack.base()->id() : -1;
    IScreen const* top = app.stack.top();
    int const topId = top != nullptr ? top->id() : -1;
    ModeGroup const group = app.stack.baseGroup();
    s.sampleBase = group == ModeGroup::program || group == ModeGroup::sample;
    s.sequenceBase = base < 0 || group == ModeGroup::sequence;
    s.screenShown = top != nullptr;
    s.browsing = topId == ScreenId::sampleSelect || topId == ScreenId::loadSample || topId == ScreenId::sampleList;
    s.sampling = topId == ScreenId::sampleRecord || topId == ScreenId::keepSample;
    // An overlay covers the top screen, so that screen's step lights go dark while it is shown.
    s.stepLights = top != nullptr && !s.overlayShown ? top->stepLights() : 0;
    Layer const* reversed = app.padKeys.reverseTarget();
    // Three states: -1 when there is no layer to reverse, otherwise 0 or 1 for the layer's own
    // flag. sequenceLoops below uses the same scheme for a sequence that is not found.
    s.reverseFlag = reversed != nullptr ? (reversed->rev ? 1 : 0) : -1;
    SampleScreenA const* sampleScreen = app.padKeys.sampleScreen();
    s.chopMode = base == ScreenId::sampleEdit && sampleScreen != nullptr && sampleScreen->nav.mode == 1;
    // Program mode's SAMPLES tab with a focused layer: LOOP and reverse act on that layer.
    if (ProgramModeScreenA const* program = app.programScreen())
        s.programLoopOnLayer = base == ScreenId::programEdit && !s.screenPushed &&
                               program->nav.tab == PTab::Samples && reversed != nullptr;
    // Reads programLoopOnLayer, so it has to come after the block that sets it.
    s.loopOnScreen = base == ScreenId::sampleEdit || base == ScreenId::song || s.programLoopOnLayer;
    Sequence const* seq = app.project().findSequence(app.ui.currentSequenceId);
    s.sequenceLoops = seq != nullptr ? (seq->loop ? 1 : 0) : -1;
    return s;
}

// The argument matters only to the soft keys, shift and the step keys, and the time only to 16
// Levels; the other calls ignore both.
void AppPanel::call(PanelCall call, int argument, std::uint64_t timeUs) {
    App& a = *app_;
    switch (call) {
        case PanelCall::onKnobFx: a.onKnobFx(); break;
        case PanelCall::onPadFx: a.onPadFx(); break;
        case PanelCall::onSoftKey: a.onSoftKey(argument); break;
        case PanelCall::onSoftKeyUp: a.onSoftKeyUp(argument); break;
        case PanelCall::onPadBankUp: a.onPadBankUp(); break;
        case PanelCall::setShift: a.setShift(argument != 0); break;
        case PanelCall::tapDown: a.tapDown(); break;
        case PanelCall::tapUp: a.tapUp(); break;
        case PanelCall::onStep: a.onStep(argument); break;
        case PanelCall::onSeqRecordButton: a.play.onSeqRecordButton(); break;
        case PanelCall::transportStop: a.play.transportStop(); break;
        case PanelCall::transportPlay: a.play.transportPlay(); break;
        case PanelCall::onPush: a.onPush(); break;
        case PanelCall::onPushLong: a.onPushLong(); break;
        case PanelCall::onPowerButton: a.onPowerButton(); break;
        case PanelCall::onErase: a.padKeys.onErase(); break;
        case PanelCall::onEraseUp: a.padKeys.onEraseUp(); break;
        case PanelCall::onNoteRepeatDown: a.padKeys.onNoteRepeatDown(); break;
        case PanelCall::onNoteRepeatUp: a.padKeys.onNoteRepeatUp(); break;
        case PanelCall::onPadBank: a.padKeys.onPadBank(); break;
        // A stamp of 0 means the caller has no time, and the App's counter is read instead. A real
        // stamp goes from microseconds to milliseconds and is cut to 32 bits, so it wraps after
        // about 49.7 days.
        case PanelCall::onSixteenLevels:
            // The reader's stamp is on the steady clock the App's counter reads.
            a.padKeys.onSixteenLevels(timeUs != 0 ? static_cast<std::uint32_t>(timeUs / 1000) : a.millis());
            break;
        case PanelCall::onMuteDown: a.padKeys.onMuteDown(); break;
        case PanelCall::onMuteUp: a.padKeys.onMuteUp(); break;
        case PanelCall::onLoopButton: a.padKeys.onLoopButton(); break;
        case PanelCall::onLoopUp: a.padKeys.onLoopUp(); break;
        case PanelCall::onChopButton: a.padKeys.onChopButton(); break;
        case PanelCall::onSampleRecordButton: a.sampling.onRecordButton(); break;
        case PanelCall::onSampleButton: a.padKeys.onSampleButton(); break;
        case PanelCall::onSeq: a.padKeys.onSeq(); break;
        case PanelCall::onSeqUp: a.padKeys.onSeqUp(); break;
        case PanelCall::openSampleSelect: a.files.openSampleSelect(); break;
        case PanelCall::none: break;
    }
}

void AppScriptCalls::back() {
    // One hold covers both the check and the pop, so the stack cannot change in between. A modal
    // screen anywhere in the stack blocks the pop, not just one on top.
    App::ReadLock hold(app_->locks());
    // Popping a running disk job would block on its thread and lose its completion.
    bool const modal = std::any_of(app_->stack.stacked().begin(), app_->stack.stacked().end(),
                                   [](std::unique_ptr<IScreen> const& s) { return s && s->modal(); });
    if (!modal)
        app_->stack.pop();
}

void AppScriptCalls::openTempo() { app_->openTempoWindow(false); }

void AppScriptCalls::openSavePick() { app_->sampling.openSavePick(); }

std::uint32_t AppScriptCalls::millis() { return app_->millis(); }

void AppPanel::padDown(int pad, int velocity, bool fast, std::uint64_t timeUs) {
    // Clamped before narrowing to a byte: a velocity of 300 would otherwise arrive as 44 instead
    // of 127.
    app_->padKeys.padDown(pad, static_cast<unsigned char>(std::clamp(velocity, 0, 127)), fast,
                  static_cast<unsigned long>(timeUs));
}

void AppPanel::padUp(int pad, bool fast) { app_->padKeys.padUp(pad, fast); }

void AppPanel::setOutputGain(float gain) {
    if (audio_ != nullptr)
        audio_->loop.outputGain.store(gain, std::memory_order_relaxed);
}

bool AppPanel::padsDriven() { return lights_ != nullptr && lights_->padsDriven(); }

void AppPanel::flashPad(int pad) {
    if (lights_ != nullptr)
        lights_->flash(pad);
}

void AppPanel::onKnob(int knob, int delta, int value) { app_->onKnob(knob, delta, value); }

void AppPanel::onEncoder(int delta) { app_->onEncoder(delta); }

// Each press starts with pushTurned false, so a turn made during an earlier press is not counted
// to this one.
void AppPanel::pushPressed(std::uint32_t nowMs) {
    App::ReadLock hold(app_->locks());
    app_->ui.heldKeys.encoderHeld = true;
    app_->ui.heldKeys.pushTurned = false;
    app_->ui.heldKeys.pushDownMs = nowMs;
}

bool AppPanel::pushTurned() {
    App::ReadLock hold(app_->locks());
    return app_->ui.heldKeys.pushTurned;
}

// The turned mark is read before it is cleared, under the same lock, so the answer belongs to the
// press that ends here and the next one starts clean.
bool AppPanel::pushReleased() {
    App::ReadLock hold(app_->locks());
    bool const turned = app_->ui.heldKeys.pushTurned;
    app_->ui.heldKeys.encoderHeld = app_->ui.heldKeys.pushTurned = false;
    return turned;
}

// Everything is copied under one lock, so the press times match the marks they belong to. The
// caller gets plain values and needs no lock to compare them.
PanelHolds AppPanel::holds() {
    App& a = *app_;
    App::ReadLock hold(a.locks());
    PanelHolds h;
    h.tempoHold = a.ui.tapTempo.tapHeld;
    h.tempoHoldDone = a.ui.tapTempo.tapOpenedTempo;
    h.metroHold = a.ui.tapTempo.shiftTapHeld;
    h.metroHoldDone = a.ui.tapTempo.shiftTapOpenedMetro;
    h.tapDownAt = a.ui.tapTempo.tapPressMs;
    h.bankHold = a.ui.heldKeys.bankShiftHeld;
    h.themePicking = a.ui.themePick.themePicking;
    h.bankDownAt = a.ui.heldKeys.bankPressMs;
    h.seqHold = a.ui.padUi.seqHeldOnMain;
    h.seqDownAt = a.ui.padUi.seqPressMs;
    h.loopHold = a.ui.padUi.loopHeld;
    h.loopDownAt = a.ui.padUi.loopPressMs;
    h.modalUp = a.modalUp();
    h.overlayShown = a.stack.overlay.has_value();
    h.screenPushed = a.stack.pushed();
    h.baseScreen = a.stack.base() ? a.stack.base()->id() : ScreenId(-1);
    return h;
}

void AppPanel::run(HeldAction action) {
    App& a = *app_;
    // A hold acts once: its mark is cleared before the window opens, so the
    // release that follows (LOOP's toggle, SEQ's pop) finds nothing to do.
    auto clear = [&a](bool& mark) {
        // The lock lasts only for this small function, so it is released again before the
        // window-opening call that follows.
        App::ReadLock hold(a.locks());
        mark = false;
    };
    switch (action) {
        case HeldAction::openTempoWindow:
            // The tempo and metronome holds are marked as done instead of being cleared: holds()
            // goes on reporting the hold, with tempoHoldDone or metroHoldDone beside it.
            a.openTempoWindow(false);
            a.ui.tapTempo.tapOpenedTempo = true;
            break;
        case HeldAction::openMetro:
            a.openMetro();
            a.ui.tapTempo.shiftTapOpenedMetro = true;
            break;
        case HeldAction::startThemePick: {
            App::ReadLock hold(a.locks());
            // When the pick cannot start, the bank hold is dropped, so holds() stops reporting it
            // on the next pass.
            if (!a.startThemePick())
                a.ui.heldKeys.bankShiftHeld = false;
            break;
        }
        case HeldAction::openNextSequence:
            clear(a.ui.padUi.seqHeldOnMain);
            a.openNextSequence();
            break;
        case HeldAction::clearSeqHold: clear(a.ui.padUi.seqHeldOnMain); break;
        case HeldAction::openSequenceLoop:
            clear(a.ui.padUi.loopHeld);
            a.openSequenceLoop();
            break;
        case HeldAction::clearLoopHold: clear(a.ui.padUi.loopHeld); break;
        case HeldAction::none: break;
    }
}

}  // namespace orvl
