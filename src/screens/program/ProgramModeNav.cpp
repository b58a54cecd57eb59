/*
 * Keeps the program edit screen's cursor and turns control movements into reads and writes of
 * program, keygroup, pad and layer values. A turn goes through edit(), which finds the parameter
 * with focusPrm(), steps the focused value and hands the result to apply(), which clamps it and
 * writes it to the targets or the program. The meaning of row depends on tab, while focus, allPads
 * and selection decide which pads or keygroups an edit reaches. The program and its pads are
 * looked up by id on each call, and a value that cannot be read travels as NaN.
 */
#include "screens/program/ProgramModeNav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model/Project.h"
#include "model/Sample.h"

namespace orvl {

namespace {

// NaN compares unequal even to itself, so it has to be tested with isnan(); apply() and pcApply()
// ignore it.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

int id(Prm p) { return static_cast<int>(p); }
// Relies on the per-layer parameters holding ids 1 to 9 of Prm without a gap.
bool isLayerPrm(Prm p) { return id(p) >= 1 && id(p) <= 9; }

Prm cellPrm(int kind) {
    switch (kind) {
        case 0: return Prm::Sample;
        case 1: return Prm::VelLow;
        case 2: return Prm::VelHigh;
        case 3: return Prm::Tune;
        case 4: return Prm::LayerLevel;
        case 5: return Prm::Slice;
        default: return Prm::None;
    }
}

// Entries 0 or more first in their order, the empty ones (-1) after them.
std::array<std::int16_t, 4> packed(std::array<std::int16_t, 4> list) {
    // Stable, so the filled entries keep their order: {-1, 5, -1, 9} becomes {5, 9, -1, -1}.
    std::stable_partition(list.begin(), list.end(), [](std::int16_t e) { return e >= 0; });
    return list;
}

// Hue in degrees, saturation and value 0 to 1, packed as 0xRRGGBB. For (210, 1, 1) the sector is
// 3.5 and x is 0.5, so case 3 gives green 0.5 and blue 1: 0x0080FF.
std::uint32_t rgbOf(float h, float s, float v) {
    h = std::fmod(h, 360.0f);
    // fmod keeps the sign of its argument, so -30 stays -30 and needs the turn added to become
    // 330.
    if (h < 0)
        h += 360.0f;
    float const c = v * s;
    float const sector = h / 60.0f;
    float const x = c * (1.0f - std::fabs(std::fmod(sector, 2.0f) - 1.0f));
    float r = 0, g = 0, b = 0;
    // The remainder matters when a tiny negative hue plus 360 rounds to exactly 360: sector 6 then
    // wraps to 0, which is red.
    switch (static_cast<int>(sector) % 6) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    float const m = v - c;
    auto byte = [m](float ch) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(ch + m, 0.0f, 1.0f) * 255.0f));
    };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

}  // namespace

char const* tabName(PTab t) {
    static constexpr char const* kNames[] = {"SAMPLES", "GLOBAL", "AMP",      "FILTER", "F.ENV",  "ROUTE",
                                             "FX",      "MIX",    "KEYS",     "SETTINGS", "COLORS", "WARP"};
    // The names follow the order of PTab. A value past the table gives an empty string.
    auto const i = static_cast<std::size_t>(t);
    return i < std::size(kNames) ? kNames[i] : "";
}

// The order is the order of the rows on the screen, because focusPrm() indexes this list with row.
std::vector<Prm> fieldsFor(PTab t) {
    switch (t) {
        case PTab::Global: return {Prm::LayerPlay, Prm::SimultPlay, Prm::MuteTarget};
        case PTab::Amp: return {Prm::AmpEnvMode, Prm::AmpDecayFrom};
        case PTab::Filter: return {Prm::FilterType};
        case PTab::Fenv: return {Prm::FenvMode, Prm::FenvDecayFrom};
        case PTab::Route: return {Prm::Output};
        case PTab::Settings: return {Prm::ProgramTune, Prm::ProgramFine, Prm::ProgramVoices};
        case PTab::Colors: return {Prm::Colors, Prm::Color, Prm::Hit, Prm::UnusedPads, Prm::FollowTrack};
        case PTab::Warp: return {Prm::WarpOn, Prm::Bpm, Prm::BpmSync, Prm::WarpMode};
        default: return {};
    }
}

// Returns references to static lists, so callers may keep them. A keygroup program has no Warp tab
// and gets Keys in place of Settings, the same rules setTab() enforces. A group other than 1 or 2
// gets the empty list.
std::vector<PTab> const& groupTabs(int group, bool keygroupProgram, bool programSide) {
    using T = PTab;
    static std::vector<PTab> const padF2{T::Global, T::Samples, T::Warp, T::Amp, T::Filter, T::Fenv};
    static std::vector<PTab> const padF2kg{T::Global, T::Samples, T::Amp, T::Filter, T::Fenv};
    static std::vector<PTab> const progF2{T::Settings, T::Colors};
    static std::vector<PTab> const progF2kg{T::Keys, T::Colors};
    static std::vector<PTab> const padF3{T::Route, T::Fx};
    static std::vector<PTab> const progF3{T::Fx, T::Mix};
    static std::vector<PTab> const none;
    if (group == 1)
        return programSide ? (keygroupProgram ? progF2kg : progF2) : (keygroupProgram ? padF2kg : padF2);
    if (group == 2)
        return programSide ? progF3 : padF3;
    return none;
}

