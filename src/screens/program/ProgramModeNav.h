#pragma once
// The program edit screen's model: which program, tab, pad or keygroup and
// row have the focus, whether an edit reaches one pad or every selected pad,
// the colour being edited; and the edits themselves, written on the project
// through the pad parameters. No drawing; UI thread, under the UI lock.

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "screens/PadParams.h"

namespace orvl {

struct FxSlot;
struct Pad;
struct Program;
struct Project;

// The tabs, in the order of their numbers.
enum class PTab : std::uint8_t {
    Samples = 0,
    Global = 1,
    Amp = 2,
    Filter = 3,
    Fenv = 4,
    Route = 5,
    Fx = 6,
    Mix = 7,
    Keys = 8,      // keygroup programs
    Settings = 9,  // other programs
    Colors = 10,
    Warp = 11,  // drum programs
};

// The name a tab shows ("SAMPLES", "F.ENV" ...); empty for an unknown tab.
char const* tabName(PTab t);
// The fields of a tab, top to bottom (tabs with rows of their own have none).
std::vector<Prm> fieldsFor(PTab t);
// The tabs soft key 1 (the first group) and soft key 2 (the second) step
// through; empty for any other group.
std::vector<PTab> const& groupTabs(int group, bool keygroupProgram, bool programSide);

// A tempo detection the screen is asked to start: 0 = none.
struct DetectRequest {
    std::uint32_t sample = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
};

struct ProgramModeNav {
    // The kinds of the layer cells of the SAMPLES tab.
    static constexpr int kSampleCell = 0;
    static constexpr int kSliceCell = 5;
    static constexpr int kMaxLayers = 8;

    Project* project = nullptr;
    std::uint32_t programId = 0;
    std::int32_t focus = 0;  // pad 0..127, or keygroup
    PTab tab = PTab::Samples;
    std::int32_t row = 0;
    bool allPads = false;  // edits reach every selected pad
    bool warpTuneNotice = false;
    DetectRequest detectRequest;
    bool programSide = false;
    PTab lastPadTab = PTab::Samples;
    PTab lastProgramTab = PTab::Settings;
    std::uint32_t colour = 0;  // 0xRRGGBB being edited in per-pad colour mode
    float hueCache = 0.0f;
    float satCache = 0.0f;
    std::uint32_t cacheColour = 0;
    std::bitset<128> selection;

    void setTab(PTab t);
    // 0 a keygroup row, 1 "+ Add Keygroup", 2 "AutoSet...", 3 "PITCH BEND".
    int keysRow() const;
    // (layer, cell kind): a sample cell per layer slot, a slice cell after it
    // when the layer exists, up to the first empty slot.
    std::vector<std::pair<int, int>> layerCells() const;
    // The layer of the focused cell.
    int layerRow() const;
    void clampLayerFocus(std::pair<int, int> cell);
    Prm focusPrm() const;
    // Knob 0..2, or 3 for the slider.
    Prm controlFor(int knob, bool shift) const;
    // The pads (or keygroups) an edit reaches, ascending.
    std::vector<int> targets() const;
    std::vector<FxSlot*> fxTargets(int slot) const;

    // A negative layer means layerRow().
    double value(Prm p, int layer = -1) const;
    std::string text(Prm p, int layer = -1) const;
    // Whether the targets show different texts for the parameter.
    bool mixed(Prm p, int layer = -1) const;
    double beatsValue() const;
    double pcValue(Prm p) const;
    void pcApply(Prm p, double x);

    void apply(Prm p, double x);
    void edit(int detents);
    // 0 removes the layer; a negative layer means layerRow().
    void assignSample(std::uint32_t id, int layer = -1);
    void copyPadList(Prm p, std::array<std::int16_t, 4> const& list);
    void addKeygroup();

    // Lookups in the project (null when missing).
    Program const* program() const;
    Program* programToEdit() const;
    Pad const* pad() const;
    Pad* padToEdit() const;
    bool keygroupProgram() const;
    // The colour the colour fields show: the program colour in one-colour mode, else `colour`.
    std::uint32_t shownColour() const;

private:
    double valueAt(int index, Prm p, int layer) const;
    std::string textAt(int index, Prm p, int layer) const;
    void hsv(float& h, float& s, float& v) const;
};

}  // namespace orvl
