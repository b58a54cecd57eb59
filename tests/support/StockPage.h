#pragma once
// A built-in's own page as the screen shows it: a fresh instance of the
// description (made and initialised, as the catalogue keeps one) draws
// through the screen extension onto the screen's canvas, into a 320 x 160
// picture over the theme's base colour. For programs that link the drawing
// kit (orvl_ui); the caller sets fonts and theme (useScreenLook).

#include <cstdint>
#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "fx/BuiltinPlugin.h"
#include "fx/EffectDef.h"
#include "model/FxSlot.h"
#include "plugins/ScreenPages.h"
#include "ui/Fonts.h"
#include "ui/JuceCanvas.h"
#include "ui/Theme.h"

namespace orvl::test {

// The look the page goldens and benchmarks draw in: the bundled fonts, no
// pixel font, theme 0.
inline void useScreenLook() {
    fonts::installBundledFonts();
    fonts::applyPixelMode(false);
    theme() = themeByIndex(0);
}

class StockPage {
public:
    explicit StockPage(fx::EffectDef const& def) : def_(def) {
        fx::describe(def, desc_);
        host_.clap_version = CLAP_VERSION_INIT;
        host_.name = "test";
        plugin_ = fx::createPlugin(def, &desc_.desc, &host_);
        ready_ = plugin_->init(plugin_);
        for (std::size_t i = 0; i < def.params.size(); ++i)
            slot_.set(static_cast<std::uint32_t>(i), def.params[i].def);
    }
    ~StockPage() { plugin_->destroy(plugin_); }
    StockPage(StockPage const&) = delete;
    StockPage& operator=(StockPage const&) = delete;

    bool ready() const { return ready_ && screen::offers(plugin_); }
    // A value the page shows, as the slot holds it (unclamped).
    void set(std::uint32_t index, double value) { slot_.set(index, value); }
    // Several values at once: (index, value) pairs.
    void set(std::vector<std::pair<std::uint32_t, double>> const& values) {
        for (auto const& [index, value] : values)
            slot_.set(index, value);
    }

    // Draws the page into `image` (320 x 160); the draw's microseconds.
    double draw(juce::Image& image, ScreenFocus const& focus) {
        juce::Graphics g(image);
        g.fillAll(theme().base);
        JuceCanvas canvas(&g, 0, 0, nullptr, &slot_);
        return screen::draw(plugin_, canvas, focus);
    }
    juce::Image picture(ScreenFocus const& focus) {
        juce::Image image(juce::Image::RGB, 320, 160, true);
        draw(image, focus);
        return image;
    }
    // The picture of a page (section) with the cursor on a parameter.
    juce::Image picture(std::int32_t page, std::int32_t cursor, bool editing) {
        ScreenFocus focus{};
        focus.page = page;
        focus.cursor = cursor;
        focus.editing = editing;
        return picture(focus);
    }

private:
    fx::EffectDef const& def_;
    fx::BuiltinDescriptor desc_;
    clap_host_t host_{};
    clap_plugin_t* plugin_ = nullptr;
    bool ready_ = false;
    FxSlot slot_;
};

}  // namespace orvl::test
