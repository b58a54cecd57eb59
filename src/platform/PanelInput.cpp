/*
 * Translates input from the panel, the hold timer, the power key and a keyboard into calls on the
 * PanelApp. Panel events are routed by kind and channel to the controller, pad or button handler,
 * and buttons are looked up in a note table. The encoder push and the Enter key share one timer
 * and the flags pushHeld, longArmed and longFired, which decide between a short and a long press.
 * Handlers set redraw when the frame has to be drawn again. The held-button decisions and the
 * volume curve are plain functions without state of their own.
 */
#include "platform/PanelInput.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include "platform/Log.h"

namespace orvl {

namespace {

// One row of the note map: the action names the button in the log and marks the encoder push,
// while press and release are the calls made on each edge. Both calls receive the same argument,
// except setShift.
struct Button {
    int note;
    ControlMap::Action action;
    PanelCall press;
    PanelCall release;
    int argument;
};

// Buttons that share a call differ by argument: the soft keys pass 0 to 2, Plus and Minus pass 1
// and -1. A release of none means that letting go does nothing. The encoder push has no calls here
// because push() handles it.
constexpr Button kButtons[] = {
    {0, ControlMap::KnobFx, PanelCall::onKnobFx, PanelCall::none, 0},
    {1, ControlMap::PadFx, PanelCall::onPadFx, PanelCall::none, 0},
    {6, ControlMap::Sample, PanelCall::onSampleButton, PanelCall::none, 0},
    {7, ControlMap::Seq, PanelCall::onSeq, PanelCall::onSeqUp, 0},
    {9, ControlMap::Erase, PanelCall::onErase, PanelCall::onEraseUp, 0},
    {11, ControlMap::NoteRepeat, PanelCall::onNoteRepeatDown, PanelCall::onNoteRepeatUp, 0},
    {12, ControlMap::SoftKey0, PanelCall::onSoftKey, PanelCall::onSoftKeyUp, 0},
    {13, ControlMap::SoftKey1, PanelCall::onSoftKey, PanelCall::onSoftKeyUp, 1},
    {14, ControlMap::SoftKey2, PanelCall::onSoftKey, PanelCall::onSoftKeyUp, 2},
    {35, ControlMap::PadBank, PanelCall::onPadBank, PanelCall::onPadBankUp, 0},
    {36, ControlMap::SampleSelect, PanelCall::openSampleSelect, PanelCall::none, 0},
    {40, ControlMap::Levels16, PanelCall::onSixteenLevels, PanelCall::none, 0},
    {43, ControlMap::Mute, PanelCall::onMuteDown, PanelCall::onMuteUp, 0},
    {49, ControlMap::Shift, PanelCall::setShift, PanelCall::setShift, 0},
    {53, ControlMap::TapTempo, PanelCall::tapDown, PanelCall::tapUp, 0},
    {54, ControlMap::Plus, PanelCall::onStep, PanelCall::none, 1},
    {55, ControlMap::Minus, PanelCall::onStep, PanelCall::none, -1},
    {73, ControlMap::SampleRecord, PanelCall::onSampleRecordButton, PanelCall::none, 0},
    {74, ControlMap::Loop, PanelCall::onLoopButton, PanelCall::onLoopUp, 0},
    {75, ControlMap::Chop, PanelCall::onChopButton, PanelCall::none, 0},
    {80, ControlMap::SeqRecord, PanelCall::onSeqRecordButton, PanelCall::none, 0},
    {81, ControlMap::Stop, PanelCall::transportStop, PanelCall::none, 0},
    {82, ControlMap::Play, PanelCall::transportPlay, PanelCall::none, 0},
    {111, ControlMap::EncoderPush, PanelCall::none, PanelCall::none, 0},
};

// Null for a note without a row, which the caller treats as unmapped.
Button const* buttonFor(int note) {
    for (Button const& b : kButtons)
        if (b.note == note) return &b;
    return nullptr;
}

}  // namespace

// The enum value is the index, so the names must stay in the order of the enumerators; a value
// past the end gives "none".
char const* panelCallName(PanelCall call) {
    static char const* const names[] = {
        "onKnobFx",      "onPadFx",      "onSampleButton",   "onSeq",          "onSeqUp",
        "onErase",       "onEraseUp",    "onNoteRepeatDown", "onNoteRepeatUp", "onSoftKey",
        "onSoftKeyUp",   "onPadBank",    "onPadBankUp",      "openSampleSelect", "onSixteenLevels",
        "onMuteDown",    "onMuteUp",     "setShift",         "tapDown",        "tapUp",
        "onStep",        "onSampleRecordButton", "onLoopButton", "onLoopUp",   "onChopButton",
        "onSeqRecordButton", "transportStop", "transportPlay", "onPush",       "onPushLong",
        "onPowerButton", "none"};
    auto const i = static_cast<std::size_t>(call);
    return i < sizeof names / sizeof names[0] ? names[i] : "none";
}

// Returns at most one action per call, and the order of the tests is the priority when several
// holds are due. Ages are unsigned differences, so a press at 0xFFFFFF00 seen at 0x100 is 512 ms
// old. Times are whole milliseconds, so both forms of the comparison mean 500 ms or more.
HeldAction heldAction(PanelHolds const& h, std::uint32_t nowMs) {
    auto since = [nowMs](std::uint32_t at) { return nowMs - at; };  // wraps as the counter does
    if (h.metroHold && !h.metroHoldDone && !h.modalUp && since(h.tapDownAt) > 499) return HeldAction::openMetro;
    if (h.tempoHold && !h.tempoHoldDone && !h.modalUp && !h.overlayShown && since(h.tapDownAt) > 499)
        return HeldAction::openTempoWindow;
    if (h.bankHold && !h.themePicking && since(h.bankDownAt) >= 500) return HeldAction::startThemePick;
    // A due hold that may not open anything is answered with a clear action, so that the caller
    // can end it. Until it is ended, this return also keeps the loop hold below from being looked
    // at.
    if (h.seqHold && since(h.seqDownAt) >= 500)
        return !h.screenPushed && !h.overlayShown && h.baseScreen <= 0 ? HeldAction::openNextSequence
                                                                         : HeldAction::clearSeqHold;
    if (h.loopHold && since(h.loopDownAt) > 499)
        return h.modalUp ? HeldAction::clearLoopHold : HeldAction::openSequenceLoop;
    return HeldAction::none;
}

// Linear below 0.4 of the travel, quadratic above it: 0 gives silence, 50 gives about 0.24 and 127
// gives a gain of 1.
float mainVolumeGain(int value) {
    float const v = static_cast<float>(value) / 127.0f;
    return v < 0.4f ? 0.6f * v : 1.3f * v * v - 0.58f * v + 0.28f;
}

PanelInput::PanelInput(PanelApp& app, int holdMs, bool logInput)
    : app_(app), holdMs_(holdMs), logInput_(logInput) {
    // If creation fails the descriptor is negative and arm() does nothing, so long presses do not
    // fire while short ones still work.
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
}

PanelInput::~PanelInput() {
    if (timerFd_ >= 0) ::close(timerFd_);
}

// The interval stays zero, so the timer fires once per arming; a hold of 1500 ms becomes 1 s and
// 500,000,000 ns. An all-zero value disarms it. Setting the timer also discards an expiry that has
// not been read yet.
void PanelInput::arm(bool on) {
    if (timerFd_ < 0) return;
    itimerspec timer{};
    if (on) {
        timer.it_value.tv_sec = holdMs_ / 1000;
        timer.it_value.tv_nsec = static_cast<long>(holdMs_ % 1000) * 1'000'000L;
    }
    timerfd_settime(timerFd_, 0, &timer, nullptr);
}

void PanelInput::dispatch(std::vector<McuEvent> const& events) {
    for (McuEvent const& e : events) dispatch(e);
}

// Kind is tested first, so the channel only separates pads from buttons among notes.
void PanelInput::dispatch(McuEvent const& e) {
    if (e.kind == kMcuControl)
        control(e);
    else if (e.channel == kMcuPadChannel)
        pad(e);
    else
        button(e);
}

void PanelInput::control(McuEvent const& e) {
    // Turns absolute positions into movement. A negative last means no position is known yet, so
    // the first reading gives 0 instead of a jump; after that, 100 followed by 97 gives -3.
    auto knobLike = [&](int& last) {
        int const delta = last < 0 ? 0 : e.value - last;
        last = e.value;
        return delta;
    };
    switch (e.id) {
    case 16:
    case 17:
    case 18: {
        int const k = e.id - 16;
        int const delta = knobLike(lastKnob[k]);
        if (logInput_) {
            logLine("mcu: Q-link %d ch=%d = %d/127 (delta %+d)", k, e.channel,
                    e.value, delta);
        }
        app_.onKnob(k, delta, e.value);
        break;
    }
    case 19:
        if (logInput_) {
            logLine("mcu: Main Volume ch=%d = %d/127", e.channel, e.value);
        }
        app_.setOutputGain(mainVolumeGain(e.value));
        break;
    case 20: {
        // The fader is handled as a fourth knob, index 3 after the Q-links' 0 to 2.
        int const delta = knobLike(lastFader);
        if (logInput_) {
            logLine("mcu: Fader ch=%d = %d/127", e.channel, e.value);
        }
        app_.onKnob(3, delta, e.value);
        break;
    }
    case kMcuEncoderCc: {
        // The encoder sends relative steps, not a position: 1 is one step forward, 127 is one step
        // back.
        int const delta = mcuEncoderSteps(e.value);
        if (logInput_) {
            logLine("mcu: Encoder delta=%+d ch=%d (raw=0x%02x)", delta,
                    e.channel, e.value);
        }
        app_.onEncoder(delta);
        // Turning while pushed cancels both outcomes of the press. Disarming stops the long press,
        // since timerReady() checks only pushHeld, and clearing longArmed keeps the release from
        // counting as a short push.
        if (pushHeld && app_.pushTurned()) {
            arm(false);
            longArmed = false;
        }
        break;
    }
    default:
        if (logInput_) {
            logLine("mcu: CC UNMAPPED ch=%d id=0x%02x val=%d", e.channel, e.id,
                    e.value);
        }
        break;
    }
    redraw = true;
}

// A note the map does not know: logged when asked for, and the frame redrawn, on presses only.
void PanelInput::unmapped(McuEvent const& e, bool press) {
    if (!press)
        return;
    if (logInput_) {
        logLine("mcu: UNMAPPED NoteOn ch=%d note=0x%02x vel=%d", e.channel,
                e.id, e.value);
    }
    redraw = true;
}

void PanelInput::pad(McuEvent const& e) {
    // A note on with velocity 0 counts as a release.
    bool const press = e.kind == kMcuNoteOn && e.value > 0;
    int const p = mcuPadForNote(e.id);
    if (p < 0) {
        unmapped(e, press);
        return;
    }
    if (logInput_) {
        logLine("mcu: Pad %d %s ch=%d (note 0x%02x vel=%d)", p,
                press ? "down" : "up", 9, e.id, e.value);
    }
    if (press) {
        // The fast flag goes along so that the app can tell a hit already delivered through the
        // fast path from one that was not.
        app_.padDown(p, e.value, e.fast, e.time);
        if (!app_.padsDriven()) app_.flashPad(p);
    } else {
        app_.padUp(p, e.fast);
    }
    redraw = true;
}

void PanelInput::button(McuEvent const& e) {
    bool const press = e.kind == kMcuNoteOn && e.value > 0;
    Button const* b = buttonFor(e.id);
    if (!b) {
        unmapped(e, press);
        return;
    }
    if (logInput_) {
        logLine("mcu: %s %s ch=%d (note 0x%02x vel=%d)",
                ControlMap::actionName(b->action), press ? "down" : "up", e.channel, e.id, e.value);
    }
    // Must come before the table calls: both of this row's calls are none, and the push needs the
    // timer.
    if (b->action == ControlMap::EncoderPush) {
        push(press);
        return;
    }
    if (press) {
        redraw = true;
        // setShift serves both edges, so its argument is the new state, 1 here and 0 on release,
        // instead of the table's value.
        app_.call(b->press, b->press == PanelCall::setShift ? 1 : b->argument, e.time);
    } else if (b->release != PanelCall::none) {
        app_.call(b->release, b->release == PanelCall::setShift ? 0 : b->argument, e.time);
        if (b->release != PanelCall::onEraseUp) redraw = true;
    }
}

// A second press while held, or a release without a press, is ignored, so the timer is not
// restarted and the app sees matched pairs.
void PanelInput::push(bool pressed) {
    if (pressed) {
        if (pushHeld) return;
        arm(true);
        app_.pushPressed(nowMs_);
        pushHeld = longArmed = true;
        longFired = false;
        redraw = true;
        return;
    }
    if (!pushHeld) return;
    bool const turned = app_.pushReleased();
    redraw = true;
    // A short push is reported on release, and only if the long press has not fired and the
    // encoder was not turned meanwhile.
    if (longArmed && !longFired && !turned) {
        arm(false);
        app_.call(PanelCall::onPush, 0, 0);
    }
    pushHeld = longArmed = false;
}

void PanelInput::timerReady() {
    std::uint64_t expirations = 0;
    // The descriptor is non-blocking, so this read fails when the timer was disarmed or set again
    // after it became ready.
    if (::read(timerFd_, &expirations, sizeof expirations) != sizeof expirations) return;
    if (expirations != 0 && pushHeld) {
        app_.call(PanelCall::onPushLong, 0, 0);
        redraw = true;
        // Keeps the coming release from also reporting a short push.
        longFired = true;
    }
}

void PanelInput::powerKeyReady(int fd) {
    // struct input_event on a 64-bit system: time (16 bytes), type, code, value.
    struct Record {
        std::int64_t sec, usec;
        std::uint16_t type, code;
        std::int32_t value;
    };
    static_assert(sizeof(Record) == 24);
    bool pressed = false;
    // Reads until no whole record is left, so fd must be non-blocking. Several presses waiting
    // together lead to a single call.
    for (;;) {
        Record r;
        if (::read(fd, &r, sizeof r) != static_cast<ssize_t>(sizeof r)) break;
        // Value 1 is key down; releases (0) and autorepeat (2) are passed over.
        if (r.type == 1 && r.code == key::kPower && r.value == 1) pressed = true;
    }
    if (pressed) {
        app_.call(PanelCall::onPowerButton, 0, 0);
        redraw = true;
    }
}

void PanelInput::keyboardKey(int code, bool pressed) {
    if (code == key::kLeftShift || code == key::kRightShift) {
        app_.call(PanelCall::setShift, pressed ? 1 : 0, 0);
        return;
    }
    if (code == key::kEnter) {
        // Enter follows the encoder push with the same timer and flags, but does not tell the app
        // through pushPressed and pushReleased. Autorepeat is ignored because pushHeld is already
        // set.
        if (pressed && !pushHeld) {
            arm(true);
            pushHeld = longArmed = true;
            longFired = false;
        } else if (!pressed && pushHeld) {
            if (longArmed && !longFired) {
                arm(false);
                app_.call(PanelCall::onPush, 0, 0);
            }
            pushHeld = longArmed = false;
        }
        redraw = true;
        return;
    }
    // From here on only presses count.
    if (!pressed) return;
    // Keys 1 to 9 strike pads 0 to 8 and key 0 strikes pad 9, at a fixed velocity of 100. The
    // range test relies on the codes running from 1 up to 9 with 0 right after.
    if (code >= key::k1 && code < key::k0) {
        app_.padDown(code - key::k1, 100, false, 0);
    } else if (code == key::k0) {
        app_.padDown(9, 100, false, 0);
    } else if (code >= key::kF1 && code <= key::kF3) {
        app_.call(PanelCall::onSoftKey, code - key::kF1, 0);
    } else if (code == key::kUp) {
        app_.onEncoder(1);
    } else if (code == key::kDown) {
        app_.onEncoder(-1);
    } else {
        // An unknown key leaves the frame as it is.
        return;
    }
    redraw = true;
}

}  // namespace orvl
