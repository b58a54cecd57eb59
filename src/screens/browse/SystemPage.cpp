/*
 * Turns platform readings and the audio engine's shared counters into bars, percentages and short
 * texts. A draw first calls refresh, which runs sample only when the held figures are old enough;
 * sample copies the readings into the screen's fields, and the drawing then works from those
 * fields. Processor load is a difference between two readings, so the constructor takes the first
 * and each sample leaves its own behind for the next. The lower part of the page is placed
 * relative to the last processor row, because the number of rows follows the core count. Peaks are
 * reset by raising a shared counter.
 */
#include "screens/browse/SystemPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/AudioLoad.h"
#include "settings/Storage.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

struct LegendEntry {
    char const* name;
    juce::Colour colour;
};

// Squares with names from x 8, each 20 pixels after the last name; what would
// end within 3 pixels of the right edge is left out with all after it.
void drawLegend(juce::Graphics& g, int w, int textY, int squareY, std::vector<LegendEntry> const& entries) {
    juce::Font const font(kFontSmall);
    g.setFont(font);
    int x = 8;
    for (LegendEntry const& e : entries) {
        int const nameW = static_cast<int>(std::ceil(font.getStringWidthFloat(e.name)));
        if (x + 10 + nameW > w - 3)
            break;
        g.setColour(e.colour);
        g.fillRect(x, squareY, 7, 7);
        g.setColour(theme().textDim);
        g.drawText(e.name, x + 10, textY, nameW, 16, juce::Justification::centredLeft, false);
        x += 10 + nameW + 20;
    }
}

// Stacked segments from the left of a bar, the running sums clamped to 0..1.
void drawSegments(juce::Graphics& g, int x, int y, int width, int height,
                  std::vector<std::pair<double, juce::Colour>> const& segments) {
    double sum = 0.0;
    for (auto const& [share, colour] : segments) {
        // Shares of 0.7 and 0.5 fill 0 to 0.7 and then 0.7 to 1, the rest of the second being cut
        // off. A share of zero or below, or one starting past the end, gives to <= from and draws
        // nothing.
        double const from = std::clamp(sum, 0.0, 1.0);
        sum += share;
        double const to = std::clamp(sum, 0.0, 1.0);
        if (to <= from)
            continue;
        g.setColour(colour);
        g.fillRect(juce::Rectangle<float>(static_cast<float>(x + from * width), static_cast<float>(y),
                                          static_cast<float>((to - from) * width), static_cast<float>(height)));
    }
}

// Rounds to the nearest whole percent without clamping, so a load of 1.2 reads 120.
int percent(double share) { return static_cast<int>(std::lround(100.0 * share)); }

}  // namespace

// The hold stays in scope until the function returns, so the push happens under it. The page is
// handed over to the navigation, while calls is kept as a plain pointer and has to outlive the
// page.
void openSystemPage(ProjectHost& project, NavHost& nav, PanelHost& panel, SystemPageCalls* calls) {
    ProjectHost::EditHold edit(project);
    nav.pushScreen(std::make_unique<SystemScreenA>(nav, panel, calls));
    panel.setEditing(false);
}

std::string cardFreeText(std::string const& cardRoot) {
    // This exact path stands for having no card, so the filesystem is not asked about it.
    if (cardRoot == "/media")
        return "No card";
    std::uint64_t bytes = 0;
    if (!res::freeBytes(cardRoot, bytes))
        return "? free";
    char text[48];
    // Decimal gigabytes: 31,940,000,000 free bytes give 31.9.
    std::snprintf(text, sizeof text, "%.1f GB free", static_cast<double>(bytes) / 1e9);
    return text;
}

SystemScreenA::SystemScreenA(NavHost& nav, PanelHost& panel, SystemPageCalls* calls)
    : previous(res::cpuTimes()), nav_(nav), panel_(panel), calls_(calls) {
    res::audio().resetAsked.fetch_add(1, std::memory_order_relaxed);
}

int SystemScreenA::cores() const { return calls_ ? calls_->audioCores() : 1; }

void SystemScreenA::softKey(int key, bool) {
    panel_.setEditing(false);
    if (key == 0) {
        nav_.popScreen();
    } else if (key == 1) {
        int const c = cores();
        // Cycles 1, 2, 3 and back to 1. A negative count needs its own case because the remainder
        // keeps the sign: -2 % 3 + 1 would be -1.
        int const next = c < 0 ? 1 : c % 3 + 1;
        if (calls_)
            calls_->setAudioCores(next);
    } else if (key == 2) {
        res::audio().resetAsked.fetch_add(1, std::memory_order_relaxed);
    }
}

void SystemScreenA::refresh() {
    // The flag lets the first draw sample even when the clock is still within 199 ms of
    // lastRefresh's starting 0.
    if (!refreshed || panel_.millis() - lastRefresh > 199)
        sample();
}

