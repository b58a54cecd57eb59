/*
 * Paints the sample edit page from the navigation state and the project, both of which it only
 * reads. The page is built in layers: soft keys and header first, then the waveform box with
 * shading beneath the wave and markers and playhead over it, and last the knob band. Mode 0 shows
 * the trim and loop points, mode 1 the slices, and that choice runs through each layer. Positions
 * in the box share one mapping from frames to pixels, so shading, markers and playhead line up
 * with the wave.
 */
#include "screens/sample/SampleEditDraw.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace sedraw {

// Returns a reference to the stored function, so a caller can put in another time source, for
// example a fixed one; the spinning key asks it at each draw.
std::function<std::uint32_t()>& spinClock() {
    static std::function<std::uint32_t()> clock = [] { return juce::Time::getMillisecondCounter(); };
    return clock;
}

std::string chopTypeLabel(Project const& project, std::uint32_t sampleId) {
    Sample const* s = project.findSample(sampleId);
    std::string text = kChopTypeText[static_cast<std::size_t>(std::clamp(chopTypeIndex(project, sampleId), 0, 5))];
    // An equal chop with a count other than 4, 8, 16 or 32 gets its text from the number: 12 reads
    // "12 EQUAL" once capitalised, and a count of 1 is raised to 2.
    if (s && s->chop == 1 && s->chopN != 4 && s->chopN != 8 && s->chopN != 16 && s->chopN != 32)
        text = std::to_string(std::clamp(s->chopN, 2, 128)) + " equal";
    // The lambda takes unsigned char because toupper is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Draws one vertical bar per pixel column, from the lowest to the highest value found in that
// column's frames. A negative channel averages all channels, and a channel the audio does not have
// falls back to channel 0.
void waveform(juce::Graphics& g, SampleAudio const& audio, std::uint64_t a, std::uint64_t b, int x, int y, int w,
              int h, int channel) {
    Theme const& t = theme();
    float const mid = y + h / 2.0f, half = h / 2.0f;
    g.setColour(t.line);
    g.fillRect(static_cast<float>(x), std::floor(mid), static_cast<float>(w), 1.0f);
    if (w <= 0)
        return;
    // An empty or reversed range counts as one frame.
    std::uint64_t const span = b > a ? b - a : 1;
    std::uint64_t const frames = audio.frames();
    std::size_t const ch = audio.channels;
    int const pick = channel < 0 ? -1 : (static_cast<std::size_t>(channel) < ch ? channel : 0);
    float const* data = audio.data.data();
    auto value = [&](std::uint64_t f) {
        float const* p = data + f * ch;
        if (pick >= 0)
            return p[pick];
        float sum = 0.0f;
        for (std::size_t c = 0; c < ch; ++c)
            sum += p[c];
        return sum / static_cast<float>(ch);
    };
    g.setColour(t.wave);
    std::uint64_t const uw = static_cast<std::uint64_t>(w);
    std::uint64_t from = a, acc = 0;  // acc: i * span, kept as a running sum
    for (std::uint64_t i = 0; i < uw; ++i) {
        acc += span;
        // Each column ends where the next begins, and rounding does not add up. A span of 10 over
        // 4 columns ends them at 2, 5, 7 and 10.
        std::uint64_t const to = a + acc / uw;
        std::uint64_t const n = to - from;
        // This bounds the work per column at any zoom: below 96 frames each one is read, above
        // that a stride is used. 480 frames give a step of 10 and 48 reads, so a short peak
        // between two reads may not show.
        std::uint64_t const step = n < 96 ? 1 : n / 48;
        float lo = 0.0f, hi = 0.0f;
        bool read = false;
        // Zoomed in past one frame per column, to can equal from; one frame is still read, so the
        // column repeats that value instead of dropping to zero.
        std::uint64_t const stop = std::max(to, from + 1);
        // The frame and channel limits keep the reads inside the buffer; columns past the end of
        // the audio stay on the centre line.
        for (std::uint64_t f = from; f < stop && f < frames && ch > 0; f += step) {
            float const v = value(f);
            // The first value replaces the initial zeros. Otherwise a column wholly above or below
            // the centre would be stretched to reach it.
            lo = read ? std::min(lo, v) : v;
            hi = read ? std::max(hi, v) : v;
            read = true;
        }
        // Pixels grow downwards, so the highest value gives the top edge. The extra pixel keeps a
        // silent column visible.
        float const top = mid - half * hi, bottom = mid - half * lo + 1.0f;
        g.fillRect(static_cast<float>(x + static_cast<int>(i)), top, 1.0f, bottom - top);
        from = to;
    }
}

}  // namespace sedraw