// --- lookups ----------------------------------------------------------------------------------------

Program const* ProgramModeNav::program() const {
    // The cast picks the const overload of the lookup; programToEdit() goes through the other one.
    // Reads elsewhere in this class use the same cast.
    return project ? static_cast<Project const*>(project)->findProgram(programId) : nullptr;
}

Program* ProgramModeNav::programToEdit() const { return project ? project->findProgram(programId) : nullptr; }

Pad const* ProgramModeNav::pad() const {
    return project ? static_cast<Project const*>(project)->findPad(programId, focus) : nullptr;
}

Pad* ProgramModeNav::padToEdit() const { return project ? project->findPad(programId, focus) : nullptr; }

bool ProgramModeNav::keygroupProgram() const {
    Program const* p = program();
    return p && p->type == ProgramType::Keygroup;
}

std::uint32_t ProgramModeNav::shownColour() const {
    Program const* p = program();
    if (!p)
        return 0;
    // With a universal colour the program holds what is shown; otherwise it is the nav's own
    // working colour, which setTab() loads from the focused pad.
    return p->universal ? p->color : colour;
}

// --- tabs and focus ---------------------------------------------------------------------------------

void ProgramModeNav::setTab(PTab t) {
    // A row of the old tab means nothing on the new one.
    row = 0;
    // Fx exists on both the pad and the program side, so the side stays as it is and the tab is
    // remembered for that side.
    if (t == PTab::Fx) {
        tab = t;
        (programSide ? lastProgramTab : lastPadTab) = t;
        return;
    }
    bool const kg = keygroupProgram();
    int const n = static_cast<int>(t);
    // 7 to 10 are Mix, Keys, Settings and Colors, the tabs of the program side. A reordered PTab
    // would break this range.
    if (n >= 7 && n <= 10) {
        programSide = true;
        if (t == PTab::Keys || t == PTab::Settings) {
            // Keys and Settings stand in for each other: whichever is asked for, a keygroup
            // program opens Keys and a drum program Settings. The Keys cursor starts on the
            // focused keygroup.
            t = kg ? PTab::Keys : PTab::Settings;
            if (kg)
                row = focus;
        }
        if (t == PTab::Colors)
            if (Program const* p = program())
                colour = focus >= 0 && focus < Program::kPads && !p->universal
                             ? p->padColor[static_cast<std::size_t>(focus)]
                             : p->color;
        tab = t;
        lastProgramTab = t;
        return;
    }
    programSide = false;
    // Keygroup programs have no Warp tab, so the request lands on Samples.
    if (t == PTab::Warp && kg)
        t = PTab::Samples;
    tab = t;
    lastPadTab = t;
}

// Tells a keygroup row (0) from the rows that follow the list (1, 2, 3). With five keygroups, rows
// 0 to 4 give 0, row 5 gives 1, row 6 gives 2 and anything beyond gives 3, the row on which edit()
// changes the bend.
int ProgramModeNav::keysRow() const {
    Program const* p = program();
    int const count = p && p->type == ProgramType::Keygroup ? static_cast<int>(p->keygroups.size()) : Program::kPads;
    if (row < count)
        return 0;
    return row == count ? 1 : row == count + 1 ? 2 : 3;
}

// Lists the cursor stops in row order: a sample and a slice cell per layer, then one sample cell
// for the next empty slot, where a layer can be added. Two layers give five cells. Without a pad
// there is still one cell, so the callers' clamps to size() - 1 stay valid.
std::vector<std::pair<int, int>> ProgramModeNav::layerCells() const {
    Pad const* p = pad();
    int const layers = p ? static_cast<int>(p->layers.size()) : 0;
    std::vector<std::pair<int, int>> cells;
    for (int slot = 0; slot < kMaxLayers; ++slot) {
        cells.emplace_back(slot, kSampleCell);
        if (slot >= layers)
            break;
        cells.emplace_back(slot, kSliceCell);
    }
    return cells;
}

// The result can be the empty slot after the last layer, so it has to be checked against
// layers.size() before it is used as an index.
int ProgramModeNav::layerRow() const {
    auto const cells = layerCells();
    int const i = std::clamp(row, 0, static_cast<int>(cells.size()) - 1);
    return cells[static_cast<std::size_t>(i)].first;
}

// Puts the cursor back after layers came or went: on the same cell, else on the first cell of the
// same slot, else on the nearest row. When the second of two layers is removed from its slice
// cell, the cursor falls to slot 1's sample cell, row 2.
void ProgramModeNav::clampLayerFocus(std::pair<int, int> cell) {
    if (tab != PTab::Samples)
        return;
    auto const cells = layerCells();
    auto exact = std::find(cells.begin(), cells.end(), cell);
    if (exact == cells.end())
        exact = std::find_if(cells.begin(), cells.end(), [&](auto const& c) { return c.first == cell.first; });
    row = exact != cells.end() ? static_cast<int>(exact - cells.begin())
                               : std::clamp(row, 0, static_cast<int>(cells.size()) - 1);
}

