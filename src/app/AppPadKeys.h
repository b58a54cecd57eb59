#pragma once
// The pads as the App plays and lights them: where a press or release goes
// (the overlay, SHIFT + pad, a screen, the mute modes, 16 Levels, pad
// perform, step recording, erasing, or the sound), the keys beside the pads
// (NOTE REPEAT, PAD BANK, 16 LEVELS, MUTE, ERASE, LOOP, CHOP, SAMPLE, SEQ),
// pad perform's notes and chord auditions handed to the engine's pad player,
// the other auditions, and the colours of the pad LEDs, the slider and the
// bank LEDs. It is handed the UI state, the project and the pool, the locks,
// the clock and the screens' host; the App still serves the overlay, the
// engine commands and the transport. Main thread, under the UI lock.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/AppLocks.h"
#include "pads/PadColor.h"
#include "pads/PadPerformMap.h"

namespace orvl {

class App;
class Clock;
class IScreen;
class SampleScreenA;
class ScreenHost;
class AudioPool;
struct Project;
struct UiState;
struct Layer;
struct NoteEvent;
struct OverlayModel;

class AppPadKeys {
public:
    struct Links {
        UiState& ui;
        Project& project;
        AudioPool& pool;
        AppLocks& locks;
        Clock const& clock;
        ScreenHost& host;
        App& app;
    };
    explicit AppPadKeys(Links const& links)
        : ui_(links.ui),
          project_(links.project),
          pool_(links.pool),
          locks_(links.locks),
          clock_(links.clock),
          host_(links.host),
          app_(links.app) {}

    enum class GameBeep : int { kTop = 0, kSecond = 1, kThird = 2, kBottom = 3, kPaddle = 4, kWall = 5 };

    void padDown(int pad, unsigned char velocity, bool routed, unsigned long timeUs);
    void padUp(int pad, bool routed);
    bool padRouteFast() const;
    void refreshFastPads();  // stores padRouteFast into fastPadsOn
    bool padPerformOpenL() const;
    void onNoteRepeatDown();
    void onNoteRepeatUp();
    bool shiftPad(int pad);
    void stepBank(int delta);
    void nextPadBank();
    void onPadBank();
    void onSixteenLevels();
    // pressMs: the press's time on the App's millisecond counter. Two presses
    // are a double press by when they happened, however late the UI got to them.
    void onSixteenLevels(std::uint32_t pressMs);
    void openSixteenLevelsWindow();
    void sixteenLevelsOk(OverlayModel const& model);
    void refuseTuneOnPitchWarp();  // 16 Levels Tune off again on a pitch-warped source pad
    void cycleTriggerMode();
    unsigned sliceCount(int pad) const;
    void toggleTrackMute(int track, bool solo);
    void togglePadMute(int pad, bool solo);
    bool padModalUp() const;
    // Buttons.
    void onMuteDown();
    void onMuteUp();
    void onErase();
    void onEraseUp();
    void onLoopButton();
    void onLoopUp();
    void onChopButton();
    // SAMPLE and the sample editor (AppSampleEdit.cpp).
    void onSampleButton();
    SampleScreenA* sampleScreen() const;
    void onSeq();
    void onSeqUp();
    Layer* reverseTarget();
    // Auditions and the brick game's beeps.
    void auditionNote(NoteEvent const& note);
    void audition(unsigned id, unsigned long start, unsigned long end, long loopStart, float gain);
    void releaseAudition(int slot);
    void gameBeep(GameBeep beep);
    static std::uint32_t beepId(GameBeep beep) { return static_cast<std::uint32_t>(static_cast<int>(beep) - 12); }

    // Pad perform's notes and chord auditions.
    void soundPad(int pad, unsigned char velocity);  // the pad-down command, stamped now
    void closePadPerform();
    void ppDown(int pad, unsigned char velocity);
    void ppUp(int pad);
    void ppUpAll();
    void auditionChord(int slot, std::vector<int> const& notes);
    void auditionChordUp(int slot);
    // The pad-perform map of the project's settings and the progressions,
    // rebuilt when a setting or the number of progressions changes.
    PPMap const& ppMap() const;
    // The notes the pad-perform pads hold (the engine status' set), ascending.
    std::vector<int> padPerformSounding() const;
    // Lights.
    // The pads' colours when the App lights them (false: the panel's own flash).
    bool padLeds(std::array<PadColor, 16>& out) const;
    int ledBank() const;
    std::uint32_t sliderColour() const;

private:
    using ReadLock = AppReadLock;
    using Lock = AppEditLock;

    void overlayPad(int pad, unsigned char velocity, std::optional<Lock>& edit);
    void rebuildEraseMask();
    std::uint32_t nowMs() const;
    std::uint64_t nowUs() const;
    IScreen* base() const;  // the base screen, or null
    bool stacked() const;   // a screen is stacked over the base screen

    UiState& ui_;
    Project& project_;
    AudioPool& pool_;
    AppLocks& locks_;
    Clock const& clock_;
    ScreenHost& host_;
    App& app_;
    std::array<std::uint64_t, 16> padEditKey_{};  // the undo step each held pad's press opened, 0 none
};

}  // namespace orvl
