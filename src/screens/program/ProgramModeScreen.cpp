/*
 * Turns encoder turns, pushes, soft keys, pad hits and knob moves into focus changes and edits on
 * `nav`, which writes them to the project. Handlers that act on an input call sync() first, so
 * that focus and row fit the current program before they are used. An edit may leave a notice or a
 * tempo request in `nav`; afterEdit() picks it up and can start a worker, and tick() later joins
 * that worker and stores the tempo. Opening the effect browser sets `reenter_`, and tick() turns
 * editing back on once this screen is on top again.
 */
#include "screens/program/ProgramModeScreen.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "engine/Detect.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "model/Sample.h"
#include "platform/Log.h"
#include "plugins/FxPlugin.h"
#include "screens/DiskJob.h"
#include "screens/ScreenHost.h"
#include "screens/mixer/FxSlotDraw.h"
#include "screens/program/PluginProgramScreen.h"
#include "screens/program/ProgramDraw.h"
#include "ui/Overlay.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

// The casts keep the low byte of each shift, so bits above 0xRRGGBB are ignored and the colour
// comes out opaque.
juce::Colour colourOf(std::uint32_t rgb) {
    return juce::Colour(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                        static_cast<std::uint8_t>(rgb));
}

// Alpha is dropped, which lets the result be compared directly with a stored 0xRRGGBB value, as
// stepSwatch() does.
std::uint32_t rgbOf(juce::Colour c) {
    return static_cast<std::uint32_t>(c.getRed()) << 16 | static_cast<std::uint32_t>(c.getGreen()) << 8 |
           c.getBlue();
}

// knob() asks this before Tune and Fine: on such a pad the knob raises a notice and leaves the
// value as it was.
bool pitchWarped(Program const& program, Pad const& pad) {
    return program.type == ProgramType::Drum && pad.warp && pad.warpAlgo != Pad::kWarpAlgoOther;
}

}  // namespace

ProgramModeScreenA::ProgramModeScreenA(ScreenHost& host, ProgramModeLinks links)
    : host_(host), links_(std::move(links)) {
    // The pointer is taken once, here; sync() afterwards follows only the program id.
    nav.project = &host_.project();
    fxPick.title = "FX";
    // The slots are looked up at each call, so the picker follows the current row and targets. The
    // row is clamped because it is shared by all tabs and may exceed 3 on another one.
    fxPick.slots = [this] { return nav.fxTargets(std::clamp(nav.row, 0, 3)); };
}

ProgramModeScreenA::~ProgramModeScreenA() {
    // The worker writes `detected_` through `this`, so it has to end before the members go away.
    detect_.join();
}

// --- following the program ---------------------------------------------------------------------------

void ProgramModeScreenA::sync() {
    std::uint32_t const id = host_.currentProgramId();
    if (id == nav.programId)
        return;
    // The focused cell must be read while `nav` still points at the old program; after the id
    // changes, layerCells() describes the new one. clampLayerFocus() then takes that (layer, kind)
    // pair to the new program.
    auto const cells = nav.layerCells();
    auto const cell = cells[static_cast<std::size_t>(std::clamp(nav.row, 0, static_cast<int>(cells.size()) - 1))];
    nav.programId = id;
    bool const kg = nav.keygroupProgram();
    // With no keygroups the upper bound would be -1; the max keeps the range valid and the focus
    // at 0.
    if (kg)
        nav.focus = std::clamp(nav.focus, 0, std::max(0, static_cast<int>(nav.program()->keygroups.size()) - 1));
    nav.clampLayerFocus(cell);
    // Keys belongs to keygroup programs, Settings and Warp to the others. A tab that no longer
    // suits the new program goes through setTab() again instead of staying as it is.
    if (kg) {
        if (nav.tab == PTab::Keys)
            nav.row = nav.focus;
        else if (nav.tab == PTab::Settings || nav.tab == PTab::Warp)
            nav.setTab(nav.tab);
    } else if (nav.tab == PTab::Keys) {
        nav.setTab(nav.tab);
    }
}

bool ProgramModeScreenA::fxWithProgram() const { return nav.tab == PTab::Fx && nav.program(); }