Prm ProgramModeNav::focusPrm() const {
    switch (tab) {
        case PTab::Samples: {
            auto const cells = layerCells();
            int const i = std::clamp(row, 0, static_cast<int>(cells.size()) - 1);
            return cellPrm(cells[static_cast<std::size_t>(i)].second);
        }
        case PTab::Mix: return Prm::Level;
        case PTab::Fx:
        case PTab::Keys: return Prm::None;
        case PTab::Amp:
        case PTab::Fenv: {
            // The envelope modes exist on One Shot pads only.
            Pad const* p = pad();
            if (!p || p->trig != 0)
                return Prm::None;
            break;
        }
        default: break;
    }
    auto const fields = fieldsFor(tab);
    if (fields.empty())
        return Prm::None;
    // The clamp keeps a row beyond a short list, such as Filter's single field, on the last entry.
    return fields[static_cast<std::size_t>(std::clamp(row, 0, static_cast<int>(fields.size()) - 1))];
}

Prm ProgramModeNav::controlFor(int knob, bool shift) const {
    using P = Prm;
    constexpr P o = P::None;
    // Knobs 1 to 3, the same with SHIFT, then the slider.
    static constexpr P kControls[12][7] = {
        {P::Tune, P::LayerPan, P::VelLow, P::Fine, P::Reverse, P::VelHigh, P::LayerLevel},
        {P::SamplePlay, P::MuteGroup, P::Pan, P::Voices, P::PolyLimit, P::VelLevel, P::Level},
        {P::AmpAttack, P::AmpDecay, P::AmpRelease, P::AmpHold, P::AmpSustain, P::VelAttack, P::VelStart},
        {P::Cutoff, P::Resonance, P::EnvAmount, P::KeyTrack, P::VelCutoff, P::VelEnv, o},
        {P::FenvAttack, P::FenvDecay, P::EnvAmount, P::FenvHold, P::FenvSustain, P::FenvRelease, P::VelEnv},
        {P::FxSend1, P::FxSend2, o, P::FxSend3, P::FxSend4, o, o},
        {o, o, o, o, o, o, o},
        {P::Pan, P::FxSend1, P::FxSend2, P::Mute, P::Solo, o, P::Level},
        {P::KeyLow, P::KeyHigh, P::KeyRoot, P::VoiceMode, P::Glide, P::Transpose, o},
        {o, o, o, o, o, o, o},
        {P::Hue, P::Sat, P::Bright, o, o, o, o},
        {P::Stretch, P::Beats, o, o, o, o, o},
    };
    // The table has one line per PTab value in enum order, so a new tab needs a line here and a
    // new bound below.
    auto const t = static_cast<std::size_t>(tab);
    if (t >= 12 || knob < 0 || knob > 3)
        return o;
    // Knob 3 is the slider, in column 6 with or without SHIFT. SHIFT moves the others three
    // columns on: knob 1 on the Amp tab is AmpDecay, with SHIFT column 4, AmpSustain.
    P const p = kControls[t][knob == 3 ? 6 : knob + (shift ? 3 : 0)];
    if ((p == P::Warp || p == P::Beats) && keygroupProgram())
        return o;
    return p;
}

// Gives keygroup indexes for a keygroup program and pad indexes for a drum program. With allPads
// set the marks alone decide, so the focused one is left out if it is not marked, and the list can
// be empty.
std::vector<int> ProgramModeNav::targets() const {
    Program const* p = program();
    if (!p)
        return {};
    bool const kg = p->type == ProgramType::Keygroup;
    if (kg && p->keygroups.empty())
        return {};
    if (!allPads)
        return {focus};
    // The selection has 128 places, so keygroups beyond that cannot be marked.
    int const limit = kg ? std::min<int>(static_cast<int>(p->keygroups.size()), 128) : Program::kPads;
    std::vector<int> list;
    for (int i = 0; i < limit; ++i)
        if (selection[static_cast<std::size_t>(i)])
            list.push_back(i);
    return list;
}

// The focused pad comes first if it counts. The pointers lead straight into the project, so use
// them before anything there is inserted or removed.
std::vector<FxSlot*> ProgramModeNav::fxTargets(int slot) const {
    std::vector<FxSlot*> list;
    if (!program() || slot < 0 || slot > 3)
        return list;
    auto const s = static_cast<std::size_t>(slot);
    // On the program side there is one target, the program's own slot, whatever is marked.
    if (programSide) {
        list.push_back(&programToEdit()->fx[s]);
        return list;
    }
    // The range test comes before the index because focus may lie outside the selection. The loop
    // below skips the focus, so its slot is not listed twice.
    bool const focusedCounts = !allPads || (focus >= 0 && focus < 128 && selection[static_cast<std::size_t>(focus)]);
    if (focusedCounts)
        if (Pad* p = padToEdit())
            list.push_back(&p->fx[s]);
    for (int t : targets())
        if (t != focus)
            if (Pad* p = project->findPad(programId, t))
                list.push_back(&p->fx[s]);
    return list;
}

