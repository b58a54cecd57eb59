/*
 * Paints the small program-kind pictures and places them in front of names in a row. The row
 * helper picks the picture by program type, centres it, and gives back the x where text goes on.
 * Each picture is built from filled or outlined shapes on a 16-unit grid, so one scale factor
 * sizes it all.
 */
#include "ui/ProgramIcons.h"

#include <cmath>

namespace orvl {

void drawProgramIcon(juce::Graphics& g, ProgramIcon icon, float x, float y, float size, juce::Colour ink,
                     juce::Colour paper) {
    // One grid unit in pixels: a 14-pixel icon gives 0.875.
    float const u = size / 16.0f;
    g.setColour(ink);
    switch (icon) {
    case ProgramIcon::pads:
        for (float dy : {1.0f, 8.6f})
            for (float dx : {1.0f, 8.6f})
                g.fillRoundedRectangle(x + dx * u, y + dy * u, 6.4f * u, 6.4f * u, 1.2f * u);
        break;
    case ProgramIcon::keyboard:
        g.drawRect(juce::Rectangle<float>(x + 0.8f * u, y + u, 14.4f * u, 14.0f * u), 1.4f * u);
        // The key joints lie 3.6 units apart, the first at 4.4. Subtracting 0.35 and 1.25, half of
        // each bar's width, centres the thin line and the black key on it.
        for (int k = 1; k <= 3; ++k) {
            g.fillRect(juce::Rectangle<float>(x + (0.8f + 3.6f * k - 0.35f) * u, y + u, 0.7f * u, 14.0f * u));
            g.fillRect(juce::Rectangle<float>(x + (0.8f + 3.6f * k - 1.25f) * u, y + u, 2.5f * u, 8.5f * u));
        }
        break;
    case ProgramIcon::plug:
        g.fillRoundedRectangle(x + 4.3f * u, y + 0.5f * u, 1.9f * u, 5.5f * u, 0.6f * u);
        g.fillRoundedRectangle(x + 9.8f * u, y + 0.5f * u, 1.9f * u, 5.5f * u, 0.6f * u);
        g.fillRoundedRectangle(x + 2.3f * u, y + 5.2f * u, 11.4f * u, 6.6f * u, 1.6f * u);
        g.fillRect(juce::Rectangle<float>(x + 6.9f * u, y + 11.0f * u, 2.2f * u, 4.5f * u));
        break;
    case ProgramIcon::midiSocket: {
        g.drawEllipse(x + u, y + u, 14.0f * u, 14.0f * u, 1.5f * u);
        float const cx = x + 8.0f * u, cy = y + 7.4f * u, r = 3.6f * u;
        // y grows downwards: the pins lie on the lower half.
        for (float deg : {180.0f, 135.0f, 90.0f, 45.0f, 0.0f}) {
            float const a = deg * juce::MathConstants<float>::pi / 180.0f;
            float const px = cx + r * std::cos(a), py = cy + r * std::sin(a);
            g.fillEllipse(px - u, py - u, 2.0f * u, 2.0f * u);
        }
        // The notch is painted over the ring, so it must follow it; ink comes back for the tab.
        g.setColour(paper);
        g.fillRect(juce::Rectangle<float>(x + 7.0f * u, y + 0.6f * u, 2.0f * u, 2.2f * u));
        g.setColour(ink);
        g.fillRect(juce::Rectangle<float>(x + 7.0f * u, y + 2.4f * u, 2.0f * u, 1.2f * u));
        break;
    }
    }
}

int drawProgramIconBefore(juce::Graphics& g, int programType, int x, int y, int rowHeight, juce::Colour ink,
                          juce::Colour paper) {
    if (programType < 0 || programType >= static_cast<int>(kFor.size()))
        return x;
    // With y 54 and a 25-pixel row the icon starts at 54 + 12.5 - 7.5 = 59.
    drawProgramIcon(g, kFor[static_cast<std::size_t>(programType)], static_cast<float>(x),
                    static_cast<float>(y) + static_cast<float>(rowHeight) / 2.0f - 7.5f, 14.0f, ink, paper);
    return x + 22;
}

}  // namespace orvl
