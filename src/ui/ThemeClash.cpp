/*
 * Measures how far a theme's foreground colours stand out from their backgrounds and puts the
 * pairs that fall short into words. A fixed table gives each pair its least ratio, contrastRatio
 * works out the real one from the luminance of both colours, and pairFails compares the two. Both
 * reports rest on that one test and take their wording from the theme editor's labels, so a clash
 * is named like the fields the user can change.
 */
#include "ui/ThemeClash.h"

#include <algorithm>
#include <cmath>

namespace orvl {

// A role used here must also be in themeFields: otherwise labelOf gives it an empty name, and as a
// foreground it gets no sentence in clashSummary.
std::vector<ContrastPair> const& contrastPairs() {
    static std::vector<ContrastPair> const pairs = {
        {&Theme::text, &Theme::base, 4.5, false},       {&Theme::text, &Theme::surface, 4.5, false},
        {&Theme::text, &Theme::inset, 4.5, false},      {&Theme::text, &Theme::base, 4.5, true},
        {&Theme::textDim, &Theme::base, 3.0, false},    {&Theme::textDim, &Theme::surface, 3.0, false},
        {&Theme::textDim, &Theme::inset, 3.0, false},   {&Theme::accent, &Theme::base, 3.0, false},
        {&Theme::accent, &Theme::surface, 3.0, false},  {&Theme::accent, &Theme::inset, 3.0, false},
        {&Theme::cursor, &Theme::base, 3.0, false},     {&Theme::cursor, &Theme::surface, 3.0, false},
        {&Theme::playhead, &Theme::inset, 3.0, false},  {&Theme::playhead, &Theme::base, 3.0, false},
        {&Theme::good, &Theme::base, 3.0, false},       {&Theme::warn, &Theme::base, 3.0, false},
        {&Theme::wave, &Theme::inset, 3.0, false},      {&Theme::slice, &Theme::inset, 3.0, false},
        {&Theme::loop, &Theme::inset, 3.0, false},      {&Theme::knob, &Theme::inset, 3.0, false},
    };
    return pairs;
}

namespace {

// Turns a gamma-coded sRGB channel (0..1) into linear light, which the weights in luminance need;
// 0.5 becomes about 0.214.
double channel(float c) {
    if (c <= 0.03928f)
        return c / 12.92;
    return std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(juce::Colour c) {
    return 0.2126 * channel(c.getRed() / 255.0f) + 0.7152 * channel(c.getGreen() / 255.0f) +
           0.0722 * channel(c.getBlue() / 255.0f);
}

char const* labelOf(juce::Colour Theme::*role) {
    for (ThemeField const& f : themeFields())
        if (f.role == role)
            return f.label;
    return "";
}

char const* backgroundLabel(ContrastPair const& p) { return p.overShade ? "Selection Shade" : labelOf(p.bg); }

}  // namespace

// White has luminance 1 and black 0, so together they give 1.05 / 0.05 = 21; equal colours give 1.
// Dividing the larger by the smaller makes it irrelevant which of the two is the lighter.
double contrastRatio(Theme const& t, ContrastPair const& p) {
    juce::Colour const f = t.*p.fg;
    juce::Colour g = t.*p.bg;
    if (p.overShade)
        g = g.interpolatedWith(t.shade, 0.3f);
    double const a = luminance(f), b = luminance(g);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The tiny allowance keeps a ratio that misses its minimum only through rounding from failing.
bool pairFails(Theme const& t, ContrastPair const& p) { return contrastRatio(t, p) < p.minRatio - 1e-9; }

std::vector<std::string> clashes(Theme const& t) {
    std::vector<std::string> out;
    for (ContrastPair const& p : contrastPairs()) {
        if (!pairFails(t, p))
            continue;
        std::string text = std::string(labelOf(p.fg)) + " on " + backgroundLabel(p);
        if (std::find(out.begin(), out.end(), text) == out.end())
            out.push_back(std::move(text));
    }
    return out;
}

// Walks the fields first, so that all failing backgrounds of one foreground share a sentence, such
// as "A on B, C and D."
std::string clashSummary(Theme const& t) {
    std::string summary;
    for (ThemeField const& field : themeFields()) {
        std::vector<std::string> backs;
        for (ContrastPair const& p : contrastPairs()) {
            if (p.fg != field.role || !pairFails(t, p))
                continue;
            std::string b = backgroundLabel(p);
            if (std::find(backs.begin(), backs.end(), b) == backs.end())
                backs.push_back(std::move(b));
        }
        if (backs.empty())
            continue;
        std::string sentence = std::string(field.label) + " on " + backs[0];
        for (std::size_t i = 1; i < backs.size(); ++i)
            sentence += (i + 1 == backs.size() ? " and " : ", ") + backs[i];
        sentence += ".";
        summary += (summary.empty() ? "" : " ") + sentence;
    }
    return summary;
}

}  // namespace orvl