void SystemScreenA::sample() {
    // Each figure is loaded on its own with relaxed ordering, so the shares, load and peak of one
    // group may come from different moments of the audio thread's writing.
    AudioLoad const& a = res::audio();
    for (int c = 0; c < kGroups; ++c) {
        for (int p = 0; p < kParts; ++p)
            parts[c][p] = a.share[c][p].load(std::memory_order_relaxed);
        load[c] = a.load[c].load(std::memory_order_relaxed);
        peak[c] = a.peak[c].load(std::memory_order_relaxed);
    }
    dropouts = a.dropouts.load(std::memory_order_relaxed);

    res::CpuTimes const now = res::cpuTimes();
    // Cleared first, so that a processor without a usable difference shows 0 and not its last
    // load.
    cpuLoad.fill(0.0f);
    if (previous.valid && now.valid) {
        for (std::size_t i = 0; i < 4; ++i) {
            // The counters are unsigned and this difference wraps if the total went back; the
            // check that follows skips the processor before the result is used. Going from 400
            // busy of 1000 to 450 of 1200 gives 50 / 200, a load of 0.25.
            std::uint64_t const total = now.total[i] - previous.total[i];
            if (now.total[i] <= previous.total[i])
                continue;
            double const busy = now.busy[i] >= previous.busy[i] ? static_cast<double>(now.busy[i] - previous.busy[i]) : 0.0;
            cpuLoad[i] = static_cast<float>(std::min(1.0, busy / static_cast<double>(total)));
        }
    }
    // Stored even when invalid, so after a failed reading loads return only once two valid
    // readings follow each other.
    previous = now;

    memory = res::memory(calls_ ? calls_->sampleBytes() : 0, pluginMemBytes());
    plugins = runningPlugins();
    temperature = res::temperature();
    cardText = cardFreeText(storage::externalRoot());
    lastRefresh = panel_.millis();
    refreshed = true;
}

void SystemScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    (void)h;
    refresh();
    Theme const& t = theme();
    juce::Colour const dimmed = t.textDim.interpolatedWith(t.base, 0.45f);
    g.fillAll(t.base);
    // The count comes from outside the page, and the key's chosen option and the row list below
    // need it within 1 to 3.
    int const count = std::clamp(cores(), 1, 3);
    drawSoftKeyBand(g, w,
                    {SoftKey{"BACK"}, SoftKey{"CORES " + std::to_string(count), 3, count - 1}, SoftKey{"RESET PEAKS"}});

    // Processor 0, the workers' processors, then the audio thread's processor 3.
    struct Row {
        int cpu;
        int group;  // -1: no audio core group
    };
    // One core gives rows for processors 0 and 3; three cores give 0, 1, 2 and 3. The group
    // indexes parts, load and peak, the processor number indexes cpuLoad.
    std::vector<Row> rows{{0, -1}};
    for (int k = 1; k < count; ++k)
        rows.push_back({k, k});
    rows.push_back({3, 0});

    juce::Font const small(kFontSmall);
    juce::Font const label(kFontLabel);
    // Taken over the rows on show, so a peak held by a worker group that is not in use does not
    // count.
    float highest = 0.0f;
    for (Row const& r : rows)
        if (r.group >= 0)
            highest = std::max(highest, peak[static_cast<std::size_t>(r.group)]);
    g.setFont(label);
    g.setColour(t.accent);
    g.drawText("CPU", 8, 31, 80, 20, juce::Justification::centredLeft, false);
    g.setFont(small);
    g.setColour(t.text);
    g.drawText("audio peak " + juce::String(percent(highest)) + "%", 88, 31, w - 8 - 88, 20,
               juce::Justification::centredRight, false);

    int const barW = w - 72;
    int y = 51;
    int lastY = y;
    for (Row const& r : rows) {
        lastY = y;
        g.setFont(small);
        g.setColour(t.textDim);
        g.drawText(juce::String(r.cpu), 8, y - 3, 14, 16, juce::Justification::centredLeft, false);
        g.setColour(t.inset);
        g.fillRect(22, y, barW, 10);
        float const cpu = cpuLoad[static_cast<std::size_t>(r.cpu)];
        double shown = cpu;
        if (r.group < 0) {
            drawSegments(g, 22, y, barW, 10, {{cpu, dimmed}});
        } else {
            auto const& p = parts[static_cast<std::size_t>(r.group)];
            float const groupLoad = load[static_cast<std::size_t>(r.group)];
            // Mixing and input/output share one segment and the Mix legend entry. The last segment
            // is what the processor did beyond its audio group: a load of 0.60 with a group load
            // of 0.45 leaves 0.15. It is held at 0 because the two are measured separately and the
            // group's may be higher.
            drawSegments(g, 22, y, barW, 10,
                         {{p[AudioLoad::Samples], t.fader},
                          {p[AudioLoad::Plugins], t.good},
                          {p[AudioLoad::Fx], t.multi},
                          {static_cast<double>(p[AudioLoad::Mix]) + p[AudioLoad::Io], t.textDim},
                          {std::max(0.0, static_cast<double>(cpu) - groupLoad), dimmed}});
            // Held within 1 to barW, so the tick starts inside the bar even for a peak of 0 or
            // above 1. With barW 248 and a peak of 0.5 the mark is 124, drawn from x 145.
            int const mark = std::min(barW, std::max(1, static_cast<int>(std::lround(
                                                            barW * peak[static_cast<std::size_t>(r.group)]))));
            g.setColour(t.text);
            g.fillRect(21 + mark, y - 2, 2, 14);
            // The larger of the two, so the number does not read lower than the audio load drawn
            // beside it.
            shown = std::max(static_cast<double>(cpu), static_cast<double>(groupLoad));
        }
        g.setColour(t.text);
        g.setFont(small);
        g.drawText(juce::String(percent(shown)) + "%", w - 50, y - 3, 42, 16, juce::Justification::centredRight,
                   false);
        y += 15;
    }
    drawLegend(g, w, lastY + 14, lastY + 20,
               {{"Samples", t.fader}, {"Plugins", t.good}, {"FX", t.multi}, {"Mix", t.textDim}, {"Other", dimmed}});

    g.setFont(label);
    g.setColour(t.accent);
    g.drawText("RAM", 8, lastY + 33, 80, 20, juce::Justification::centredLeft, false);
    g.setFont(small);
    g.setColour(t.text);
    juce::String ram = "-";
    // A total of 0 counts as no reading and leaves the dash. The shift by 20 turns bytes into
    // units of 1,048,576.
    if (memory.total != 0)
        ram = juce::String(static_cast<juce::int64>((memory.total - memory.available) >> 20)) + " of " +
              juce::String(static_cast<juce::int64>(memory.total >> 20)) + " MB";
    g.drawText(ram, 88, lastY + 33, w - 8 - 88, 20, juce::Justification::centredRight, false);
    g.setColour(t.inset);
    g.fillRect(8, lastY + 53, w - 16, 12);
    double const total = memory.total != 0 ? static_cast<double>(memory.total) : 1.0;
    drawSegments(g, 8, lastY + 53, w - 16, 12,
                 {{static_cast<double>(memory.samples) / total, t.fader},
                  {static_cast<double>(memory.plugins) / total, t.good},
                  {static_cast<double>(memory.app) / total, t.textDim},
                  {static_cast<double>(memory.other) / total, dimmed}});
    drawLegend(g, w, lastY + 68, lastY + 74,
               {{"Samples", t.fader}, {"Plugins", t.good}, {"App", t.textDim}, {"System", dimmed}});

    g.setColour(t.line);
    g.fillRect(0, lastY + 86, w, 1);
    g.setFont(small);
    if (plugins.empty()) {
        g.setColour(t.textDim);
        g.drawText("No plugins playing", 8, lastY + 88, w - 16, 17, juce::Justification::centredLeft, false);
    } else {
        int const pw = w - 164;
        // Two rows of 17 pixels are all that fits above the line at lastY + 123.
        for (std::size_t i = 0; i < plugins.size() && i < 2; ++i) {
            PluginLoad const& p = plugins[i];
            int const ty = lastY + 88 + 17 * static_cast<int>(i);
            g.setColour(t.text);
            drawTextFitted(g, utf8(p.name), 8, ty, 98, 17, juce::Justification::centredLeft, 1);
            g.setColour(t.inset);
            g.fillRect(112, ty + 4, pw, 10);
            // Only the bar is clamped; the number beside it shows the load as it is.
            float const share = std::clamp(p.load, 0.0f, 1.0f);
            // The colour turns at four fifths of the plug-in's own limit: with a limit of 0.5,
            // from a load of 0.4 on.
            g.setColour(share < 0.8f * p.limit ? t.good : t.warn);
            g.fillRect(juce::Rectangle<float>(112.0f, static_cast<float>(ty + 4), share * static_cast<float>(pw), 10.0f));
            g.setColour(t.warn);
            int const mx = 112 + static_cast<int>(std::lround(pw * static_cast<double>(p.limit)));
            // Five dashes, 2 pixels high with 1 between them, reaching a little above and below
            // the bar to mark the limit.
            for (int dy = ty + 2; dy <= ty + 14; dy += 3)
                g.fillRect(mx, dy, 1, 2);
            g.setColour(t.text);
            g.setFont(small);
            g.drawText(juce::String(percent(p.load)) + "%", w - 48, ty, 40, 17, juce::Justification::centredRight,
                       false);
        }
    }
    g.setColour(t.line);
    g.fillRect(0, lastY + 123, w, 1);

    int const by = lastY + 124;
    g.setFont(small);
    g.setColour(dropouts > 0 ? t.warn : t.textDim);
    g.drawText("Dropouts " + juce::String(dropouts), 8, by, 110, 20, juce::Justification::centredLeft, false);
    g.setColour(t.textDim);
    // -1 is the field's starting value and means there is nothing to show. The C is a string apart
    // from the degree sign's bytes, as a hex escape would take it in as another digit.
    if (temperature != -1)
        g.drawText(juce::String(temperature) + juce::String::fromUTF8("\xc2\xb0") + "C", 118, by, 50, 20,
                   juce::Justification::centredLeft, false);
    g.drawText(utf8("Card " + cardText), 168, by, w - 8 - 168, 20, juce::Justification::centredRight, false);
}

}  // namespace orvl
