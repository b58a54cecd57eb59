#pragma once
// PLAY, STOP and REC, song play, arming, tempo and the automation the UI
// records: the UI side decides and hands the engine one command each. It is
// handed the project, the picks and held keys, the screens and the engine's
// transport door. UI thread.

#include <cstdint>
#include <vector>

#include "app/AppLocks.h"
#include "app/StartSettings.h"
#include "app/UiState.h"
#include "model/Project.h"
#include "screens/ScreenHost.h"
#include "sequencer/TakeEntry.h"

namespace orvl {

class AppSampling;

// The transport's commands to the engine, and what the engine reports back.
class TransportEngine {
public:
    virtual ~TransportEngine() = default;
    virtual EngineStatus const& status() const = 0;
    // PLAY: from the top, or back to the top while it plays.
    virtual void play() = 0;
    // SHIFT + PLAY: on from where it stands, unless it plays.
    virtual void playOn() = 0;
    // PLAY after REC: recording, from the top or from where it stands, unless it plays.
    virtual void recordFromStop(bool fromTop, bool replace) = 0;
    // REC while playing (the count-in's metronome first when given), unless it records.
    virtual void record(MetroSettings const& metro, bool applyMetro, bool replace) = 0;
    virtual void punchOut() = 0;
    // STOP: the transport stops, or, when stopped, every voice does.
    virtual void stop() = 0;
    virtual void armTrack(std::uint32_t sequenceId, int track, bool changed) = 0;
    virtual void songPlay(int song, int step, double songTempo, bool restartIfPlaying) = 0;
    virtual void songNext() = 0;
    virtual void songSudden() = 0;
};

class AppTransport final {
public:
    struct Links {
        AppLocks& locks;
        Project& project;
        StartSettings& prefs;
        ScreenHost& screens;  // the top screen and the undo steps
        TransportEngine& engine;
        AppSampling& sampling;
        std::vector<TakeEntry>& takeList;  // the UI's automation record since the last hand-off
        UiState& ui;  // the picks, record arming and the held keys
    };
    explicit AppTransport(Links links) : l_(links) {}

    void transportPlay();
    void transportStop();
    void onSeqRecordButton();
    void transportRecord(int countBars, int overdub);
    void armTrack(std::uint32_t sequenceId, int track);
    Track* armedTrack();
    Program* armedProgram();
    std::uint32_t currentProgramId();
    // Every control that changes the tempo (the tempo window's turn, TAP
    // TEMPO, a Q-Link set to Tempo) writes where the shown tempo comes from:
    // the song's one tempo while a song plays at one; under a followed MIDI
    // clock nothing (the notice says why, and false); else the project's, or
    // the current sequence's (or its tempo change at NOW).
    bool setTempoBpm(double bpm);
    // A followed MIDI clock holds the tempo: the notice says so, and true.
    bool tempoFollowsClock();
    double tempo() const;
    // The project's own tempo: at the status's sequence and position.
    double projectTempo() const;
    // What the tempo window, the Main screen, the Q-Links and the remote page
    // show as the tempo, and where it comes from (TransportHost).
    ShownTempo shownTempo() const;
    // The same, for a caller that holds the UI lock (what the frame draws).
    ShownTempo shownTempoHeld() const;
    bool turnTempo(double bpm) { return setTempoBpm(bpm); }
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
    void setProjectTempo(double bpm);
    void setSongTempo(double bpm);

    Links l_;
};

}  // namespace orvl
