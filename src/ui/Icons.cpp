/*
 * Draws the logo, the splash screen and several small icons as vector shapes. The logo's letters
 * start as short path texts, which pathFromText parses and wordPart strokes into filled outlines;
 * drawLogo scales these to the wanted width, and drawSplash places the result above its loading
 * line. The metronome and file icons map their own unit grids to pixels through a local pt helper,
 * while the loop icon uses fixed pixel offsets. The drawing functions leave the graphics colour
 * changed, so callers must set their own afterwards.
 */
#include "ui/Icons.h"

#include <cctype>
#include <cstdlib>

#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

// The logo's extent in its own units. The width ends at the right edge of the last square: 957 + 3
// * 29 + 23 = 1067.
constexpr float kLogoW = 1067.0f;
constexpr float kLogoH = 120.0f;

// The word mark's letters on their centre lines, 110 units wide at most,
// 11..109 high so that the 22-unit stroke fills 0..120. Sharp corners are
// made of separate strokes: a mitred joint there would spike past the band.
struct Letter {
    // Path text for pathFromText in logo units; `x` is added to its horizontal coordinates, so
    // each letter can be written as if it started at 0.
    char const* path;
    float x;
};
constexpr Letter kFirstPart[] = {
    {"M55 11 Q99 11 99 60 Q99 109 55 109 Q11 109 11 60 Q11 11 55 11", 0},     // O
    {"M11 109 L11 11 L60 11 Q99 11 99 40 Q99 69 60 69 L11 69 M60 69 L99 109", 135},  // R
    {"M11 11 L55 109 M55 109 L99 11", 270},                                    // V
};
constexpr Letter kSecondPart[] = {
    {"M99 11 L11 11 L11 109 L99 109 M11 60 L84 60", 405},  // E
    {"M11 11 L11 109 L99 109", 540},                       // L
    {"M11 11 L11 109", 675},                               // I
    {"M11 109 L11 11 M11 11 L99 109 M99 109 L99 11", 730},  // N
};

// Gathers the letters' centre lines into one path and strokes it once, so each colour of the word
// mark needs a single fill.
template <size_t N>
juce::Path wordPart(Letter const (&letters)[N]) {
    juce::Path centre;
    for (Letter const& l : letters) centre.addPath(pathFromText(l.path, l.x));
    juce::Path outline;
    juce::PathStrokeType(22.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath(outline, centre);
    return outline;
}

}  // namespace

// Reads absolute M, L and Q commands from a zero-terminated text that must not be null. A command
// stays in force until the next letter, so "L11 11 11 109" draws two lines. Numbers may be parted
// by blanks, commas, tabs or line breaks, and `dx` shifts only the x values.
juce::Path pathFromText(char const* text, float dx) {
    juce::Path p;
    char command = 0;
    char const* s = text;
    auto skip = [&] {
        while (*s == ' ' || *s == ',' || *s == '\t' || *s == '\n') ++s;
    };
    auto number = [&](float& out) {
        skip();
        char* end = nullptr;
        out = std::strtof(s, &end);
        // strtof leaves `end` at the start when it finds no number; reporting that failure is what
        // ends the outer loop on an unknown character.
        if (end == s) return false;
        s = end;
        return true;
    };
    while (true) {
        skip();
        if (*s == '\0') break;
        if (*s == 'M' || *s == 'L' || *s == 'Q') command = *s++;
        // Left unset on purpose of speed or not, they are read only after the && chain has filled
        // them.
        float a, b, c, d;
        if (command == 'M' && number(a) && number(b)) p.startNewSubPath(a + dx, b);
        else if (command == 'L' && number(a) && number(b)) p.lineTo(a + dx, b);
        else if (command == 'Q' && number(a) && number(b) && number(c) && number(d)) p.quadraticTo(a + dx, b, c + dx, d);
        else break;  // a malformed text draws what came before it
    }
    return p;
}

