#pragma once
// The main loop's handling of the front panel's input: control-surface
// events, the USB keyboard's keys, the power key's records and the encoder
// push's long-press timer. It owns that state and calls the App through
// PanelApp, which the program binds to the App's members.

#include <cstdint>
#include <vector>

#include "platform/Mcu.h"

namespace orvl {

// The App calls of the panel's tables.
enum class PanelCall : int {
    onKnobFx,
    onPadFx,
    onSampleButton,
    onSeq,
    onSeqUp,
    onErase,
    onEraseUp,
    onNoteRepeatDown,
    onNoteRepeatUp,
    onSoftKey,  // argument: the key 0-2
    onSoftKeyUp,
    onPadBank,
    onPadBankUp,
    openSampleSelect,
    onSixteenLevels,
    onMuteDown,
    onMuteUp,
    setShift,  // argument: 1 down, 0 up
    tapDown,
    tapUp,
    onStep,  // argument: +1 or -1
    onSampleRecordButton,
    onLoopButton,
    onLoopUp,
    onChopButton,
    onSeqRecordButton,
    transportStop,
    transportPlay,
    onPush,
    onPushLong,
    onPowerButton,
    none,
};

char const* panelCallName(PanelCall call);

class PanelApp {
public:
    virtual ~PanelApp() = default;
    // timeUs: when the control moved, as the reader stamped it (CLOCK_MONOTONIC
    // microseconds); 0 when not known.
    virtual void call(PanelCall call, int argument, std::uint64_t timeUs) = 0;
    virtual void onKnob(int knob, int delta, int value) = 0;
    virtual void onEncoder(int delta) = 0;
    virtual void padDown(int pad, int velocity, bool fast, std::uint64_t timeUs) = 0;
    virtual void padUp(int pad, bool fast) = 0;
    virtual void setOutputGain(float gain) = 0;
    // The push's App state, each under the UI lock: pressed (down, not
    // turned, pressed at nowMs); whether it was turned while held; released
    // (answers whether it was turned, and clears both).
    virtual void pushPressed(std::uint32_t nowMs) = 0;
    virtual bool pushTurned() = 0;
    virtual bool pushReleased() = 0;
    // Whether the pads light themselves; when not, a hit pad flashes white.
    virtual bool padsDriven() = 0;
    virtual void flashPad(int pad) = 0;
};

// The held-button state the App's button handlers keep, read once per pass
// under the UI lock; times are millisecond counters.
struct PanelHolds {
    bool metroHold = false, metroHoldDone = false;
    bool tempoHold = false, tempoHoldDone = false;
    std::uint32_t tapDownAt = 0;
    bool bankHold = false, themePicking = false;
    std::uint32_t bankDownAt = 0;
    bool seqHold = false;
    std::uint32_t seqDownAt = 0;
    bool loopHold = false;
    std::uint32_t loopDownAt = 0;
    bool modalUp = false, overlayShown = false, screenPushed = false;
    int baseScreen = -1;  // ScreenId, -1 none
};

// What the held buttons ask for this pass; the App sets the matching flags:
// openMetro sets metroHoldDone, openTempoWindow tempoHoldDone, startThemePick
// clears bankHold when it fails, the last two clear seqHold or loopHold
// (clearSeqHold, clearLoopHold: the hold ends without opening anything).
enum class HeldAction { none, openMetro, openTempoWindow, startThemePick, openNextSequence, clearSeqHold,
                        openSequenceLoop, clearLoopHold };
HeldAction heldAction(PanelHolds const& h, std::uint32_t nowMs);

// The main volume knob's gain for a value 0-127.
float mainVolumeGain(int value);

// Linux key codes of the keyboard table.
namespace key {
inline constexpr int kEnter = 28, kLeftShift = 42, kRightShift = 54, k1 = 2, k0 = 11;
inline constexpr int kF1 = 59, kF3 = 61, kUp = 103, kDown = 108, kPower = 116;
}  // namespace key

class PanelInput {
public:
    // holdMs: the long press.
    explicit PanelInput(PanelApp& app, int holdMs = 500, bool logInput = false);
    ~PanelInput();
    PanelInput(PanelInput const&) = delete;
    PanelInput& operator=(PanelInput const&) = delete;

    // A batch drained from the reader, in order.
    void dispatch(std::vector<McuEvent> const& events);
    void dispatch(McuEvent const& event);
    // One keyboard key (the libinput reader hands over its code and state).
    void keyboardKey(int code, bool pressed);
    // The power key's descriptor is readable: reads its records.
    void powerKeyReady(int fd);
    // The long-press timer's descriptor (-1 when none) and its readiness.
    int timerFd() const { return timerFd_; }
    void timerReady();
    // The loop's clock in milliseconds (the push's pressed time).
    void setNowMs(std::uint32_t nowMs) { nowMs_ = nowMs; }

    // Set by every handled input; the loop redraws and clears it.
    bool redraw = false;
    bool pushHeld = false;
    bool longArmed = false;
    bool longFired = false;
    int lastKnob[3] = {-1, -1, -1};
    int lastFader = -1;

private:
    void control(McuEvent const& e);
    void pad(McuEvent const& e);
    void button(McuEvent const& e);
    void unmapped(McuEvent const& e, bool press);
    void push(bool pressed);
    void arm(bool on);

    PanelApp& app_;
    int holdMs_;
    bool logInput_;
    int timerFd_ = -1;
    std::uint32_t nowMs_ = 0;
};

}  // namespace orvl
