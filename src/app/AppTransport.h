#pragma once
// PLAY, STOP and REC, song play, arming, tempo and the automation the UI
// records, as the App runs them: the UI side decides and hands the engine
// side one command each. It reaches into the App's screens, undo, locks and
// project, so it keeps the App itself. UI thread.

#include <cstdint>

#include "model/Project.h"
#include "screens/ScreenHost.h"

namespace orvl {

class App;

class AppTransport final {
public:
    explicit AppTransport(App& app) : app_(app) {}

    void transportPlay();
    void transportStop();
    void onSeqRecordButton();
    void transportRecord(int countBars, int overdub);
    void armTrack(std::uint32_t sequenceId, int track);
    Track* armedTrack();
    Program* armedProgram();
    std::uint32_t currentProgramId();
    void setTempoBpm(double bpm);
    double tempo() const;
    SongState songState() const;
    void songPlay(int song, int step, double songTempo, bool restartIfPlaying);
    // PLAY's song tempo: 0 (each step's own) unless the song plays at one tempo.
    double songTempoOf(int song) const;
    // NEXT: the song leaves its step when the playing pass ends; SUDDEN: at once (or the transport stops).
    void songNext();
    void songSudden();
    void recordUiAutomation(Track& track, std::uint32_t target, float value);
    // While the sequencer records (past any count-in): an automation event at
    // the position rounded down to 10 ticks (within the track's own length),
    // replacing one of the same pad and code there; the first of a pad and
    // code on the track also writes the previous value at the loop start
    // (AppKnobMove.cpp).
    void recordKnobMove(Track& track, int kind, int pad, std::uint32_t code, float value, float previous);

private:
    App& app_;
};

}  // namespace orvl
