#pragma once
// The canvas a plug-in page really draws on: the frame being painted, offset
// to the page's origin, adding up the time its own operations take so that a
// page's cost can be charged to the plug-in without the canvas's share.

#include <chrono>

#include <juce_graphics/juce_graphics.h>

#include "clap/ScreenCanvas.h"

namespace orvl {

struct FxPlugin;
struct FxSlot;

class JuceCanvas : public ScreenCanvas {
public:
    JuceCanvas(juce::Graphics* g, float originX, float originY, FxPlugin const* plugin, FxSlot const* slot)
        : g(g), ox(originX), oy(originY), plugin(plugin), slot(slot) {}

    std::uint32_t color(char const* role) override;
    // The slot's stored value, else the parameter's default, else 0.
    double value(std::uint32_t paramId) override;
    void fillRect(float x, float y, float w, float h, std::uint32_t argb) override;
    void strokeRect(float x, float y, float w, float h, float lineWidth, std::uint32_t argb) override;
    void line(float x1, float y1, float x2, float y2, float lineWidth, std::uint32_t argb) override;
    void polyline(float const* xy, std::uint32_t count, float lineWidth, std::uint32_t argb) override;
    void text(float x, float y, float w, float h, char const* text, std::uint32_t sizePx, std::uint32_t align,
              std::uint32_t argb) override;
    void meter(float x, float y, float w, float h, float level, float peak, bool vertical) override;
    void image(float x, float y, std::uint32_t w, std::uint32_t h, std::uint32_t const* argbPixels,
               std::uint32_t stride) override;

    // Microseconds spent in the drawing operations so far.
    double totalMicros() const { return total; }

    // Adds the time of one operation to the canvas's total.
    struct Timed {
        explicit Timed(double* total) : total(total), start(std::chrono::steady_clock::now()) {}
        ~Timed() {
            auto const ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
            *total += static_cast<double>(ns.count()) / 1000.0;
        }
        Timed(Timed const&) = delete;
        Timed& operator=(Timed const&) = delete;
        double* total;
        std::chrono::steady_clock::time_point start;
    };

    static constexpr std::uint32_t kMaxImageSide = 1024;

private:
    juce::Graphics* g;
    float ox, oy;
    FxPlugin const* plugin;
    FxSlot const* slot;
    double total = 0.0;
};

}  // namespace orvl
