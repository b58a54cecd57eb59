/*
 * Paints the process screen from a ProcessNav without changing it. The navigator's field list is
 * turned into setting rows, which the shared page code draws, with a callback for the name row.
 * For the bass entry (kind 3) the rows get less height, and drawTone fills the space below them
 * with the tone around the chosen crossings.
 */
#include "screens/sample/ProcessDraw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "screens/browse/SaveName.h"
#include "ui/Bands.h"
#include "ui/Page.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

std::string label(ProcessNav const& nav, PField const& f) {
    switch (f.kind) {
    case 0: return "PROCESS";
    // A parameter row takes its name from the entry's plugin; without a plugin or a matching
    // parameter the label is empty.
    case 1: {
        FxPlugin const* p = nav.entry().plugin;
        FxParam const* param = p ? p->param(f.param) : nullptr;
        return param ? param->name : std::string();
    }
    case 2: return "RESULT";
    case 3: return "LOWPASS";
    case 4: return "OSCILLATIONS";
    case 5: return "START";
    case 6: return "PITCH";
    case 7: return "ASSIGN TO PAD";
    case 8: return "NAME";
    case 9: return "MODEL";
    case 10: return "DRUMS";
    case 11: return "BASS";
    case 12: return "VOCALS";
    case 13: return "OTHER";
    case 14: return "ASSIGN TO PAD";
    default: return "";
    }
}

// The low-passed tone between its crossings, with some of the wave on either side.
void drawTone(juce::Graphics& g, BassTone const& tone, std::uint64_t a, std::uint64_t b, int top, int w, int h) {
    int const W = w - 8;
    int const H = std::max(h - top - 4, 24);
    if (W <= 0)
        return;
    std::uint64_t const count = tone.tone.frames();
    // A third of the marked length is shown on either side, cut to the audio. With a = 300, b =
    // 600 and 650 frames the view is 200..650. The test against a keeps the unsigned subtraction
    // from wrapping.
    std::uint64_t const margin = (b - a) / 3;
    std::uint64_t const viewStart = margin < a ? a - margin : 0;
    std::uint64_t const viewEnd = std::min(b + margin, count);
    std::uint64_t const span = viewEnd > viewStart ? viewEnd - viewStart : 0;
    g.setColour(theme().inset);
    g.fillRect(4, top, W, H);
    if (span == 0)
        return;
    // In that example, with W = 450, the markers fall at x 100 and 400.
    int const x1 = static_cast<int>(double(a - viewStart) / double(span) * W);
    int const x2 = static_cast<int>(double(b - viewStart) / double(span) * W);
    g.setColour(theme().shade.withAlpha(0.18f));
    g.fillRect(4 + x1, top, x2 - x1, H);
    unsigned const ch = tone.tone.channels;
    // Reads the first channel of interleaved data and gives 0 past the end or when there are no
    // channels.
    auto sampleAt = [&](std::uint64_t frame) -> float {
        std::uint64_t const i = frame * ch;
        return ch && i < tone.tone.data.size() ? tone.tone.data[std::size_t(i)] : 0.f;
    };
    // The wave is scaled to the loudest frame in view; the small floor avoids dividing by zero on
    // silence.
    float peak = 1e-6f;
    for (std::uint64_t f = viewStart; f < viewEnd; ++f)
        peak = std::max(peak, std::abs(sampleAt(f)));
    juce::Path wave;
    float const mid = float(top) + float(H) / 2.f;
    float const reach = float(H) / 2.f - 2.f;
    // One frame is picked per pixel column, so peaks between two picks are not drawn.
    for (int i = 0; i < W; ++i) {
        std::uint64_t const frame = viewStart + std::uint64_t(i) * span / std::uint64_t(W);
        float const y = mid - reach * sampleAt(frame) / peak;
        if (i == 0)
            wave.startNewSubPath(4.f, y);
        else
            wave.lineTo(float(4 + i), y);
    }
    g.setColour(theme().wave);
    g.strokePath(wave, juce::PathStrokeType(1.5f));
    g.setColour(theme().accent);
    // Drawn last to lie over the wave; starting at 3 rather than 4 centres the two-pixel bars on
    // the crossings.
    g.fillRect(3 + x1, top, 2, H);
    g.fillRect(3 + x2, top, 2, H);
}

}  // namespace

void drawProcessScreen(juce::Graphics& g, ProcessNav const& nav, int w, int h, bool edit) {
    g.fillAll(theme().base);
    ProcessNav::Entry const& e = nav.entry();
    bool const bass = e.kind == 3;
    if (bass)
        sedraw::softKeys(g, w, "CANCEL", "PREVIEW", "EXTRACT", 0, -1);
    else if (e.kind == 1 || e.kind == 2)
        sedraw::softKeys(g, w, "CANCEL", "", "DO IT", 0, -1);
    else
        sedraw::softKeys(g, w, "CANCEL", "PREVIEW", "DO IT", 0, -1);

    std::vector<PField> const fields = nav.fields();
    PField const focus = nav.focus();
    std::vector<SettingRow> rows;
    int cursor = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        SettingRow row;
        row.label = label(nav, fields[i]);
        // The name is left out of the values because its row is custom and drawn by the callback
        // below.
        if (fields[i].kind != 8)
            row.value = nav.text(fields[i]);
        row.info = fields[i].kind == 6;
        row.custom = fields[i].kind == 8;
        if (fields[i] == focus)
            cursor = int(i);
        rows.push_back(std::move(row));
    }
    page::drawTitle(g, w, "PROCESS", "", false);
    RowCell const cell = [&](int index, int y, int height, int width, FieldState state) {
        if (fields[std::size_t(index)].kind == 8)
            drawNameRow(g, nav.name, state, "NAME", y, height, width);
    };
    // The bass screen keeps 70 pixels at the bottom for the wave.
    int const below = page::drawRows(g, w, bass ? h - 70 : h, rows, cursor, edit, cell, -1);

    std::uint64_t a = 0, b = 0;
    // span fills a and b, so it has to succeed before they are used.
    if (bass && nav.bassTone.tone.frames() > 0 && nav.bassTone.span(nav.startCrossing, nav.oscillations, a, b))
        drawTone(g, nav.bassTone, a, b, below + 4, w, h);
}

}  // namespace orvl
