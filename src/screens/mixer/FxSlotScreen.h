#pragma once
// The effect window: one insert slot, or several at once, through an
// FxSlotNav. VIEW shows the plug-in's own page, drawn by the plug-in;
// SETTINGS the list of the effect, its sidechain, its page and the
// parameters past the eighth. The knobs and slider set the page's first
// eight parameters on both. UI thread.

#include <cstdint>
#include <functional>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "screens/mixer/FxSlotNav.h"
#include "screens/Screen.h"

namespace orvl {

class FxSlotScreenA : public IScreen {
public:
    static constexpr std::uint32_t kDoublePushMs = 400;

    FxSlotScreenA(ScreenHost& host, FxSlotNav slotNav, std::function<std::string()> title = {},
                  std::function<juce::String()> caption = {}, std::function<void(int)> pads = {});
    ~FxSlotScreenA() override;
    FxSlotScreenA(FxSlotScreenA const&) = delete;
    FxSlotScreenA& operator=(FxSlotScreenA const&) = delete;

    ScreenId id() const override { return ScreenId::fxSlot; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override;
    void push() override;
    void softKey(int key, bool shift) override;
    void pad(int pad) override;
    bool keepsOnUndo() const override;
    void knob(KnobEvent const& e) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    bool usesSlider() const override;
    bool step(int steps) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    void tick() override;
    bool animating() const override { return pageAnimating; }
    int stepLights() const override;

    ScreenHost& host;
    FxSlotNav nav;
    std::function<std::string()> titleFn;
    std::function<juce::String()> captionFn;
    std::function<void(int)> padFn;
    clap_plugin const* openPage = nullptr;
    bool pageAnimating = false;
    std::uint32_t lastPushMs = 0;
    bool pushPending = false;

private:
    // The id under the page cursor, -1 for none.
    std::int64_t cursorId() const;
    void drawSettings(juce::Graphics& g, int w, int h, bool shift, bool editing);
    void closePage();
    bool openIsIdle_ = false;  // the open page belongs to the plug-in's idle instance
};

// What an opener of the effect window hands the registry (ScreenId::fxSlot).
struct FxSlotOpen {
    FxSlotNav nav;
    std::function<std::string()> titleFn;
    std::function<juce::String()> captionFn;
    std::function<void(int)> padFn;
};
inline constexpr OpenKey<FxSlotOpen> kOpenFxSlot{ScreenId::fxSlot};

void addFxSlotScreen(ScreenRegistry& registry);

}  // namespace orvl
