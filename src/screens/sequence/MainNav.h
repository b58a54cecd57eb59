#pragma once
// The Main screen's model: which sequence and track it points at, the focused
// place, the panel page, the step cursor ("NOW") and the record time-correct
// grid. Swing, strength and shift timing it shows and sets in the project, so
// that a change is an edit like any other (undone, auto-saved). No drawing and
// no host: it reaches the host through four hooks set when the Main screen is
// made. UI thread, under the UI lock.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/Project.h"

namespace orvl {

// The snapshot drawMainScreen draws; view() fills the model's part, the
// screen the meters, the scope and the pad wave.
struct MainView {
    int focus = 0;
    int panelPage = 0;
    int swing = 50;
    int shiftTiming = 0;
    int timeSigScope = 0;
    int seqIndex = 0;
    std::string seqName;
    bool next = false;
    int trackIndex = 0;
    std::string trackName;
    std::string programName = "None";
    double tempo = 90.0;
    int sigNum = 4;
    int sigDen = 4;
    int bars = 4;
    bool loopOn = true;
    std::string tcLabel = "1/16";
    int bar = 1;
    int beat = 1;
    unsigned tick = 0;
    std::uint32_t seqLength = 1;
    std::uint32_t seqPos = 0;
    bool isDrum = false;
    std::array<bool, 16> padHasSound{};
    std::array<float, 16> padLevel{};
    std::array<float, 16> padPeak{};
    std::array<float, 2> outLevel{};
    std::array<float, 2> outPeak{};
    std::array<float, 32> bandLevel = filledBands();  // spectrum, dB
    std::array<float, 32> bandPeak = filledBands();
    std::vector<std::pair<float, float>> mixWave;  // (min, max) columns, oldest first
    std::vector<std::pair<float, float>> padWave;
    double playPos = -1.0;

    static std::array<float, 32> filledBands() {
        std::array<float, 32> b{};
        b.fill(-60.0f);
        return b;
    }
};

struct MainNav {
    static constexpr int kMaxSequences = 128;
    static constexpr int kMaxTracks = 128;
    static constexpr std::array<int, 9> kTcOrder{1, 2, 3, 4, 5, 6, 7, 8, 0};
    static constexpr std::array<int, 8> kBarLadder{1, 2, 4, 8, 16, 32, 64, 128};
    static constexpr std::array<int, 7> kSwings{50, 54, 58, 62, 66, 71, 75};
    static constexpr std::array<int, 5> kFocusOrder{0, 1, 2, 3, 4};
    static std::array<TimeSignature, 64> const kTimeSigTable;

    // Index of a signature in kTimeSigTable, -1 when absent.
    static int timeSigIndex(TimeSignature sig);

    explicit MainNav(Project& p) : project(p) {}

    Project& project;
    int focus = 0;
    int panelPage = 0;
    int seqIndex = 0;
    int trackIndex = 0;
    int padBank = 0;
    int currentPad = 0;
    bool padPressed = false;
    std::int64_t stepCount = 0;
    int timeCorrect = 3;
    std::uint32_t cursorTick = 0;
    int timeSigScope = 0;

    std::function<void(std::uint32_t, int)> armHook;
    std::function<void(Track&, int, int)> programHook;
    std::function<void(std::uint32_t)> stepHook;
    std::function<void(TimeSignature)> timeSigHook;

    Sequence* sequence();
    Sequence const* sequence() const;
    Track* track();
    Track const* track() const;

    // The project's time-correct values as the screen shows them: swing 50..75 %,
    // strength 0..100 %, shift timing -11..11 steps of 10 ticks.
    int swing() const { return swingOf(project); }
    int strength() const { return strengthOf(project); }
    int shiftTiming() const { return shiftTimingOf(project); }
    // The same for any project, for those that follow them without the screen.
    static int swingOf(Project const& p);
    static int strengthOf(Project const& p);
    static int shiftTimingOf(Project const& p);
    // Each clamps, and writes the project only when the value shown changes: a
    // loaded value between two percents stays as it was read.
    void setSwing(int percent);
    void setStrength(int percent);
    void setShiftTiming(int steps);
    // SWING's key: d steps along kSwings from the one shown, round.
    void cycleSwing(int d) { cycleSwingOf(project, d); }
    // The same for any project, for the screens that show its swing without the Main screen.
    static void setSwingOf(Project& p, int percent);
    static void cycleSwingOf(Project& p, int d);

    void select(int seq, int track);
    void selectSequence(int seq);
    void reselectSequence(int seq);
    void fireArmHook();
    void moveFocus(int d);
    void stepNow(int n);
    // The App's frame: the cursor to the play position, the step count to its grid step.
    void followPlay(std::uint32_t tick);
    void knobAbs(int knob, int value, bool shift);
    bool knobRange(int knob, bool shift, int& lo, int& hi) const;
    int addSequence();
    int addTrack();
    MainView view() const;
};

}  // namespace orvl
