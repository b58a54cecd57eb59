#pragma once
// The Q-Link screens: the page of one bank's eight assignments, the screen
// that edits one assignment's fields and the list that picks its target.
// They keep no pointer into the project: each use reads the assignment by
// number from the host's current project, so undo shows the restored values.
// UI thread, under the UI lock.

#include <cstdint>
#include <functional>
#include <vector>

#include "screens/ScreenHost.h"
#include "sequencer/QLinkTargets.h"
#include "screens/Screen.h"

namespace orvl {

// The rows of the slot screen, in the order they are listed.
enum class QLinkRow : int {
    target = 0,
    change = 1,
    pad = 2,
    track = 3,
    send = 4,
    bus = 5,
    ret = 6,
    fx = 7,
    setting = 8,
    cc = 9,
    low = 10,
    high = 11,
};

// The rows of a slot for its target; a slot without a target (or a number
// outside 0..79) has only the Target row.
std::vector<QLinkRow> qlinkSlotRows(ProjectHost& host, int slot);

// Where an assignment is resolved now: the current sequence, track and pad.
qlink::Ctx qlinkContext(ProjectHost& project, SelectionHost& selection);

// What the page reaches of the App beyond its host.
struct QLinkPageLinks {
    std::int32_t* bank = nullptr;        // the App's current Q-Link bank, 0..9; outlives the page
    std::function<bool()> storeDefault;  // writes the default file; true when it is stored
};

class QLinkScreenA final : public IScreen {
public:
    QLinkScreenA(ScreenHost& host, QLinkPageLinks links, int sel);
    // Back to bank 1 when the shown bank is switched off.
    ~QLinkScreenA() override;

    ScreenId id() const override { return ScreenId::qlinks; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override { encoder(steps); }
    void push() override;
    void softKey(int key, bool shift) override;
    void knob(KnobEvent const& event) override;
    bool step(int steps) override;
    bool keepsOnUndo() const override { return true; }
    bool usesSlider() const override { return true; }
    int stepLights() const override { return 3; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    int bank() const;       // the shown bank, 0..9
    void setBank(int bank);  // the App's bank follows
    bool bankOn() const;

    int sel = 0;  // SHIFT x 4 + control (0 the slider, 1 to 3 the knobs)

private:
    ScreenHost& host_;
    QLinkPageLinks links_;
};

class QLinkSlotScreenA final : public IScreen {
public:
    QLinkSlotScreenA(ScreenHost& host, int slot);

    ScreenId id() const override { return ScreenId::qlinkSlot; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override;
    void push() override;
    void softKey(int key, bool shift) override;
    void pad(int pad) override;
    bool keepsOnUndo() const override { return true; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // The focused row's kind, `row` clamped into the current rows.
    QLinkRow focused() const;

    int slot = 0;  // 0..79
    int row = 0;   // into qlinkSlotRows

private:
    QLinkSlot& assignment() const;
    ScreenHost& host_;
};

class QLinkPickScreenA final : public IScreen {
public:
    // Starts on the slot's target: its category, and its place there when the category lists several.
    QLinkPickScreenA(ProjectHost& project, NavHost& nav, int slot);

    ScreenId id() const override { return ScreenId::qlinkPick; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override { encoder(steps); }
    void push() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    int slot = 0;
    int stage = 0;   // 0 the categories, 1 one category's targets
    int cat = -1;    // 0..6, -1 the Off row
    int index = 0;   // into qlink::targetsIn(cat)

private:
    // Gives the slot the target; another target than before resets all but Pad and Track.
    void choose(std::uint8_t target);
    ProjectHost& project_;
    NavHost& nav_;
};

// The slot screen's text of a slot's target ("Off", "MIDI CC", "Pad FX", "Tempo", "Pad Tune").
std::string qlinkTargetText(QLinkSlot const& slot);

}  // namespace orvl
