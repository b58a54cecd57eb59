#pragma once
// The model behind the effect window: one insert-effect slot, or several
// that are meant to hold the same effect (one slot of every pad ALL PADS
// selects). It finds its slots through `slots`, called anew for every query,
// so it follows the project through edits, undo and loads and never keeps a
// slot pointer. The first slot is the one shown; every change goes to all.
// UI thread, inside the UI lock.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/FxSlot.h"
#include "plugins/FxPlugin.h"
#include "screens/ScreenRegistry.h"

namespace orvl {

// The knob positions (0 to 127) whose value shows the same text as `value`
// in the slot: the run around the nearest position, else every match, else
// the two positions either side of the value's travel.
bool fxKnobRange(FxPlugin const& plugin, FxParam const& param, FxSlot const& slot, double value, int& lo, int& hi);

struct FxSlotNav {
    std::function<std::vector<FxSlot*>()> slots;
    std::string title;
    bool fullWet = false;     // a new effect starts with its mix at the maximum (a return's slots)
    bool instrument = false;  // a plug-in program's instrument: no sidechain row, no bypass
    int row = 0;              // cursor row of the SETTINGS list, 0 the effect row
    int pageIndex = 0;
    int viewCursor = -1;      // parameter id under the cursor on the plug-in's own page
    bool newEffect = false;   // the browser just put a new effect in: the SETTINGS list shows
    mutable int savedPage = 0;
    mutable bool savedNewEffect = false;

    FxSlot* slot() const;
    FxPlugin const* plugin() const;
    int page() const;
    FxPage const* curPage() const;
    int rows() const;
    // The current row, never past the last.
    int currentRow() const;
    FxParam const* pageParam(int i) const;
    double value(FxParam const& p) const;
    std::string paramText(FxParam const& p) const;
    bool effectMixed() const;
    bool paramMixed(FxParam const& p) const;
    bool viewing() const;
    std::vector<std::uint32_t> viewOrder() const;
    // The knob positions (0 to 127) whose value reads as the current one.
    bool knobRange(int knob, bool shift, int& lo, int& hi) const;
    std::vector<FxSlot> snapshot() const;

    void setParam(std::vector<FxSlot*> const& slots, FxParam const& p, double v);
    void knob(int knob, int position, bool shift);
    void edit(int n);
    void toggleBypass();
    void restore(std::vector<FxSlot> const& saved);

    // Which kind of row a SETTINGS row is.
    enum class RowKind { effect, sidechain, page, param };
    RowKind rowKind(int r) const;
    // The page parameter a parameter row shows.
    int paramOfRow(int r) const;

private:
    bool hasSidechainRow() const;
    bool hasPageRow() const;
    FxParam const* knobParam(int knob, bool shift) const;
};

// The effect and instrument browsers and the presets window over a slot (null: nothing opens).
inline constexpr OpenKey<FxSlotNav*> kOpenFxBrowse{ScreenId::fxBrowse};
inline constexpr OpenKey<FxSlotNav*> kOpenFxBrowseInstrument{ScreenId::fxBrowseInstrument};
inline constexpr OpenKey<FxSlotNav*> kOpenFxPresets{ScreenId::fxPresets};

}  // namespace orvl