void drawLogo(juce::Graphics& g, float x, float y, float width) {
    Theme const& t = theme();
    float const s = width / kLogoW;
    // Scaling comes before the shift, so x and y stay in the caller's pixels and are not scaled
    // themselves.
    auto const transform = juce::AffineTransform::scale(s).translated(x, y);
    // Built on the first call and kept. They hold logo units without size or colour, so a change
    // of theme or width needs no rebuilding.
    static juce::Path const first = wordPart(kFirstPart);
    static juce::Path const second = wordPart(kSecondPart);
    g.setColour(t.text);
    g.fillPath(first, transform);
    g.setColour(t.accent);
    g.fillPath(second, transform);

    float const side = 23.0f * s, corner = 4.0f * s;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // A pitch of 29 with sides of 23 leaves gaps of 6 units. The rows start at 5 and end
            // at 115, which centres the grid in the height of 120.
            float const sx = x + (957.0f + 29.0f * j) * s;
            float const sy = y + (5.0f + 29.0f * i) * s;
            if (i == 3 && j == 0) {
                // Three faint layers reach 4.5, 3 and 1.5 units of the caller's space beyond the
                // square; they overlap, so the glow strengthens towards it, to about 32% next to
                // the edge. This spread does not shrink with the logo.
                for (int n = 3; n >= 1; --n) {
                    float const u = 1.5f * n;
                    g.setColour(t.accent.withAlpha(0.12f));
                    g.fillRoundedRectangle(sx - u, sy - u, side + 2 * u, side + 2 * u, corner + u);
                }
                g.setColour(t.accent);
            } else {
                g.setColour(t.line);
            }
            g.fillRoundedRectangle(sx, sy, side, side, corner);
        }
}

void drawSplash(juce::Graphics& g, int w, int h) {
    Theme const& t = theme();
    g.setColour(t.base);
    g.fillRect(0, 0, w, h);
    // Half the logo's drawn height, about 15.3 at w 320. The logo ends 10 pixels above h / 2 +
    // half and the loading line starts 6 below it, a gap of 16 at any size.
    float const half = (w - 48) * kLogoH / kLogoW * 0.5f;
    drawLogo(g, 24.0f, h / 2.0f - half - 10.0f, static_cast<float>(w - 48));
    g.setColour(t.textDim);
    g.setFont(juce::Font(kFontLabel, juce::Font::bold));
    g.drawText(juce::String(juce::CharPointer_UTF8("Loading\xe2\x80\xa6")),
               juce::Rectangle<float>(0.0f, h / 2.0f + half + 6.0f, static_cast<float>(w), 18.0f),
               juce::Justification::centred, true);
    g.drawText("Version " + juce::String(kVersionText),
               juce::Rectangle<float>(0.0f, static_cast<float>(h - 30), static_cast<float>(w), 18.0f),
               juce::Justification::centred, true);
}

