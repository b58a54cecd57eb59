#pragma once
// The theme editor, drawn in the colours being edited, and its preview of
// real screens in those colours. Nothing is stored until SAVE.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "screens/Screen.h"
#include "ui/Theme.h"

namespace orvl {

class ThemeEditScreenA final : public IScreen {
public:
    static constexpr std::uint32_t kGroupMs = 799;  // turns closer than this make one undo step

    // Opens the named user theme; the current theme follows the rule below.
    ThemeEditScreenA(ScreenHost& owner, std::string themeName);
    ~ThemeEditScreenA() override;
    ThemeEditScreenA(ThemeEditScreenA const&) = delete;
    ThemeEditScreenA& operator=(ThemeEditScreenA const&) = delete;

    ScreenId id() const override { return ScreenId::settings; }
    void setShift(bool down) override { shift = down; }
    void shiftEncoder(int steps) override;
    void encoder(int steps) override;
    bool step(int steps) override;
    void knob(KnobEvent const& e) override;
    bool knobRange(int knob, bool shift, int& low, int& high) const override;
    bool undoStep(bool redo) override;
    void softKey(int key, bool shift) override;
    std::string leaveQuestion() const override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    void set(juce::Colour c, int source);
    bool changed() const;
    juce::Colour& selected() { return working.*(themeFields()[static_cast<std::size_t>(cursor)].role); }
    juce::Colour selected() const { return working.*(themeFields()[static_cast<std::size_t>(cursor)].role); }
    // Hue, saturation and brightness of the selected colour, kept through grey and black.
    std::array<float, 3> hsb() const;

    ScreenHost& host;
    std::string name;
    Theme working, saved, fallback;
    std::int32_t cursor = 0;
    bool shift = false;
    std::vector<Theme> undo, redo;
    std::int32_t lastField = -1, lastSource = 0;
    std::uint32_t lastTime = 0;
    float keptHue = 0, keptSat = 0;
    std::int32_t knobField = -1;
    juce::Colour knobColour{0u};

private:
    void applyCurrent();
};

class ThemePreviewScreenA final : public IScreen {
public:
    static constexpr std::array<ScreenId, 6> kPages{ScreenId::main, ScreenId::programEdit, ScreenId::sampleEdit,
                                                    ScreenId::gridEdit, ScreenId::song, ScreenId::main};

    explicit ThemePreviewScreenA(NavHost& owner) : host(owner), restore(theme()) {}
    ~ThemePreviewScreenA() override { theme() = restore; }
    ThemePreviewScreenA(ThemePreviewScreenA const&) = delete;
    ThemePreviewScreenA& operator=(ThemePreviewScreenA const&) = delete;

    ScreenId id() const override { return ScreenId::settings; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override { encoder(steps); }
    void push() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    NavHost& host;
    std::int32_t page = 0;
    Theme restore;
};

}  // namespace orvl
