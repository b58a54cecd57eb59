#pragma once
// The Main screen (SEQ): the current sequence with NOW, the current track and
// its program, the live panel and the three knob cells. The App builds it
// once and keeps it; its model is the MainNav the App reads every frame.
// Below it, the windows and questions its keys open.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "screens/sequence/MainNav.h"
#include "screens/sequence/MixScope.h"
#include "model/Sequence.h"
#include "screens/Screen.h"
#include "screens/sequence/MainLink.h"
#include "screens/ScreenRegistry.h"

namespace orvl {

class GridEditMain;
class NavHost;
class ProjectHost;
class ScreenHost;
class SelectionHost;
class StepEditMain;

class MainScreenA : public IScreen, public MainLink {
public:
    static constexpr std::uint32_t kDoublePushMs = 400;

    MainScreenA(Project& project, ScreenHost* owner);
    ~MainScreenA() override;

    ScreenId id() const override { return ScreenId::main; }
    void encoder(int d) override;
    void shiftEncoder(int d) override;
    void push() override;
    bool pushLong() override;
    void softKey(int key, bool shift) override;
    void pad(int pad) override;
    void knob(KnobEvent const& e) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    void padBank() override;
    // The armed program's pads.
    bool padPicture(std::array<PadColor, 16>& out, int bank) const override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    void tick() override;
    bool animating() const override;

    int sequenceIndex() const override { return nav.seqIndex; }
    void selectSequence(int index, int track) override { nav.select(index, track); }
    // followPlay makes the step number from the tick on the same grid the frame used.
    void setPosition(double tick, double step) override;
    int noteIndex() const override { return nav.timeCorrect; }
    void setPadBank(int bank) override { nav.padBank = bank & 7; }
    std::optional<StepPosition> stepPosition() const override { return StepPosition{nav.timeCorrect, nav.cursorTick}; }
    void stepNow(int n) override { nav.stepNow(n); }

    // The armed program's pad `pad`, first sampled layer, as `columns` (min, max) pairs.
    void buildPadWave(int pad, int columns);
    bool panelLive() const;
    // The view with its live parts from the engine status, as `draw` shows it.
    MainView liveView(int w);
    // Where the first playhead of the pictured pad sample stands in its region (0..1), else -1.
    double padPlayPos() const;

    // The three soft-key labels for this focus and SHIFT state ("" where the key does nothing).
    std::array<std::string, 3> softKeyLabels(bool shift) const;

    MainNav nav;
    std::uint32_t lastPushMs = 0;
    int lastPushFocus = -1;
    bool pushPending = false;
    ScreenHost* host;

    // The copy a Time Sig knob gesture starts from, so a sweep applies only its last signature.
    struct TimeSigGesture {
        Sequence copy;
        bool valid = false;
        std::uint32_t lastMs = 0;
        std::uint64_t hash = 0;
    };
    TimeSigGesture timeSigGesture;
    // What Step Edit and Grid Edit use of this screen's navigation.
    std::unique_ptr<StepEditMain> stepLink;
    std::unique_ptr<GridEditMain> gridLink;

    // The panel's mix wave (at most 300 columns over 4 s) and spectrum.
    static constexpr std::size_t kWaveColumns = 300;
    MixScope scope;
    std::vector<std::pair<float, float>> mixWave;
    float colMin = 0.0f, colMax = 0.0f;
    std::uint64_t colCount = 0;
    std::uint64_t colNext = 0;  // the tap position the column being filled takes next
    std::uint64_t readPos = 0;
    float lastTickMs = -1.0f;
    bool wasLive = false;

    struct PadWaveKey {
        std::uint32_t sample = 0;
        void const* audio = nullptr;
        std::uint64_t frames = 0, start = 0, end = 0;
        bool operator==(PadWaveKey const&) const = default;
    };
    PadWaveKey padWaveKey;
    std::vector<std::pair<float, float>> padWave;

private:
    void stepProgram(int d);
};

// The Main screen kept under its kind, or null.
MainScreenA* mainScreenOf(NavHost& host);
// Made with its model on the project's current sequence and track, its hooks
// on the host and its time-signature scope from the settings.
std::unique_ptr<MainScreenA> makeMainScreen(ScreenHost& host);

// A Time Sig knob gesture: the current sequence from the gesture's copy, in the new signature.
void changeTimeSigGesture(ScreenHost& host, TimeSignature sig);
// Steps the time-signature scope and stores it.
void cycleTimeSigScope(ProjectHost& project, NavHost& screens);
// The TIME CORRECT window over the armed track.
void openTimeCorrect(ProjectHost& project, SelectionHost& selection, NavHost& screens);
// SEQUENCE ACTIONS and TRACK ACTIONS (MainActions.cpp).
void openSequenceActions(ScreenHost& host);
void openTrackActions(ScreenHost& host);
// The questions before the current track or sequence is deleted (MainDelete.cpp).
void confirmDeleteTrack(ProjectHost& project, SelectionHost& selection, NavHost& screens);
void confirmDeleteSequence(ProjectHost& project, SelectionHost& selection, NavHost& screens);

// A track's notes made into a progression: value the track's position, the request its sequence's id.
inline constexpr OpenKey<std::uint32_t> kOpenConvertProgression{ScreenId::convertProgression};

}  // namespace orvl
