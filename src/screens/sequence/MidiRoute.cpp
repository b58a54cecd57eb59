/*
 * Turns a track's MIDI settings into row texts, works out new values for its port, colour and
 * length, and paints the page that shows them. Row numbers 0 to 4 tie the pieces together: the
 * label, the value text and the special drawing of rows 2 and 3 must keep the same order. The
 * three step functions only compute a result from what they are given, so storing it in the track
 * is left to the caller. Text, stepping and drawing all pass colours through one helper, which
 * makes an uncoloured track look and step as the same grey.
 */
#include "screens/sequence/MidiRoute.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/ProgramIcons.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

// The whole value is compared before the top byte is masked off. Masking first would turn the
// no-colour marker 0xFF000000 into plain black, which is a colour a track may really have.
std::uint32_t shownColour(std::uint32_t colour) { return colour == kNoTrackColour ? kNoColourGrey : colour & 0xFFFFFFu; }

juce::Colour opaque(std::uint32_t rgb) { return juce::Colour(0xFF000000u | (rgb & 0xFFFFFFu)); }

std::uint32_t rgbOf(juce::Colour c) { return c.getARGB() & 0xFFFFFFu; }

}  // namespace

// Beats are what remains after whole bars, and the rest is shown in tens of ticks. With 960 ticks
// a beat, 9120 gives 2 bars, 1 beat and a rest of 480, so "2 bars 1 beat 48 ticks". A rest below
// 10 is dropped, so a length of 5 reads "0 ticks".
std::string trackLengthText(std::uint64_t length) {
    std::uint64_t const bars = length / kTicksPerBar4;
    std::uint64_t const beats = (length / kTicksPerQuarter) % 4;
    std::uint64_t const rest = length % kTicksPerQuarter;
    std::string text;
    if (bars > 0)
        text = std::to_string(bars) + (bars == 1 ? " bar" : " bars");
    if (beats > 0) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(beats) + (beats == 1 ? " beat" : " beats");
    }
    if (rest > 9) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(rest / 10) + " ticks";
    }
    return text.empty() ? "0 ticks" : text;
}

char const* midiRouteLabel(int row) {
    static char const* const kLabels[5] = {"MIDI OUT", "CHANNEL", "COLOR", "LENGTH", "MIDI PLAY"};
    return kLabels[std::clamp(row, 0, 4)];
}

std::string midiRouteValue(Track const* t, int row) {
    if (!t)
        return "-";
    switch (row) {
    case 0:
        // Ports 0 and 1 both read as TRS, as does a number not listed here; stepPort likewise
        // treats 0 and 1 as one stop.
        return t->midiPort == -1 ? "Off" : t->midiPort == 2 ? "USB" : t->midiPort == 3 ? "TRS + USB" : "TRS";
    case 1:
        return std::to_string(t->midiCh);
    case 2: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(shownColour(t->colour)));
        return buf;
    }
    case 3:
        return t->lenFollows || t->len == 0 ? "Sequence" : trackLengthText(t->len);
    default:
        return t->midiLastPad ? "Last Pad" : "All Pads";
    }
}

namespace trackedit {

// Only the sign of d counts, so a fast turn still moves one stop. The ends hold: 3 stays 3 to the
// right and -1 stays -1 to the left. Port 0 is accepted as TRS, but a step onto TRS yields 1.
std::int32_t stepPort(std::int32_t port, int d) {
    if (d > 0) {
        switch (port) {
        case -1:
            return 1;
        case 0:
        case 1:
            return 2;
        case 2:
        case 3:
            return 3;
        default:
            return 2;
        }
    }
    switch (port) {
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return -1;
    }
}

std::uint32_t stepColour(std::uint32_t colour, int d) {
    std::uint32_t const rgb = shownColour(colour);
    int const n = nearestSwatch(opaque(rgb));
    int to = n + d;
    // A colour off the palette spends its first detent on reaching the nearest swatch n: d = 1
    // gives n, d = 3 gives n + 2, and d = -1 gives n again.
    if (rgbOf(swatchColour(n)) != rgb)
        to += d > 0 ? -1 : 1;
    return rgbOf(swatchColour(std::clamp(to, 0, 95)));
}

// A length between quarters moves to the next grid line in the direction of the turn, because the
// division rounds down for d > 0 and up otherwise. From 1000 ticks, d = 1 gives 1920 and d = -1
// gives 960. A following track counts as length 0, so its first step up is one quarter, or four
// with bars set.
bool stepLength(Track const& t, int d, bool bars, std::uint64_t& length) {
    std::int64_t const now = t.lenFollows ? 0 : static_cast<std::int64_t>(t.len);
    constexpr std::int64_t q = kTicksPerQuarter;
    std::int64_t quarters = d > 0 ? now / q : (now + q - 1) / q;
    quarters += static_cast<std::int64_t>(d) * (bars ? 4 : 1);
    std::int64_t const ticks = quarters * q;
    // The candidate is a multiple of a quarter, so this catches zero and negative results, where
    // the track goes back to following the sequence.
    if (ticks < 64) {
        length = 0;
        return false;
    }
    length = static_cast<std::uint64_t>(std::min<std::int64_t>(ticks, static_cast<std::int64_t>(kMaxTrackLength)));
    return true;
}

}  // namespace trackedit