// --- reading and showing ----------------------------------------------------------------------------

double ProgramModeNav::value(Prm p, int layer) const { return valueAt(focus, p, layer < 0 ? layerRow() : layer); }

// The index means a keygroup for the key range and root, and a pad for what falls through to
// pm::get(). The program-wide values ignore it, and so does Beats, which reads the focused pad.
double ProgramModeNav::valueAt(int index, Prm p, int layer) const {
    Program const* prog = program();
    if (!prog)
        return kNoValue;
    Project const& proj = *project;
    switch (p) {
        case Prm::KeyLow:
        case Prm::KeyHigh:
        case Prm::KeyRoot: {
            if (prog->type != ProgramType::Keygroup || index < 0 ||
                static_cast<std::size_t>(index) >= prog->keygroups.size())
                return kNoValue;
            Keygroup const& k = prog->keygroups[static_cast<std::size_t>(index)];
            if (p == Prm::KeyLow)
                return k.lo;
            if (p == Prm::KeyHigh)
                return k.hi;
            // The root falls back in steps: the first layer's own root if it is 0 or more, then
            // its sample's root, then 60.
            if (k.layers.empty())
                return 60;
            Layer const& first = k.layers.front();
            if (first.root >= 0)
                return first.root;
            Sample const* s = proj.findSample(first.sample);
            return s ? s->root : 60;
        }
        // The coding 0, 1, 2 (not mono, mono, mono with legato) is the one apply() writes back.
        // The legato flag counts only while mono is set.
        case Prm::VoiceMode: return prog->mono ? (prog->legato ? 2 : 1) : 0;
        // Shown at a thousand times the stored value, so 0.25 reads 250; apply() divides again.
        case Prm::Glide: return std::round(prog->glide * 1000.0);
        case Prm::Transpose: return prog->transpose;
        case Prm::ProgramTune: return prog->tune;
        case Prm::ProgramFine: return prog->fine;
        case Prm::ProgramVoices: return prog->voices;
        case Prm::Colors:
        case Prm::Color:
        case Prm::Hit:
        case Prm::UnusedPads:
        case Prm::FollowTrack:
        case Prm::Hue:
        case Prm::Sat:
        case Prm::Bright: return pcValue(p);
        case Prm::Beats: return beatsValue();
        default: break;
    }
    Pad const* pd = proj.findPad(programId, index);
    return pd ? pm::get(*pd, layer, p) : kNoValue;
}

double ProgramModeNav::beatsValue() const {
    Pad const* p = pad();
    // Follows the cursor's layer on the Samples tab and uses the first layer on any other.
    int const l = tab == PTab::Samples ? layerRow() : 0;
    if (!p || l < 0 || static_cast<std::size_t>(l) >= p->layers.size())
        return kNoValue;
    Sample const* s = static_cast<Project const*>(project)->findSample(p->layers[static_cast<std::size_t>(l)].sample);
    if (!s || s->frames == 0)
        return kNoValue;
    // A tempo that is unset, or still equal to the detected one, counts as not chosen by hand.
    if (s->bpm <= 0 || (s->detectedBpm > 0 && s->bpm == s->detectedBpm))
        return 0;  // shown "Detect"
    // A rate of 0 would divide by zero below.
    double const rate = s->rate ? s->rate : 1;
    // 88200 frames at 44100 Hz and 120 BPM are two seconds, so 4 beats. The small addend keeps a
    // product such as 3.9999999 from being floored to 3.
    double const beats = std::floor(s->bpm / 60.0 * static_cast<double>(s->frames) / rate + 0.000001);
    return std::clamp(beats, 0.0, 64.0);
}

std::string ProgramModeNav::text(Prm p, int layer) const { return textAt(focus, p, layer < 0 ? layerRow() : layer); }

std::string ProgramModeNav::textAt(int index, Prm p, int layer) const {
    Project const& proj = *project;
    Pad const* pd = project && program() ? proj.findPad(programId, index) : nullptr;
    // Stays null when the pad lacks that layer, as at the empty slot. Sample then gives an empty
    // text, while a layer whose sample is gone gives "?".
    Layer const* l = pd && layer >= 0 && static_cast<std::size_t>(layer) < pd->layers.size()
                         ? &pd->layers[static_cast<std::size_t>(layer)]
                         : nullptr;
    switch (p) {
        case Prm::None: return "-";
        case Prm::MuteTarget:
        case Prm::SimultPlay: {
            if (!pd)
                return "-";
            std::string s;
            for (std::int16_t e : p == Prm::MuteTarget ? pd->cuts : pd->plays)
                if (e >= 0) {
                    if (!s.empty())
                        s += ' ';
                    s += padLabel(e);
                }
            return s.empty() ? "None" : s;
        }
        case Prm::Sample: {
            if (!l)
                return {};
            Sample const* s = proj.findSample(l->sample);
            return s ? s->name : "?";
        }
        case Prm::PolyLimit:
            if (pd && pd->polyphony == 1)
                return "-";
            break;
        case Prm::Color: {
            char buf[16];
            std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(shownColour() & 0xFFFFFFu));
            return buf;
        }
        case Prm::Slice: {
            if (!l)
                return "-";
            // -2 reads "Pad", and a valid slice is shown counting from 1, so 2 reads "3". -1 and a
            // slice the sample does not have both read "All".
            if (l->sliceN == -2)
                return "Pad";
            Sample const* s = proj.findSample(l->sample);
            if (s && l->sliceN >= 0 && static_cast<std::size_t>(l->sliceN) < s->slices.size())
                return std::to_string(l->sliceN + 1);
            return "All";
        }
        default: break;
    }
    return pm::text(p, valueAt(index, p, layer));
}