// Returns INT_MIN when there is no layer under the focus, so two readings without a layer compare
// equal and logTune() stays silent.
int ProgramModeScreenA::layerTune() const {
    Pad const* p = nav.pad();
    int const l = nav.layerRow();
    if (!p || l < 0 || static_cast<std::size_t>(l) >= p->layers.size())
        return INT_MIN;
    return p->layers[static_cast<std::size_t>(l)].semitone;
}

// `before` has to come from layerTune() ahead of the edit; equal readings log nothing, so a knob
// move that ends on the same semitone leaves no line.
void ProgramModeScreenA::logTune(int before, char const* how) const {
    int const after = layerTune();
    if (after == before)
        return;
    // Sixteen pads make one bank letter: focus 18 gives 18 / 16 = 1, so B, and 18 % 16 + 1 = 3,
    // logged as B03.
    logLine("program: %c%02d layer %d tune %+d -> %+d (%s)",
            static_cast<char>('A' + nav.focus / 16), nav.focus % 16 + 1, nav.layerRow() + 1, before, after, how);
}

// --- the encoder -------------------------------------------------------------------------------------

void ProgramModeScreenA::storeColour(std::uint32_t rgb) {
    // In one-colour mode the colour goes straight into the program. In per-pad mode it only
    // becomes the current paint in `nav.colour`, and a pad takes it when pad() handles a hit.
    Program* p = nav.programToEdit();
    if (!p)
        return;
    (p->universal ? p->color : nav.colour) = rgb & 0xFFFFFFu;
}

void ProgramModeScreenA::stepSwatch(int n, bool rows) {
    std::uint32_t const now = nav.shownColour();
    int const nearest = nearestSwatch(colourOf(now));
    int index;
    if (rows) {
        // The 96 swatches lie 16 to a row. The size of n does not count here, only its direction,
        // and a move past the first or last row is refused: from 90, one row down would be 106, so
        // the colour stays.
        index = nearest + (n < 1 ? -16 : 16);
        if (index < 0 || index > 95)
            return;
    } else {
        // Example with nearest swatch 20 and a colour that is not on it: n = 1 gives 21, less 1,
        // so 20; n = 3 gives 22; n = -1 gives 19, plus 1, so 20 again.
        index = nearest + n;
        // Off the swatches, the first detent lands on the nearest one.
        if (rgbOf(swatchColour(nearest)) != now)
            index += n >= 1 ? -1 : 1;
        index = std::clamp(index, 0, 95);
    }
    storeColour(rgbOf(swatchColour(index)));
}

void ProgramModeScreenA::encoder(int n) {
    sync();
    if (nav.tab == PTab::Fx) {
        if (nav.program() && n != 0) {
            // Set before the browser opens, so that tick() resumes editing when the browser has
            // closed.
            reenter_ = true;
            host_.open(kOpenFxBrowse, &fxPick, {.value = 0});
        }
        return;
    }
    if (nav.tab == PTab::Colors) {
        // n is tested first because colorsLocked() is more than a query: it can show a message or
        // copy the default colours into the program.
        if (n == 0 || colorsLocked(false))
            return;
        if (nav.focusPrm() == Prm::Color)
            stepSwatch(n, false);
        else
            nav.edit(n);
        return;
    }
    // A turn between two pushes breaks the pair, so the next push counts as a first one.
    samplesPushMs_ = 0;
    int const before = layerTune();
    nav.edit(n);
    logTune(before, "encoder");
    afterEdit();
}

