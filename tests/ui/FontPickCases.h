#pragma once
// The fonts the drawing code asks for, with the typeface each should get
// with pixel mode off and on.

#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace orvl::test {

struct PickCase {
    juce::Font font;
    char const* normal;
    char const* pixelMode;
};

inline std::vector<PickCase> pickCases() {
    return {
        {juce::Font("Chivo Mono", 18.0f, juce::Font::plain), "now", "pixel"},
        {juce::Font("CHIVO", 18.0f, juce::Font::bold), "now", "pixel"},
        {juce::Font("DejaVu Sans Mono", 18.0f, juce::Font::plain), "mono", "pixel"},
        {juce::Font("Some MONO face", 18.0f, juce::Font::bold), "mono", "pixel"},
        {juce::Font("monospace", 18.0f, juce::Font::italic), "mono", "pixel"},
        {juce::Font(juce::Font::getDefaultMonospacedFontName(), 18.0f, juce::Font::plain), "mono", "pixel"},
        {juce::Font(22.0f, juce::Font::bold), "sans", "pixel"},
        {juce::Font("Arial", 22.0f, juce::Font::plain), "sans", "pixel"},
        {juce::Font(juce::Font::getDefaultSerifFontName(), 22.0f, juce::Font::plain), "sans", "pixel"},
    };
}

}  // namespace orvl::test