// Compares the shown texts, not the numbers, so values that differ by less than the display can
// show do not count as mixed.
bool ProgramModeNav::mixed(Prm p, int layer) const {
    int const n = id(p);
    // apply() handles ids 49 to 54, 58 and 60 to 65 outside the pads, so comparing pads would say
    // nothing about them.
    if (!allPads || n == 27 || (n >= 49 && n <= 65) || n == 71 || !program() || !pad())
        return false;
    if (layer < 0)
        layer = layerRow();
    std::string const mine = textAt(focus, p, layer);
    for (int t : targets()) {
        if (t == focus)
            continue;
        Pad const* other = static_cast<Project const*>(project)->findPad(programId, t);
        if (!other)
            continue;
        // A pad without this layer cannot take the edit, so it is passed over and does not count
        // as different.
        if (isLayerPrm(p) && (layer < 0 || static_cast<std::size_t>(layer) >= other->layers.size()))
            continue;
        if (textAt(t, p, layer) != mine)
            return true;
    }
    return false;
}

// --- colours ----------------------------------------------------------------------------------------

void ProgramModeNav::hsv(float& h, float& s, float& v) const {
    // The reverse of rgbOf(), within the precision of 8 bits: 0x0080FF has blue as its highest
    // channel and gives 60 * ((0 - 0.502) / 1 + 4), about 209.9 degrees.
    std::uint32_t const c = shownColour();
    float const r = static_cast<float>(c >> 16 & 0xFF) / 255.0f;
    float const g = static_cast<float>(c >> 8 & 0xFF) / 255.0f;
    float const b = static_cast<float>(c & 0xFF) / 255.0f;
    float const hi = std::max({r, g, b});
    float const lo = std::min({r, g, b});
    float const d = hi - lo;
    v = hi;
    s = hi > 0 ? d / hi : 0.0f;
    h = 0;
    if (d > 0) {
        if (hi == r)
            h = 60.0f * std::fmod((g - b) / d, 6.0f);
        else if (hi == g)
            h = 60.0f * ((b - r) / d + 2.0f);
        else
            h = 60.0f * ((r - g) / d + 4.0f);
        // Happens when red is highest and blue exceeds green: 0xFF0080 first gives about -30.1,
        // then 329.9.
        if (h < 0)
            h += 360.0f;
    }
    // Keep the hue (and the saturation) while the user turns the colour to grey or black.
    if (c == cacheColour && s == 0) {
        h = hueCache;
        if (v == 0)
            s = satCache;
    }
}

double ProgramModeNav::pcValue(Prm p) const {
    Program const* prog = program();
    if (!prog)
        return kNoValue;
    switch (p) {
        case Prm::Colors: return prog->universal ? 0 : 1;
        case Prm::Hit: return prog->hit;
        case Prm::UnusedPads: return prog->unused;
        case Prm::FollowTrack: return prog->follow ? 1 : 0;
        case Prm::Hue:
        case Prm::Sat:
        case Prm::Bright: {
            float h, s, v;
            hsv(h, s, v);
            // The remainder follows the rounding because 359.7 rounds to 360, which has to read as
            // 0.
            if (p == Prm::Hue)
                return std::fmod(std::round(static_cast<double>(h)), 360.0);
            return p == Prm::Sat ? s : v;
        }
        default: return kNoValue;
    }
}

void ProgramModeNav::pcApply(Prm p, double x) {
    Program* prog = programToEdit();
    if (!prog || std::isnan(x))
        return;
    double const v = pm::clampTo(p, x);
    switch (p) {
        case Prm::Hit: prog->hit = static_cast<std::uint8_t>(v); break;
        case Prm::UnusedPads: prog->unused = static_cast<std::uint8_t>(v); break;
        case Prm::FollowTrack: prog->follow = x >= 0.5; break;
        case Prm::Colors:
            if (x < 0.5) {
                prog->universal = true;
                break;
            }
            prog->universal = false;
            // A pad table that is entirely 0 counts as not set yet and starts from the program's
            // colour, with the working colour to match. If one entry is not 0, the table stays as
            // it was.
            if (std::all_of(prog->padColor.begin(), prog->padColor.end(), [](std::uint32_t c) { return c == 0; })) {
                prog->padColor.fill(prog->color);
                colour = prog->color;
            }
            break;
        case Prm::Hue:
        case Prm::Sat:
        case Prm::Bright: {
            float h, s, b;
            hsv(h, s, b);
            // Back to whole degrees before one component is replaced. Otherwise the 8-bit loss,
            // 210 read back as 209.9, would let the hue creep while Sat or Bright is turned.
            h = std::fmod(std::round(h), 360.0f);
            if (p == Prm::Hue)
                h = static_cast<float>(v);
            else if (p == Prm::Sat)
                s = static_cast<float>(v);
            else
                b = static_cast<float>(v);
            std::uint32_t const c = rgbOf(h, s, b);
            (prog->universal ? prog->color : colour) = c;
            // Remembered together with the exact colour written, so hsv() can give back hue 210
            // after Sat was turned to 0 and the colour itself no longer holds it.
            hueCache = h;
            satCache = s;
            cacheColour = c;
            break;
        }
        default: break;
    }
}