// Moves the focus and changes no values. Both push times are cleared, because a double push must
// not span a move to another row.
void ProgramModeScreenA::shiftEncoder(int n) {
    sync();
    fxPushMs_ = 0;
    samplesPushMs_ = 0;
    Program const* p = nav.program();
    bool const kg = nav.keygroupProgram();
    int const count = kg ? static_cast<int>(p->keygroups.size()) : Program::kPads;
    switch (nav.tab) {
        case PTab::Keys:
            // Three more rows follow the keygroups, so 4 keygroups give rows 0 to 6. On those
            // extra rows `nav.focus` keeps the last keygroup it had.
            nav.row = std::clamp(nav.row + n, 0, count + 2);
            if (nav.row < count)
                nav.focus = nav.row;
            return;
        case PTab::Mix: {
            // The focus stays inside its bank of 16: from pad 30, n = 5 stops at 31. With 20
            // keygroups the same turn ends at 19, and the outer max covers a program with none.
            int const bank = nav.focus / 16;
            int const pos = std::clamp(nav.focus % 16 + n, 0, 15);
            nav.focus = std::max(0, std::min(bank * 16 + pos, (p ? count : Program::kPads) - 1));
            return;
        }
        case PTab::Fx: nav.row = std::clamp(nav.row + n, 0, 3); return;
        case PTab::Samples:
            nav.row = std::clamp(nav.row + n, 0, static_cast<int>(nav.layerCells().size()) - 1);
            return;
        default: break;
    }
    if (nav.tab == PTab::Amp || nav.tab == PTab::Fenv) {
        Pad const* pd = nav.pad();
        if (!pd || pd->trig != 0)
            return;  // the envelope modes exist on One Shot pads only
    }
    auto const fields = fieldsFor(nav.tab);
    if (!fields.empty())
        nav.row = std::clamp(nav.row + n, 0, static_cast<int>(fields.size()) - 1);
}

// --- pushes ------------------------------------------------------------------------------------------

void ProgramModeScreenA::push() {
    sync();
    std::uint32_t const now = host_.millis();
    bool layerExists = false;
    if (nav.tab == PTab::Samples) {
        int const l = nav.layerRow();
        Pad const* pd = nav.pad();
        layerExists = pd && l >= 0 && static_cast<std::size_t>(l) < pd->layers.size();
        // A double push needs the same layer, an existing one, within kDoublePushMs. The unsigned
        // subtraction stays right when the millisecond counter wraps.
        if (samplesPushMs_ != 0 && now - samplesPushMs_ < kDoublePushMs && samplesPushLayer_ == l && layerExists) {
            samplesPushMs_ = 0;
            host_.setEditing(false);
            if (links_.layerDoublePress)
                links_.layerDoublePress();
            return;
        }
        // Zero means that no push is pending, so a clock reading of 0 is stored as 1.
        samplesPushMs_ = now != 0 ? now : 1;
        samplesPushLayer_ = l;
    }
    if (host_.editing() && nav.focusPrm() == Prm::Sample) {
        host_.setEditing(false);
        // The push time is handed over only for an existing layer, the same condition a double
        // push has; otherwise the picker gets 0.
        if (links_.openSamplePick)
            links_.openSamplePick(nav.layerRow(), layerExists ? samplesPushMs_ : 0);
        return;
    }
    if (fxWithProgram()) {
        if (fxPushMs_ != 0 && now - fxPushMs_ < kDoublePushMs) {
            fxPushMs_ = 0;
            reenter_ = true;
            host_.setEditing(false);
            host_.open(kOpenFxBrowse, &fxPick, {.value = 0});
        } else {
            fxPushMs_ = now != 0 ? now : 1;  // the edit flag stays: the row is being edited
        }
        return;
    }
    // Only the pitch-bend row may stay in editing. On the other rows the flag is cleared, also on
    // a plain keygroup row, where nothing else happens.
    if (nav.tab == PTab::Keys) {
        int const kind = nav.keysRow();
        if (kind == 3)
            return;  // the edit flag toggles editing of the pitch-bend range
        host_.setEditing(false);
        if (kind == 1)
            nav.addKeygroup();
        else if (kind == 2 && links_.openKeygroupAutoSet)
            links_.openKeygroupAutoSet();
    }
}

// Returns whether the push was used, which is only on an effect row. The pending push time is
// dropped so that a later short push cannot pair with it.
bool ProgramModeScreenA::pushLong() {
    sync();
    if (!fxWithProgram())
        return false;
    fxPushMs_ = 0;
    host_.setEditing(false);
    openPadFx(host_, nav, std::clamp(nav.row, 0, 3));
    return true;
}

// --- soft keys ---------------------------------------------------------------------------------------