// The track callback may be unset or return null; the values then read "-" and the colour patch is
// grey. Everything is painted from the nav on each call, and nothing is kept between calls.
void drawMidiRoute(juce::Graphics& g, MidiRouteNav const& nav, int w, int h, bool editing, char const* badge, int icon) {
    Theme const& th = theme();
    g.fillAll(th.base);
    drawSoftKeyBand(g, w, {});
    Track const* t = nav.track ? nav.track() : nullptr;
    int x = 8;
    if (icon >= 0 && icon <= 4) {
        drawProgramIcon(g, kFor[static_cast<std::size_t>(icon)], 8.0f, 33.5f, 14.0f, th.text, th.base);
        x = 30;
    }
    bool const hasBadge = badge && *badge;
    g.setFont(juce::Font(kFontValue));
    g.setColour(th.text);
    drawTextFitted(g, utf8(nav.title ? nav.title() : std::string()), x, 28, w - x - (hasBadge ? 92 : 8), 26,
                   juce::Justification::centredLeft, 1);
    if (hasBadge) {
        juce::Font const small(kFontSmall);
        int const bw = static_cast<int>(small.getStringWidthFloat(badge)) + 12;
        g.setColour(th.multi);
        g.drawRoundedRectangle(static_cast<float>(w - bw - 8), 31.0f, static_cast<float>(bw), 20.0f, 3.0f, 1.0f);
        g.setFont(small);
        g.drawText(badge, w - bw - 8, 31, bw, 20, juce::Justification::centred, false);
    }
    bool const picking = editing && nav.full && nav.row == 2;
    // While the colour is being edited, only the first three rows are drawn. They end at y = 129,
    // which frees the space from 130 down for the palette.
    int const rows = !nav.full ? 2 : picking ? 3 : 5;
    for (int r = 0; r < rows; ++r) {
        int const y = 54 + 25 * r;
        FieldState const s = r != nav.row ? FieldState::normal : editing ? FieldState::editing : FieldState::focused;
        drawFieldFocus(g, s, 0, y, w, 25);
        g.setFont(juce::Font(kFontLabel));
        g.setColour(fieldLabelColour(s));
        g.drawText(fieldLabelText(midiRouteLabel(r)), 12, y, w / 2, 25, juce::Justification::centredLeft, false);
        juce::String const value = utf8(midiRouteValue(t, r));
        // The colour row's text stops 48 pixels short of the right edge, because its patch starts
        // 38 pixels from that edge.
        int const vw = 2 * w / 3 - (r == 2 ? 48 : 10);
        g.setColour(fieldValueColour(s));
        if (r == 3) {
            fitTextResized(g, value, w / 3, y, vw, 25, juce::Justification::centredRight, juce::Font(kFontValue));
        } else {
            g.setFont(juce::Font(kFontValue));
            g.drawText(value, w / 3, y, vw, 25, juce::Justification::centredRight, false);
        }
        if (r == 2) {
            g.setColour(opaque(t ? shownColour(t->colour) : kNoColourGrey));
            g.fillRect(w - 38, y + 5, 26, 15);
            g.setColour(th.line);
            g.drawRect(w - 38, y + 5, 26, 15, 1);
        }
    }
    if (!picking)
        return;
    // The six palette rows grow with the height but never get tighter than 6 pixels. A height of
    // 182 gives u = 8, and the inset of 6 * 8 + 4 = 52 ends exactly at the bottom; at 175 or less
    // the fixed size is used, whose inset is 40.
    bool const roomy = h - 132 > 43;
    int const u = roomy ? (h - 134) / 6 : 6;
    int const swatchH = roomy ? u - 4 : 4;
    g.setColour(th.inset);
    g.fillRect(0, 130, w, roomy ? 6 * u + 4 : 40);
    int const c = w / 16;
    std::uint32_t const current = t ? shownColour(t->colour) : kNoColourGrey;
    for (int n = 0; n < 96; ++n) {
        int const col = n % 16, row = n / 16;
        juce::Colour const sw = swatchColour(n);
        g.setColour(sw.withAlpha(1.0f));
        g.fillRect(c * col + 2, 133 + u * row, c - 4, swatchH);
        // The match is on the exact RGB value, so a colour off the palette gets no frame.
        if (rgbOf(sw) == current) {
            g.setColour(th.text);
            g.drawRect(c * col, 131 + u * row, c, u, 2);
        }
    }
}

}  // namespace orvl