// --- writing ----------------------------------------------------------------------------------------

void ProgramModeNav::apply(Prm p, double x) {
    // The parameter decides where the value goes: Beats to the sample's tempo, the program's tune,
    // fine and voices to the program, two id ranges to the colours and the keygroup and voice
    // settings, and the rest to the target pads through pm::set().
    Program* prog = programToEdit();
    if (!prog || std::isnan(x))
        return;
    int const n = id(p);
    double const v = pm::clampTo(p, x);
    if (p == Prm::Beats) {
        Pad const* pd = pad();
        int const l = tab == PTab::Samples ? layerRow() : 0;
        if (!pd || l < 0 || static_cast<std::size_t>(l) >= pd->layers.size())
            return;
        Layer const& layer = pd->layers[static_cast<std::size_t>(l)];
        Sample const* s = static_cast<Project const*>(project)->findSample(layer.sample);
        if (!s || s->frames == 0)
            return;
        PlayRegion const region = layerRegion(layer, s, s->frames);
        double const now = beatsValue();
        // Below one beat means "Detect": the sample and the region the layer plays are left in
        // detectRequest, and no tempo changes here. If it already reads 0, no request is made.
        if (v < 1) {
            if (now != 0)
                detectRequest = {s->id, region.start, region.end};
            return;
        }
        // Leaves the tempo alone when the beat count would not change, since recomputing it could
        // replace a fractional tempo.
        if (v == std::round(now))
            return;
        double const rate = s->rate ? s->rate : 1;
        double const length = region.end > region.start ? static_cast<double>(region.end - region.start) : 0.0;
        // The tempo that fits v beats into the region: 4 beats over 88200 frames at 44100 Hz give
        // 44100 * 60 * 4 / 88200 = 120. An empty region gives 120 instead of a division by zero.
        double const tempo = length > 0 ? std::clamp(rate * 60.0 * v / length, 20.0, 999.0) : 120.0;
        setSampleTempoIn(*project, s->id, tempo);
        return;
    }
    if (p == Prm::ProgramTune || p == Prm::ProgramFine || p == Prm::ProgramVoices) {
        (p == Prm::ProgramTune ? prog->tune : p == Prm::ProgramFine ? prog->fine : prog->voices) =
            static_cast<std::int32_t>(v);
        return;
    }
    if (n == 58 || (n >= 60 && n <= 65)) {
        // Passes the raw x, since pcApply() does its own clamping.
        pcApply(p, x);
        return;
    }
    if (n >= 49 && n <= 54) {
        if (p == Prm::Glide)
            prog->glide = static_cast<float>(v / 1000.0);
        else if (p == Prm::Transpose)
            prog->transpose = static_cast<std::int32_t>(v);
        else if (p == Prm::VoiceMode) {
            prog->mono = v > 0;
            // Legato goes with mode 2 alone, so choosing mode 0 or 1 clears it.
            prog->legato = v == 2;
        } else if (prog->type == ProgramType::Keygroup) {
            auto const note = static_cast<std::uint8_t>(v);
            for (int t : targets()) {
                if (t < 0 || static_cast<std::size_t>(t) >= prog->keygroups.size())
                    continue;
                Keygroup& k = prog->keygroups[static_cast<std::size_t>(t)];
                if (p == Prm::KeyLow) {
                    k.lo = note;
                    // Moving one end past the other takes the other along, so lo never ends up
                    // above hi: low set to 80 on a range of 60 to 72 gives 80 to 80.
                    k.hi = std::max(k.hi, note);
                } else if (p == Prm::KeyHigh) {
                    k.hi = note;
                    k.lo = std::min(k.lo, note);
                } else {
                    // Written to all layers of the keygroup, so the first layer's root, which
                    // valueAt() shows, speaks for the others too.
                    for (Layer& l : k.layers)
                        l.root = static_cast<std::int8_t>(note);
                }
            }
        }
        return;
    }
    int const l = layerRow();
    // A target without the cursor's layer is skipped for layer parameters, so editing layer 3 does
    // not add one to a pad that has two.
    for (int t : targets()) {
        Pad* pd = project->findPad(programId, t);
        if (!pd || (isLayerPrm(p) && (l < 0 || static_cast<std::size_t>(l) >= pd->layers.size())))
            continue;
        pm::set(*pd, l, p, x);
    }
}