void ProgramModeScreenA::softKey(int key, bool shift) {
    sync();
    if (shift) {
        host_.setEditing(false);
        if (key == 0) {
            if (links_.openProgramTools)
                links_.openProgramTools();
        } else if (key == 1) {
            if (links_.openProgramPick)
                links_.openProgramPick();
        } else if (nav.tab == PTab::Colors) {
            setDefaultColors();
        } else {
            // Switching on selects all 128 entries; switching off leaves the selection as it is.
            nav.allPads = !nav.allPads;
            if (nav.allPads)
                nav.selection.set();
        }
        return;
    }
    // While an effect row is edited the soft keys serve the effect, and key 0 is swallowed, so
    // neither tab nor side can change underneath the edit.
    if (fxWithProgram() && host_.editing()) {
        if (key == 1) {
            host_.setEditing(false);
            openPadFx(host_, nav, std::clamp(nav.row, 0, 3));
        } else if (key == 2) {
            fxPick.toggleBypass();
        }
        return;
    }
    host_.setEditing(false);
    if (key == 0) {
        // Each side remembers its own last tab, so this key returns to where that side was left.
        nav.programSide = !nav.programSide;
        nav.setTab(nav.programSide ? nav.lastProgramTab : nav.lastPadTab);
        return;
    }
    auto const& tabs = groupTabs(std::min(key, 2), nav.keygroupProgram(), nav.programSide);
    if (tabs.empty())
        return;
    auto const at = std::find(tabs.begin(), tabs.end(), nav.tab);
    // Steps through the group and wraps: in a group of three, index 2 goes to (2 + 1) % 3 = 0.
    // Coming from a tab outside the group starts at its first tab.
    nav.setTab(at == tabs.end() ? tabs.front() : tabs[static_cast<std::size_t>(at - tabs.begin() + 1) % tabs.size()]);
}

// --- pads --------------------------------------------------------------------------------------------

void ProgramModeScreenA::focusPad(int index) {
    // The cell list depends on the focused pad, so the cell is read before the focus moves and
    // then fitted to the new pad. The index is not checked here; callers pass a valid one.
    auto const cells = nav.layerCells();
    auto const cell = cells[static_cast<std::size_t>(std::clamp(nav.row, 0, static_cast<int>(cells.size()) - 1))];
    nav.focus = index;
    nav.clampLayerFocus(cell);
}

// On COLORS in per-pad mode a hit paints the pad, so it counts as an edit even when the edit flag
// is off.
bool ProgramModeScreenA::padEdits() const {
    if (host_.editing())
        return true;
    Program const* p = nav.program();
    return nav.tab == PTab::Colors && p && !p->universal;
}

void ProgramModeScreenA::pad(int index) {
    sync();
    int const i = index + 16 * host_.padBank();
    Program const* prog = nav.program();
    if (i < 0 || i >= Program::kPads || !prog)
        return;
    Prm const focused = nav.focusPrm();
    if (prog->type == ProgramType::Keygroup) {
        // A pad reaches a keygroup through its note. Where key ranges overlap, the first keygroup
        // in the list wins; a note outside every range changes nothing.
        int const note = pitchedNoteOfPad(i);
        auto const& kgs = prog->keygroups;
        auto const hit = std::find_if(kgs.begin(), kgs.end(), [note](Keygroup const& k) {
            return k.lo <= note && note <= k.hi;
        });
        if (hit != kgs.end()) {
            int const k = static_cast<int>(hit - kgs.begin());
            if (nav.allPads) {
                nav.selection.flip(static_cast<std::size_t>(k));
            } else {
                focusPad(k);
                if (nav.tab == PTab::Keys)
                    nav.row = k;
            }
        }
    } else if (host_.editing() && (focused == Prm::MuteTarget || focused == Prm::SimultPlay) && i != nav.focus) {
        // A hit on another pad toggles it in the focused pad's list instead of moving the focus.
        // When the list has no gap left, a new pad is ignored.
        Pad* own = nav.padToEdit();
        if (own) {
            auto& list = focused == Prm::MuteTarget ? own->cuts : own->plays;
            auto const there = std::find(list.begin(), list.end(), static_cast<std::int16_t>(i));
            if (there != list.end()) {
                *there = Pad::kNoPad;
            } else {
                auto const gap = std::find(list.begin(), list.end(), Pad::kNoPad);
                if (gap != list.end())
                    *gap = static_cast<std::int16_t>(i);
            }
            // Closes the gap a removal leaves, keeping the order: 5, 9, 12, empty with 9 removed
            // becomes 5, 12, empty, empty. Negative entries count as empty.
            std::stable_partition(list.begin(), list.end(), [](std::int16_t e) { return e >= 0; });
            // A copy, so that the list handed to copyPadList() is not a reference into a pad that
            // is being edited.
            auto const copy = list;
            nav.copyPadList(focused, copy);
        }
    } else if (nav.allPads) {
        nav.selection.flip(static_cast<std::size_t>(i));
    } else {
        focusPad(i);
    }
    // Hitting pads paints them on COLORS in per-pad mode.
    if (nav.tab == PTab::Colors && !nav.program()->universal && !colorsLocked(false))
        if (Program* p = nav.programToEdit(); p && !p->universal)
            p->padColor[static_cast<std::size_t>(i)] = nav.colour;
}