namespace {

// Keys 0 to 11 are major and 12 to 23 minor on the same tonics: 21 gives 21 % 12 = 9, so "Am".
std::string keyShort(int key) {
    static constexpr char const* kTonic[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    if (key < 0 || key > 23)
        return "??";
    return std::string(kTonic[key % 12]) + (key >= 12 ? "m" : "");
}

std::string zoomText(int zoom) {
    // Zoom 59 is 100%, and the fraction is cut off: 30 gives 50.8 and shows "50%". The small
    // addition keeps a value just under a whole number from losing one.
    return std::to_string(static_cast<int>(zoom / 59.0 * 100.0 + 0.005)) + "%";
}

void drawSpinningKey(juce::Graphics& g, int w, juce::Colour colour) {
    // One turn takes 1200 ms, so 300 ms into it the key stands at a quarter turn.
    float const angle =
        static_cast<float>((sedraw::spinClock()() % 1200u) / 1200.0 * juce::MathConstants<double>::twoPi);
    float const cx = w - 44.0f, cy = 41.0f;
    // The saved state is restored on return, so the rotation does not reach what is drawn next.
    juce::Graphics::ScopedSaveState keep(g);
    g.addTransform(juce::AffineTransform::rotation(angle, cx, cy));
    g.setColour(colour);
    g.drawEllipse(w - 53.0f, 37.0f, 8.0f, 8.0f, 1.8f);
    g.fillRect(w - 45.5f, 40.0f, 10.5f, 2.2f);
    g.fillRect(w - 39.5f, 42.0f, 2.0f, 3.0f);
    g.fillRect(w - 37.0f, 42.0f, 2.0f, 2.2f);
}

// The name's right bound after the key and tempo are drawn at the right of the header.
int drawKeyAndTempo(juce::Graphics& g, Sample const& s, int w, bool detecting) {
    Theme const& t = theme();
    // While detection runs, the spinner takes the place of both key and tempo.
    if (detecting) {
        drawSpinningKey(g, w, t.textDim);
        return w - 60;
    }
    juce::Font const small(kFontSmall);
    g.setFont(small);
    g.setColour(t.textDim);
    int const right = w - 34;
    int keyRight = right;
    int tempoX = -1;
    if (s.bpm != 0.0) {
        juce::String const tempo = s.bpm < 0 ? juce::String("??") : juce::String(s.bpm, 1);
        int const tw = static_cast<int>(std::ceil(small.getStringWidthFloat(tempo))) + 2;
        tempoX = right - tw;
        g.drawText(tempo, tempoX, 28, tw, 26, juce::Justification::centredLeft, false);
        drawMetronome(g, tempoX - 12.0f, 35.5f, 11.0f, t.textDim, t.base, false);
        keyRight = tempoX - 20;
    }
    if (s.key != -1) {
        juce::String const key = utf8(keyShort(s.key));
        g.setColour(t.textDim);
        int const kw = static_cast<int>(std::ceil(small.getStringWidthFloat(key))) + 2;
        g.drawText(key, keyRight - kw, 28, kw, 26, juce::Justification::centredLeft, false);
        return keyRight - kw - 6;
    }
    // Without a key the name may run up to the metronome, which sits left of the tempo, or to the
    // loop icon if there is no tempo either.
    return tempoX >= 0 ? tempoX - 26 : w - 32;
}

std::array<SoftKey, 3> softKeysOf(SampleEditNav const& nav, Sample const* s, bool shift, bool openedFromPad,
                                  bool audio) {
    std::string const first = openedFromPad ? "BACK" : "SAMPLE";
    if (nav.mode == 0) {
        // With shift held the first key reads SAMPLE even when the page was opened from a pad.
        if (shift)
            return {SoftKey{"SAMPLE"}, SoftKey{"BPM / KEY", 0, -1, false, !audio},
                    SoftKey{"DETECT", 0, -1, false, !audio}};
        return {SoftKey{first}, SoftKey{nav.snap ? "0 SNAP ON" : "0 SNAP OFF", 2, nav.snap ? 1 : 0},
                SoftKey{"PROCESS", 0, -1, false, !audio}};
    }
    // s can be null here, because the soft keys are drawn before the page checks for a sample.
    if (shift)
        return {SoftKey{"SPLIT"}, SoftKey{"MERGE"},
                SoftKey{nav.sliceLinkText(), 3, s ? static_cast<int>(s->sliceLink) : 0}};
    return {SoftKey{first}, SoftKey{"CONVERT", 0, -1, false, !audio}, SoftKey{"PROCESS", 0, -1, false, !audio}};
}

}  // namespace

void drawSampleEdit(juce::Graphics& g, SampleEditNav const& nav, Project const& project, int w, int h, bool shift,
                    bool detecting, bool openedFromPad, double play) {
    Theme const& t = theme();
    g.fillAll(t.base);
    Sample const* s = project.findSample(nav.sampleId);
    bool const audio = nav.hasSample();
    drawSoftKeyBand(g, w, softKeysOf(nav, s, shift, openedFromPad, audio));
    // Both tests are needed: the code below dereferences the pool's audio as well as the project's
    // sample entry.
    if (!audio || !s) {
        g.setColour(t.textDim);
        g.setFont(juce::Font(kFontValue));
        drawTextFitted(g, project.samples.empty() ? "No samples in this project" : "No sample selected", 10, 54,
                       w - 20, 60, juce::Justification::centred, 2);
        return;
    }
    SampleAudio const& data = *nav.pool.get(nav.sampleId);
    std::uint64_t const frames = data.frames();

    // Header: the loop mode, key and tempo, the name (or the pad layer's title).
    LoopMode shownMode = 0;
    if (nav.mode == 1) {
        // A slice may have no loop entry, in which case the icon shows mode 0.
        if (nav.slice >= 0 && static_cast<std::size_t>(nav.slice) < s->sliceLoops.size())
            shownMode = s->sliceLoops[static_cast<std::size_t>(nav.slice)].lm;
    } else if (SampleEditNav::Points const p = nav.points()) {
        shownMode = *p.loopMode;
    }
    drawLoopModeIcon(g, w - 28, 28, 26, shownMode);
    // Key and tempo are drawn before the name because their width decides how much room it gets.
    int const nameRight = drawKeyAndTempo(g, *s, w, detecting);
    int top = 56, height = 128;
    Layer const* layer = nav.mode == 0 ? nav.padLayerPtr() : nullptr;
    g.setFont(juce::Font(kFontValue));
    g.setColour(t.text);
    if (layer) {
        Program const* program = project.findProgram(nav.programId);
        char title[64];
        if (program && program->type == ProgramType::Keygroup)
            std::snprintf(title, sizeof title, "KEYGROUP %d \xC2\xB7 LAYER %d", nav.pad + 1, nav.layer + 1);
        else
            std::snprintf(title, sizeof title, "PAD %c%02d \xC2\xB7 LAYER %d", 'A' + nav.pad / 16, nav.pad % 16 + 1,
                          nav.layer + 1);
        drawTextFitted(g, utf8(title), 8, 28, nameRight - 8, 26, juce::Justification::centredLeft, 1);
        g.setColour(t.textDim);
        g.setFont(juce::Font(kFontSmall));
        drawTextFitted(g, utf8(s->name), 8, 54, w - 16, 16, juce::Justification::centredLeft, 1);
        // The extra line with the sample's name takes 16 pixels from the box; its lower edge stays
        // at 72 + 112 = 56 + 128 = 184.
        top = 72;
        height = 112;
    } else {
        drawTextFitted(g, utf8(s->name), 8, 28, nameRight - 8, 26, juce::Justification::centredLeft, 1);
    }

    // The waveform box.
    g.setColour(t.inset);
    g.fillRect(4, top, w - 8, height);
    std::uint64_t first = 0, last = 0;
    nav.view(first, last);
    // A view without length gets a span of 1, which keeps the mapping from dividing by zero.
    double const span = last > first ? static_cast<double>(last - first) : 1.0;
    // With w = 320 the box is 312 pixels wide, so frame 1500 of a view from 1000 to 2000 lands at
    // 4 + 156 = 160. The subtraction is done in double because a frame before the view would wrap
    // around in unsigned arithmetic.
    auto xOf = [&](double f) { return 4 + static_cast<int>((f - static_cast<double>(first)) / span * (w - 8)); };
    auto inView = [&](std::uint64_t f) { return f >= first && f <= last; };
    auto shadeRange = [&](std::uint64_t a, std::uint64_t b, juce::Colour c) {
        // Both ends are clipped to the box, so a range partly outside the view shades its visible
        // part and one wholly outside draws nothing.
        int const x0 = std::max(4, xOf(static_cast<double>(a)));
        int const x1 = std::min(w - 4, xOf(static_cast<double>(b)));
        if (x1 > x0) {
            g.setColour(c);
            g.fillRect(x0, top, x1 - x0, height);
        }
    };
    // Without slices the range stays 0 to 0 and slice() is not asked; the uses below test for an
    // empty list first.
    std::pair<std::uint64_t, std::uint64_t> const selected =
        s->slices.empty() ? std::pair<std::uint64_t, std::uint64_t>{0, 0}
                          : s->slice(nav.slice, frames, s->sliceLink);
    // This shading goes under the waveform, so it has to be drawn before it.
    if (nav.mode == 0)
        shadeRange(nav.trimStart(), nav.endFrame(), t.shade.withAlpha(0.1f));
    else if (!s->slices.empty())
        shadeRange(selected.first, selected.second, t.shade.withAlpha(0.25f));

    if (data.channels < 2) {
        sedraw::waveform(g, data, first, last, 4, top, w - 8, height, -1);
    } else {
        // The first two channels are shown, one above the other; further ones are left out. A
        // height of 128 splits into 63, a gap of 2 and 63.
        int const upper = (height - 2) / 2;
        sedraw::waveform(g, data, first, last, 4, top, w - 8, upper, 0);
        g.setColour(t.base);
        g.fillRect(4, top + upper, w - 8, 2);
        sedraw::waveform(g, data, first, last, 4, top + upper + 2, w - 8, height - upper - 2, 1);
    }

    // Draws one point of the sample if it is in view. Focus overrides the given colour with the
    // accent and widens the line from 1 to 3 pixels; bottom moves the label to the lower edge,
    // which keeps the loop's "L" clear of "S" and "E".
    auto mark = [&](std::uint64_t f, bool focused, juce::Colour colour, char const* label, bool bottom) {
        if (!inView(f))
            return;
        int const x = xOf(static_cast<double>(f));
        juce::Colour const c = focused ? t.accent : colour;
        g.setColour(c);
        if (focused)
            g.fillRect(x - 1, top, 3, height);
        else
            g.fillRect(x, top, 1, height);
        if (label) {
            g.setFont(juce::Font(kFontSmall));
            g.drawText(label, x + 3, bottom ? top + height - 15 : top + 1, 20, 14,
                       juce::Justification::centredLeft, false);
        }
    };
    if (nav.mode == 1) {
        // The selected slice is tinted a second time, now over the waveform.
        if (!s->slices.empty())
            shadeRange(selected.first, selected.second, t.text.withAlpha(0.16f));
        g.setColour(t.slice);
        for (std::uint64_t start : s->slices)
            if (inView(start))
                g.fillRect(xOf(static_cast<double>(start)), top, 1, height);
        if (!s->slices.empty()) {
            // This comes after the plain slice lines, so that the accent covers the line of the
            // selected slice.
            mark(selected.first, true, t.slice, nullptr, false);
            if (s->sliceLink == Sample::SliceLink::Unlock && inView(selected.second)) {
                g.setColour(t.warn);
                // The limit keeps both pixels of the line inside the box when the slice ends at
                // the right edge of the view.
                g.fillRect(std::min(w - 6, xOf(static_cast<double>(selected.second))) - 1, top, 2, height);
            }
        }
    } else {
        SEField const f = nav.focus();
        SampleEditNav::Points const p = nav.points();
        mark(nav.trimStart(), f == SEField::Start, t.text, "S", false);
        mark(nav.endFrame(), f == SEField::End, t.text, "E", false);
        // The loop point shows while looping is on, and also while it has the focus, so it can be
        // seen as it is being set. p is tested before its loop mode is read.
        if ((p && *p.loopMode != 0) || f == SEField::Loop)
            mark(nav.loopPoint(), f == SEField::Loop, t.good, "L", true);
    }
    // A negative play position means there is no playhead; one outside the view is skipped.
    if (play >= 0 && play >= static_cast<double>(first) && play <= static_cast<double>(last)) {
        g.setColour(t.playhead);
        g.fillRect(xOf(play), top, 2, height);
    }

    // The knob band.
    std::array<KnobCell, 3> cells;
    if (nav.mode == 0) {
        cells[0] = {"START", std::to_string(nav.trimStart()), "ZOOM", zoomText(nav.zoom)};
        cells[1] = {"END", std::to_string(nav.endFrame()), "", ""};
        cells[2] = {"LOOP", std::to_string(nav.loopPoint()), "", ""};
    } else {
        // Without slices the values read "-" and "None" in place of numbers.
        bool const any = !s->slices.empty();
        bool const unlock = s->sliceLink == Sample::SliceLink::Unlock;
        cells[0] = {"SLICE START", any ? std::to_string(selected.first) : "-", "ZOOM", zoomText(nav.zoom)};
        // The end has a label and a value just in the Unlock link mode, matching the separate end
        // line in the box.
        cells[1] = {unlock ? "SLICE END" : "", unlock ? (any ? std::to_string(selected.second) : "-") : "",
                    "CHOP TYPE", sedraw::chopTypeLabel(project, nav.sampleId)};
        char count[32];
        // Slices count from 0 inside and from 1 on the page: slice 0 of 8 reads "1 of 8".
        std::snprintf(count, sizeof count, "%d of %d", nav.slice + 1, static_cast<int>(s->slices.size()));
        cells[2] = {"SLICE", any ? count : "None", "THRESHOLD", (juce::String(s->chopDb) + " dB").toStdString()};
    }
    drawKnobBand(g, w, h, cells, shift, static_cast<int>(nav.knobColumn));
}

}  // namespace orvl
