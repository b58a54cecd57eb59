#pragma once
// The effect preset screen: the presets of the plug-in in the edited slots
// (its own and the ".xpl" files found for it), a preview in place, loading,
// saving the first slot's settings as a new preset and deleting preset
// files. A stacked screen over PresetNav; UI thread.

#include <set>
#include <string>
#include <vector>

#include "screens/mixer/FxSlotNav.h"
#include "screens/mixer/PresetNav.h"
#include "screens/Screen.h"

namespace orvl {

class ScreenRegistry;

class FxPresetsScreenA : public IScreen {
public:
    static constexpr std::uintmax_t kMaxPresetBytes = 67108864;

    // The integer is not used.
    FxPresetsScreenA(FxSlotNav& slotNav, FxPlugin const& plugin, int unused, ScreenHost& host);
    ~FxPresetsScreenA() override;

    // Loads the focused preset into the edited slots as a preview.
    bool loadFocused();
    // Opens the focused folder, or loads the focused preset and closes the screen.
    void doIt();
    // The name entry for a new preset.
    void save();

    ScreenId id() const override { return ScreenId::fxPresets; }
    void encoder(int steps) override { nav.moveAcross(steps); }
    void shiftEncoder(int steps) override { nav.moveAcross(steps); }
    void push() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool) override;
    bool animating() const override { return !loadedKey.empty(); }

    FxSlotNav& slotNav;
    PresetNav nav;
    std::vector<FxSlot> snapshot;
    std::string currentName;
    std::string currentKey;
    std::string loadedName;
    std::string loadedKey;
    bool committed = false;
    std::set<std::string> loadedNames;

private:
    void openFolderRow();
    void back();
    void write(std::string const& name, std::string const& path);
    void remove();
    bool sameProject() const;

    FxPlugin const& plugin_;
    ScreenHost& host_;
    std::uint64_t generation_ = 0;
};

// Fills the registry's preset screen; the request is the FxSlotNav* to work on.
void addFxPresets(ScreenRegistry& registry);

}  // namespace orvl