// --- knobs and slider --------------------------------------------------------------------------------

void ProgramModeScreenA::knob(KnobEvent const& e) {
    sync();
    if (fxWithProgram() && host_.editing()) {
        // The slider, number 3, has no effect parameter and is ignored here.
        if (e.knob != 3)
            fxPick.knob(e.knob, e.value, e.shift);
        return;
    }
    Prm const p = nav.controlFor(e.knob, e.shift);
    if (nav.tab == PTab::Colors && p != Prm::None && colorsLocked(true))
        return;
    if (p == Prm::None)
        return;
    // Read before apply(), since logTune() needs the semitone from before the change.
    int const before = layerTune();
    Program const* prog = nav.program();
    Pad const* pd = nav.pad();
    if ((p == Prm::Tune || p == Prm::Fine) && prog && pd && pitchWarped(*prog, *pd))
        nav.warpTuneNotice = true;
    else
        nav.apply(p, pm::fromPos(p, e.value / 127.0));
    char how[32];
    std::snprintf(how, sizeof how, "knob %d at %d", e.knob + 1, e.value);
    logTune(before, how);
    afterEdit();
}

// Finds the span of knob positions, 0 to 127, that show the same text as the current value. If
// positions 40 to 43 all give that text, lo is 40 and hi is 43.
bool ProgramModeScreenA::knobRange(int knob, bool shift, int& lo, int& hi) const {
    if (fxWithProgram() && host_.editing())
        return knob != 3 && fxPick.knobRange(knob, shift, lo, hi);
    Prm const p = nav.controlFor(knob, shift);
    if (p == Prm::None)
        return false;
    double const v = nav.value(p);
    if (std::isnan(v))
        return false;
    std::string const now = pm::text(p, v);
    int first = -1, last = -1;
    for (int i = 0; i < 128; ++i)
        if (pm::text(p, pm::fromPos(p, i / 127.0)) == now) {
            if (first < 0)
                first = i;
            last = i;
        }
    // No position gives exactly this text, so the value lies between two steps. The neighbours are
    // returned instead: a position of 0.5 is 63.5, giving 63 and 64.
    if (first < 0) {
        double const pos = std::clamp(pm::toPos(p, v), 0.0, 1.0) * 127.0;
        first = static_cast<int>(std::floor(pos));
        last = static_cast<int>(std::ceil(pos));
    }
    lo = first;
    hi = last;
    return true;
}

bool ProgramModeScreenA::usesSlider() const {
    if (fxWithProgram() && host_.editing())
        return false;
    // Tabs 0 to 7 are Samples to Mix; the tabs numbered above them do not use the slider.
    return static_cast<int>(nav.tab) <= 7 && nav.controlFor(3, false) != Prm::None;
}

// --- banks, ERASE and the step keys --------------------------------------------------------------------

void ProgramModeScreenA::padBank() {
    sync();
    if (nav.tab != PTab::Mix || nav.keygroupProgram())
        return;
    // Keeps the place within the bank: pad 18 with bank 3 chosen becomes 3 * 16 + 2 = 50.
    focusPad(std::clamp(host_.padBank(), 0, 7) * 16 + nav.focus % 16);
}

