#pragma once
// Which theme colours stand too close to what they are drawn on: the pairs
// that are tested, their contrast and the texts that report a clash.

#include <string>
#include <vector>

#include "ui/Theme.h"

namespace orvl {

struct ContrastPair {
    juce::Colour Theme::*fg;
    juce::Colour Theme::*bg;
    double minRatio;
    bool overShade;  // the background is bg blended 30 % towards shade, as under a selection
};
std::vector<ContrastPair> const& contrastPairs();

// The contrast ratio of a pair in a theme (1 to 21).
double contrastRatio(Theme const& t, ContrastPair const& p);
bool pairFails(Theme const& t, ContrastPair const& p);

// One text per failing pair ("Primary Text on Background"); empty when the theme passes.
std::vector<std::string> clashes(Theme const& t);
// Every clash, one sentence per foreground colour; empty when the theme passes.
std::string clashSummary(Theme const& t);

}  // namespace orvl