void ProgramModeNav::edit(int detents) {
    Program* prog = programToEdit();
    if (!prog)
        return;
    if (tab == PTab::Keys) {
        if (keysRow() == 3) {
            // The bend is stored as 0 to 1 and turned in twelfths: 0.5 is step 6, and one detent
            // up stores 7/12. Rounding first brings a value between steps onto the grid.
            double const old = std::round(std::clamp(static_cast<double>(prog->bend), 0.0, 1.0) * 12.0);
            prog->bend = static_cast<float>(std::clamp(old + detents, 0.0, 12.0) / 12.0);
        }
        return;
    }
    Prm const p = focusPrm();
    Pad const* pd = pad();
    switch (p) {
        case Prm::MuteTarget:
        case Prm::SimultPlay: {
            // Turning down takes pads off the list; turning up does nothing here.
            if (detents >= 0 || !pd)
                return;
            auto list = p == Prm::MuteTarget ? pd->cuts : pd->plays;
            // Searches from the back to remove the last filled entry: {3, 7, -1, -1} becomes {3,
            // -1, -1, -1}.
            for (int i = 3; i >= 0; --i)
                if (list[static_cast<std::size_t>(i)] >= 0) {
                    list[static_cast<std::size_t>(i)] = Pad::kNoPad;
                    break;
                }
            (p == Prm::MuteTarget ? padToEdit()->cuts : padToEdit()->plays) = list;
            // Passes the list to the other targets. The focused pad was written just above,
            // because copyPadList() leaves it out.
            copyPadList(p, list);
            return;
        }
        case Prm::Tune:
        case Prm::Fine:
            if (pd && prog->type == ProgramType::Drum && pd->warp && pd->warpAlgo != Pad::kWarpAlgoOther) {
                warpTuneNotice = true;  // pitch-mode warp owns the pitch
                return;
            }
            break;
        case Prm::ProgramTune:
        case Prm::ProgramFine:
        // Handled before the pad path below, so these program values can be turned even when no
        // pad is found.
        case Prm::ProgramVoices: apply(p, pm::stepped(p, value(p), detents)); return;
        case Prm::Colors:
        case Prm::Hit:
        case Prm::UnusedPads:
        case Prm::FollowTrack:
        case Prm::Hue:
        case Prm::Sat:
        case Prm::Bright: pcApply(p, pm::stepped(p, pcValue(p), detents)); return;
        case Prm::Color: return;  // picked from the swatches on the screen
        case Prm::Bpm: {
            if (detents == 0 || !pd)
                return;
            double t = pd->sampleBpm > 20 ? pd->sampleBpm : 120.0;
            // Rounds against the direction of the turn, so a fractional tempo goes to the next
            // whole number: from 120.5 one detent up gives 120 + 1 = 121, one down 121 - 1 = 120.
            t = (detents < 1 ? std::ceil(t) : std::floor(t)) + detents;
            t = std::clamp(t, 21.0, 999.0);
            // When the first layer's sample exists the tempo is set through that sample; the pad's
            // own field is written directly only when there is none.
            if (!pd->layers.empty() && static_cast<Project const*>(project)->findSample(pd->layers.front().sample))
                setSampleTempoIn(*project, pd->layers.front().sample, t);
            else
                padToEdit()->sampleBpm = t;
            return;
        }
        case Prm::Slice: {
            int const l = layerRow();
            if (detents == 0 || !pd || l < 0 || static_cast<std::size_t>(l) >= pd->layers.size())
                return;
            Layer const& layer = pd->layers[static_cast<std::size_t>(l)];
            Sample const* s = static_cast<Project const*>(project)->findSample(layer.sample);
            int next;
            if (!s) {
                // Without the sample its slice count is unknown, which leaves "Pad" and "All".
                next = detents < 0 ? -2 : -1;
            } else {
                int const count = static_cast<int>(s->slices.size());
                int cur = layer.sliceN;
                if (cur >= count || cur < -2)
                    cur = -1;  // a slice the sample does not have reads as the whole sample
                // The order is -2 (Pad), -1 (All), then the slices. Each call moves one place
                // whatever the size of detents, and it stops at -2 and at the last slice; a sample
                // with no slices stops at -1.
                if (detents > 0)
                    next = cur == -2 ? -1 : cur == -1 ? (count > 0 ? 0 : -1) : std::min(cur + 1, count - 1);
                else
                    next = cur > 0 ? cur - 1 : cur == 0 ? -1 : -2;
            }
            apply(p, next);
            return;
        }
        default: break;
    }
    if (id(p) <= 1 || !pd)
        return;
    double const now = pm::get(*pd, layerRow(), p);
    if (std::isnan(now))
        return;
    // The other targets receive the focused pad's new value. They do not each move by the detents
    // from their own.
    apply(p, pm::stepped(p, now, detents));
}

