#pragma once
// The Main screen (SEQ): the current sequence with NOW, the current track and
// its program, the live panel and the three knob cells. The App builds it
// once and keeps it; its model is the MainNav the App reads every frame.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "screens/sequence/MainNav.h"
#include "screens/sequence/MixScope.h"
#include "ui/Screen.h"

namespace orvl {

class MainScreenA : public IScreen {
public:
    static constexpr std::uint32_t kDoublePushMs = 400;

    MainScreenA(Project& project, App* owner) : nav(project), app(owner) {}

    ScreenId id() const override { return 0; }
    void encoder(int d) override;
    void shiftEncoder(int d) override;
    void push(App& app) override;
    bool pushLong(App& app) override;
    void softKey(int key, bool shift, App& app) override;
    void pad(int pad, App& app) override;
    void knob(KnobEvent const& e) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    void padBank(App& app) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    void tick(App& app) override;
    bool animating() const override;

    // The engine's mix tap as the scope reads it.
    MixTapReader tapReader() const;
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
    App* app;

    // The panel's mix wave (at most 300 columns over 4 s) and spectrum.
    static constexpr std::size_t kWaveColumns = 300;
    MixScope scope;
    std::vector<std::pair<float, float>> mixWave;
    float colMin = 0.0f, colMax = 0.0f;
    std::uint64_t colCount = 0;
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

}  // namespace orvl