void ProgramModeScreenA::erase(bool) {
    sync();
    Program* prog = nav.programToEdit();
    // Erases only from a keygroup row, and the last remaining keygroup cannot be removed.
    if (nav.tab != PTab::Keys || !prog || prog->type != ProgramType::Keygroup || prog->keygroups.size() <= 1 ||
        nav.keysRow() != 0 || nav.focus < 0 || static_cast<std::size_t>(nav.focus) >= prog->keygroups.size())
        return;
    prog->keygroups.erase(prog->keygroups.begin() + nav.focus);
    // Later keygroups move down by one, so their selection bits move with them: after erasing 2,
    // the old bit 3 is bit 2. Bit 127 has no successor and is cleared.
    for (int i = nav.focus; i < 127; ++i)
        nav.selection[static_cast<std::size_t>(i)] = nav.selection[static_cast<std::size_t>(i + 1)];
    nav.selection.reset(127);
    // The focus lands on the keygroup that took the erased one's place, or on the new last one.
    nav.focus = nav.row = std::min(nav.focus, static_cast<int>(prog->keygroups.size()) - 1);
}

// Returns true when the step keys are taken by a swatch row or an effect page, even if nothing
// moved, for instance at the last page.
bool ProgramModeScreenA::step(int n) {
    sync();
    if (nav.tab == PTab::Colors && host_.editing() && nav.focusPrm() == Prm::Color) {
        if (n != 0 && !colorsLocked(false))
            stepSwatch(n, true);
        return true;
    }
    if (fxWithProgram() && host_.editing()) {
        FxPlugin const* pl = fxPick.plugin();
        if (pl && !pl->pages.empty()) {
            // The cursor goes to the first parameter only when the page really changed, so
            // stepping against either end leaves it alone.
            int const before = fxPick.page();
            fxPick.pageIndex = std::clamp(before + n, 0, static_cast<int>(pl->pages.size()) - 1);
            FxPage const* pg = fxPick.curPage();
            if (fxPick.page() != before && pg && !pg->params.empty())
                fxPick.viewCursor = static_cast<int>(pg->params.front());
        }
        return true;
    }
    return false;
}

// --- colours -----------------------------------------------------------------------------------------

bool ProgramModeScreenA::colorsLocked(bool quiet) const {
    // Colours can be edited only with source 2. The first time through, the program gets its own
    // copy of the stored defaults, or of the theme colours if none are stored. `padColorsOn` then
    // keeps later calls from overwriting what was edited.
    if (links_.padColors) {
        storage::PadColorSettings const& settings = links_.padColors();
        if (settings.source == 2) {
            if (Program* p = nav.programToEdit(); p && !p->padColorsOn) {
                if (settings.stored) {
                    p->universal = settings.universal;
                    p->color = settings.color & 0xFFFFFFu;
                    std::copy(settings.pads.begin(), settings.pads.end(), p->padColor.begin());
                    p->hit = settings.hit;
                    p->unused = settings.unused;
                } else {
                    p->universal = true;
                    p->color = theme().pads & 0xFFFFFFu;
                    p->hit = theme().padHit;
                }
                p->padColorsOn = true;
            }
            return false;
        }
    }
    if (quiet) {
        if (links_.showNote)
            links_.showNote("Pad Colors: set to Program in SETTINGS", 1500);
    } else {
        host_.showMessage("PAD COLORS", "Set Pad Colors to Program in SETTINGS > Customization.");
    }
    return true;
}