// Replaces the layer's sample if the layer exists, adds a layer if it does not, and removes the
// layer when the id is 0. Each target pad goes by its own layer count, so one call can replace on
// one pad and add on another.
void ProgramModeNav::assignSample(std::uint32_t sampleId, int layer) {
    if (!program())
        return;
    if (layer < 0)
        layer = layerRow();
    auto const cells = layerCells();
    // Noted before the loop, because the edits change the list of cells that row points into.
    std::pair<int, int> cell = cells[static_cast<std::size_t>(std::clamp(row, 0, static_cast<int>(cells.size()) - 1))];
    // A new layer goes to the end of the pad, not to the slot asked for: layer 5 on a pad with two
    // layers becomes slot 2, so the cursor is sent there.
    if (Pad const* pd = pad(); pd && sampleId != 0 && static_cast<int>(pd->layers.size()) < layer)
        cell = {static_cast<int>(pd->layers.size()), kSampleCell};
    Sample const* s = static_cast<Project const*>(project)->findSample(sampleId);
    // Copied first: the sample list does not move, but keep the fields apart from the pads' edits.
    Sample const none;
    Sample const& from = s ? *s : none;
    LoopShape const shape = s ? s->shape : LoopShape{};
    double const bpm = s ? s->bpm : 0.0;
    for (int t : targets()) {
        Pad* pd = project->findPad(programId, t);
        if (!pd)
            continue;
        // The first layer's sample also sets the pad's tempo, provided the sample has one above
        // 20.
        if (layer == 0 && s && bpm > 20)
            pd->sampleBpm = bpm;
        auto const count = static_cast<int>(pd->layers.size());
        auto fill = [&](Layer& l) {
            // Takes the region and the loop from the sample; an id that is not in the project
            // leaves them at zero or their defaults.
            l.sample = sampleId;
            l.sliceStart = s ? from.start : 0;
            l.sliceEnd = s ? from.end : 0;
            l.sliceLoopStart = s ? from.loopAt : 0;
            l.lm = s ? from.lm : LoopMode{0};
            l.shape = shape;
        };
        if (sampleId != 0 && layer < count) {
            // Velocity range, tuning, level and pan of the layer survive the change of sample. The
            // slice points belonged to the old sample, and a slice number goes back to the whole
            // sample; -2 is kept.
            Layer& l = pd->layers[static_cast<std::size_t>(layer)];
            fill(l);
            l.slicePts.clear();
            if (l.sliceN != -2)
                l.sliceN = -1;
        } else if (sampleId != 0) {
            if (count >= kMaxLayers)
                continue;  // a pad holds at most eight layers
            Layer l;
            fill(l);
            l.velLow = 0;
            l.velHigh = 127;
            l.semitone = 0;
            l.cents = 0;
            l.gain = 1.0f;
            l.pan = 0.0f;
            l.rev = false;
            l.sliceN = -1;
            l.ktrk = true;
            // Takes over the first layer's root, so the layers of a keygroup keep a common root.
            // For a first layer, -1 lets valueAt() fall back to the sample's root.
            l.root = pd->layers.empty() ? std::int8_t{-1} : pd->layers.front().root;
            pd->layers.push_back(std::move(l));
        } else if (layer < count) {
            pd->layers.erase(pd->layers.begin() + layer);
        }
    }
    // Comes after the loop because it compares the cell with the layers as they are now.
    clampLayerFocus(cell);
}

void ProgramModeNav::copyPadList(Prm p, std::array<std::int16_t, 4> const& list) {
    for (int t : targets()) {
        if (t == focus)
            continue;
        Pad* pd = project->findPad(programId, t);
        if (!pd)
            continue;
        auto mine = list;
        // A pad must not name itself. Copying {9, 5, -1, -1} to pad 9 empties the first entry, and
        // packed() closes the gap to {5, -1, -1, -1}.
        for (std::int16_t& e : mine)
            if (e == t)
                e = Pad::kNoPad;
        (p == Prm::MuteTarget ? pd->cuts : pd->plays) = packed(mine);
    }
}

void ProgramModeNav::addKeygroup() {
    Program* prog = programToEdit();
    // The limit of 128 matches the places in the selection.
    if (!prog || prog->type != ProgramType::Keygroup || prog->keygroups.size() >= 128)
        return;
    auto const count = static_cast<int>(prog->keygroups.size());
    Keygroup k;
    k.hi = 127;
    k.lo = 0;
    // The new range starts just above the focused keygroup and runs to the top: after 36 to 59 it
    // is 60 to 127. The min keeps it at 127 when the focused range already ends there.
    if (focus >= 0 && focus < count)
        k.lo = static_cast<std::uint8_t>(std::min(prog->keygroups[static_cast<std::size_t>(focus)].hi + 1, 127));
    int const at = std::clamp(focus + 1, 0, count);
    prog->keygroups.insert(prog->keygroups.begin() + at, k);
    // Shifts the marks up with their keygroups, from the top down so that each is read before it
    // is overwritten. The mark lost at 127 belonged to no keygroup, since there were fewer than
    // 128.
    for (int i = 127; i > at; --i)
        selection[static_cast<std::size_t>(i)] = selection[static_cast<std::size_t>(i - 1)];
    selection[static_cast<std::size_t>(at)] = true;
    // Both move to the new keygroup, because on the Keys tab the row is the place in the keygroup
    // list.
    focus = row = at;
}

}  // namespace orvl