void drawMetronome(juce::Graphics& g, float x, float y, float size, juce::Colour colour, juce::Colour second,
                   bool ticks) {
    // Coordinates below are on a 485-unit grid, and stroke widths scale with it: size 48.5 gives s
    // 0.1 and a main stroke of 4.5.
    float const s = size / 485.0f;
    auto pt = [&](float px, float py) { return juce::Point<float>(x + px * s, y + py * s); };
    juce::PathStrokeType const stroke(45.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path body;
    body.startNewSubPath(pt(105, 23));
    body.lineTo(pt(245, 23));
    body.lineTo(pt(332, 462));
    body.lineTo(pt(23, 462));
    body.closeSubPath();
    g.setColour(colour);
    g.strokePath(body, stroke);

    juce::Path base;
    base.startNewSubPath(pt(32, 350));
    base.lineTo(pt(322, 350));
    base.lineTo(pt(340, 470));
    base.lineTo(pt(15, 470));
    base.closeSubPath();
    g.fillPath(base);

    if (ticks)
        for (float top : {70.0f, 120.0f, 170.0f})
            g.fillRoundedRectangle(juce::Rectangle<float>(pt(145, top), pt(210, top + 30)), 15.0f * s);

    // Drawn before the arm, which then runs over it: the 80-unit stroke shows as 17.5 units of the
    // second colour on each side of the 45-unit arm.
    juce::Path weight;
    weight.startNewSubPath(pt(212, 263));
    weight.lineTo(pt(370, 59));
    g.setColour(second);
    g.strokePath(weight, juce::PathStrokeType(80.0f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::Path arm;
    arm.startNewSubPath(pt(177, 308));
    arm.lineTo(pt(403, 17));
    g.setColour(colour);
    g.strokePath(arm, stroke);
}

// Mode 0 is a dim outline without an arrow. Mode 1 adds an arrow to the right on the upper edge,
// mode 2 also one to the left on the lower edge, and mode 3 has only one to the left on the upper
// edge.
void drawLoopModeIcon(juce::Graphics& g, int x, int y, int h, LoopMode mode) {
    Theme const& t = theme();
    g.setColour(mode == 0 ? t.textDim.withAlpha(0.45f) : t.accent);
    float const cx = x + 11.0f, cy = y + h / 2.0f;
    float const top = cy - 4.5f, bottom = cy + 4.5f;
    g.drawRoundedRectangle(cx - 7.0f, top, 14.0f, 9.0f, 4.5f, 1.8f);
    // The tip's side of the base decides the direction: a tip at cx + 5 with its base at cx + 1
    // points right.
    auto triangle = [&](float tipX, float baseX, float lineY) {
        juce::Path p;
        p.addTriangle(baseX, lineY - 3.2f, baseX, lineY + 3.2f, tipX, lineY);
        g.fillPath(p);
    };
    if (mode == 1 || mode == 2) triangle(cx + 5.0f, cx + 1.0f, top);
    if (mode == 2) triangle(cx - 5.0f, cx - 1.0f, bottom);
    if (mode == 3) triangle(cx - 5.0f, cx - 1.0f, top);
}

void drawFileIcon(juce::Graphics& g, int kind, juce::Colour colour, float x, float y) {
    // The shapes are laid out on a 16-unit grid, which this factor turns into 14 pixels.
    constexpr float k = 0.875f;
    auto pt = [&](float px, float py) { return juce::Point<float>(x + px * k, y + py * k); };
    auto box = [&](float px, float py, float w, float h) { return juce::Rectangle<float>(pt(px, py), pt(px + w, py + h)); };
    g.setColour(colour);
    switch (kind) {
        case 0: {
            juce::Path folder;
            folder.startNewSubPath(pt(0.5f, 1.5f));
            for (auto [px, py] : {std::pair{6.0f, 1.5f}, {7.5f, 3.5f}, {15.5f, 3.5f}, {15.5f, 14.5f}, {0.5f, 14.5f}})
                folder.lineTo(pt(px, py));
            folder.closeSubPath();
            g.fillPath(folder.createPathWithRoundedCorners(0.7f));
            g.setColour(colour.darker(0.6f));
            g.fillRect(box(0.5f, 4.3f, 15.0f, 0.9f));
            break;
        }
        case 1: {
            // Bar heights in grid units, each centred on 8: the bar of 16 runs from 0 to 16, the
            // one of 6 from 5 to 11.
            float const heights[] = {6, 12, 16, 10, 5};
            for (int i = 0; i < 5; ++i)
                g.fillRoundedRectangle(box(0.5f + 3.1f * i, 8.0f - heights[i] / 2, 2.2f, heights[i]), 1.1f * k);
            break;
        }
        case 2: {
            g.drawRoundedRectangle(box(1, 1, 14, 14), 2.5f * k, 1.6f * k);
            // The four squares span 4 to 7.4 and 8.6 to 12 in both directions, which keeps them
            // symmetrical about the centre at 8.
            for (auto [px, py] : {std::pair{4.0f, 4.0f}, {8.6f, 4.0f}, {4.0f, 8.6f}, {8.6f, 8.6f}})
                g.fillRoundedRectangle(box(px, py, 3.4f, 3.4f), 0.8f * k);
            break;
        }
        case 3: {
            g.drawEllipse(box(1.2f, 1.2f, 13.6f, 13.6f), 1.6f * k);
            g.drawLine(juce::Line<float>(pt(8, 8), pt(4.2f, 4.2f)), 1.8f * k);
            break;
        }
        // An unknown kind draws nothing, though the colour has already been set.
        default: break;
    }
}

}  // namespace orvl