void ProgramModeScreenA::setDefaultColors() {
    Program const* p = nav.program();
    if (!p)
        return;
    // What is stored is taken now, as the question opens.
    storage::PadColorSettings chosen;
    if (links_.padColors)
        chosen = links_.padColors();
    // The program's own colours come first, then the defaults already stored, and the theme only
    // when there are neither.
    if (p->padColorsOn) {
        chosen.universal = p->universal;
        chosen.color = p->color;
        std::copy(p->padColor.begin(), p->padColor.end(), chosen.pads.begin());
        chosen.hit = p->hit;
        chosen.unused = p->unused;
        chosen.follow = p->follow;
    } else if (!chosen.stored) {
        chosen.universal = true;
        chosen.color = theme().pads & 0xFFFFFFu;
        chosen.pads.fill(0);
        chosen.hit = theme().padHit;
        chosen.unused = 0;
        chosen.follow = false;
    }
    host_.openOverlay(makeConfirm("PAD COLORS", "Store as the default for new programs?", "DO IT"),
                      [this, chosen, &h = host_](OverlayModel const& m) {
                          if (m.choice != 1 || !links_.padColors)
                              return;
                          storage::PadColorSettings& defaults = links_.padColors();
                          // `source` says which colours are in use and is not part of the set
                          // being stored, so its current value is carried over the assignment.
                          int const source = defaults.source;
                          defaults = chosen;
                          defaults.source = source;
                          defaults.stored = true;
                          // Only a good write is told as stored.
                          if (links_.savePadColors && links_.savePadColors())
                              h.notify("Pad colors", "Stored as the default", 1500);
                          else
                              h.showMessage("PAD COLORS", "Save failed.");
                      });
}

// --- edits and detection -----------------------------------------------------------------------------

void ProgramModeScreenA::afterEdit() {
    if (nav.warpTuneNotice) {
        nav.warpTuneNotice = false;
        host_.notify("Warp", "Pitch. Tune Unavailable", 1500);
    }
    // Taken and cleared before the checks, so a request that is dropped does not come back at the
    // next edit.
    DetectRequest const request = nav.detectRequest;
    nav.detectRequest = {};
    if (request.sample == 0 || detecting_ != 0)
        return;  // one detection at a time; later requests are dropped
    // The shared pointer moves into the job and keeps the audio alive while the worker reads it.
    std::shared_ptr<SampleAudio const> audio = host_.pool().share(request.sample);
    if (!audio)
        return;
    // A nonzero id marks a detection as running until tick() collects it. The result starts at 0,
    // which tick() reports as no tempo found.
    detecting_ = request.sample;
    detected_ = 0.0;
    detect_.start("detect", [this, audio = std::move(audio), request](ScreenJob&, ScreenJob::Outcome&) {
        double found = 0.0;
        workerGuard("detect", [&] {
            detect::Mono const mono =
                detect::mono(*audio, static_cast<std::size_t>(request.start), static_cast<std::size_t>(request.end));
            found = detect::bpm(mono);
        });
        detected_ = found;
    });
}

void ProgramModeScreenA::tick() {
    sync();
    // Waits until the browser is gone, so the edit flag is not set while another screen is on top.
    if (reenter_ && host_.topScreen() == this) {
        reenter_ = false;
        host_.setEditing(true);
    }
    if (detecting_ == 0 || !detect_.finished())
        return;
    // The join comes before `detected_` is read, so the worker's write is complete. `detecting_`
    // is cleared before the early return, or a failed detection would block later ones.
    detect_.join();
    std::uint32_t const id = detecting_;
    detecting_ = 0;
    double const bpm = detected_;
    if (bpm <= 0) {
        host_.notify("Could not detect sample tempo", "", 1500);
        return;
    }
    // The hold covers the project writes. The sample is looked up again by id because it may have
    // been removed while the worker ran.
    ScreenHost::UiHold hold(host_);
    if (Sample* s = host_.project().findSample(id)) {
        s->detectedBpm = bpm;
        setSampleTempoIn(host_.project(), id, bpm);
        host_.markEdited();
    }
}

// --- drawing -----------------------------------------------------------------------------------------

void ProgramModeScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    // The tab is painted first; the effect knobs and keys are drawn over it.
    drawProgramMode(g, nav, w, h, shift, editing);
    if (!editing || nav.tab != PTab::Fx || !nav.program())
        return;
    // Editing an effect row: its knobs, and without SHIFT the EDIT and BYPASS keys.
    fxKnobs(g, fxPick, w, h, shift);
    if (shift)
        return;
    FxSlot const* slot = fxPick.slot();
    fxdraw::editKeys(g, slot, w);
}

}  // namespace orvl
