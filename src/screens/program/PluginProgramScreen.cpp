/*
 * Shows and edits the instrument of a plug-in program, and opens the effect window for instruments
 * and for pad effects. The nav reaches the instrument through a callback that resolves the current
 * program at each call, so the screen follows a change of program by itself. What each control may
 * do hangs on whether the slot names a plug-in and whether the catalogue lists it. The tick brings
 * the title and the chosen row into line with the program before later drawing and input use them.
 */
#include "screens/program/PluginProgramScreen.h"

#include <algorithm>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "model/Project.h"
#include "plugins/SlotTexts.h"
#include "screens/PadParams.h"
#include "screens/program/ProgramModeNav.h"
#include "screens/mixer/FxSlotDraw.h"
#include "screens/mixer/FxSlotScreen.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/ProgramIcons.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

Program* currentProgram(ProjectHost& project, SelectionHost& selection) {
    return project.project().findProgram(selection.currentProgramId());
}

std::string currentName(ProjectHost& project, SelectionHost& selection) {
    Program const* p = currentProgram(project, selection);
    return p ? p->name : std::string();
}

}  // namespace

// The callback holds references to the two hosts, not to the program, so both must outlive it.
// Other program types give an empty list, which leaves the nav without a slot.
std::function<std::vector<FxSlot*>()> instrumentSlots(ProjectHost& project, SelectionHost& selection) {
    return [&project, &selection]() -> std::vector<FxSlot*> {
        Program* p = currentProgram(project, selection);
        if (!p || p->type != ProgramType::Plugin)
            return {};
        return {&p->instrument};
    };
}

void openInstrumentEdit(ScreenHost& host) {
    ScreenHost::UiHold hold(host);
    FxSlotNav nav;
    nav.slots = instrumentSlots(host, host);
    nav.instrument = true;
    // The window computes the title once into the nav's name.
    host.open(kOpenFxSlot, FxSlotOpen{std::move(nav), [&host] { return currentName(host, host); }, {}, {}});
    host.setEditing(false);
}

void openPadFx(ScreenHost& host, ProgramModeNav& nav, int fx) {
    ScreenHost::UiHold hold(host);
    if (fx < 0 || fx > 3 || !nav.program())
        return;
    FxSlotNav slots;
    slots.slots = [&nav, fx] { return nav.fxTargets(fx); };
    auto title = [&nav, fx] {
        std::string who;
        if (nav.programSide) {
            Program const* p = nav.program();
            who = p ? p->name : std::string("Program");
        } else {
            who = padLabel(nav.focus);
        }
        return who + " \xC2\xB7 FX " + std::to_string(fx + 1);
    };
    auto badge = [&nav]() -> juce::String {
        if (!nav.allPads || nav.programSide)
            return {};
        return utf8("ALL \xC2\xB7 " + std::to_string(nav.targets().size()) + " pads");
    };
    // Takes a hit pad from 0 to 127. In a drum program the pad number is the index itself; in a
    // keygroup program the pad's note is looked up in the key ranges, and the first keygroup that
    // holds it wins where ranges overlap. A note outside all ranges changes nothing.
    auto pads = [&nav](int hit) {
        if (hit < 0 || hit > 127)
            return;
        Program const* p = nav.program();
        if (!p)
            return;
        int index = hit;
        if (p->type == ProgramType::Keygroup) {
            int const note = pitchedNoteOfPad(hit);
            index = -1;
            for (std::size_t k = 0; k < p->keygroups.size() && index < 0; ++k)
                if (p->keygroups[k].lo <= note && note <= p->keygroups[k].hi)
                    index = static_cast<int>(k);
            if (index < 0)
                return;
        }
        // The focused cell is read before the focus moves, because layerCells depends on the
        // model's state; clampLayerFocus then gets the old cell to place the row for the new pad.
        std::vector<std::pair<int, int>> const cells = nav.layerCells();
        std::pair<int, int> const cell =
            cells.empty() ? std::pair<int, int>{0, 0}
                          : cells[static_cast<std::size_t>(std::clamp<int>(nav.row, 0, static_cast<int>(cells.size()) - 1))];
        if (nav.allPads) {
            nav.selection.flip(static_cast<std::size_t>(index));
        } else {
            nav.focus = index;
            // On the Keys tab the row numbers the keygroups, so it has to move with the focus.
            if (nav.tab == PTab::Keys)
                nav.row = index;
        }
        nav.clampLayerFocus(cell);
    };
    host.open(kOpenFxSlot, FxSlotOpen{std::move(slots), title, badge, pads});
    host.setEditing(false);
}

bool openProgramPick(ScreenHost& host) {
    return host.open(ScreenId::programEdit, {.purpose = OpenArgs::Purpose::pick});
}

PluginProgramScreenA::PluginProgramScreenA(ScreenHost& host) : host_(host) {
    nav.slots = instrumentSlots(host, host);
    nav.instrument = true;
}

// True also for a plug-in the catalogue lacks; draw uses the difference to tell a missing plug-in
// from an empty slot.
bool PluginProgramScreenA::namesPlugin() const {
    FxSlot const* s = nav.slot();
    return s && !s->id.empty();
}

bool PluginProgramScreenA::usesSlider() const { return sliderInUse(nav); }

void PluginProgramScreenA::shiftEncoder(int steps) {
    // A turn between two pushes breaks the pair, so the next push counts as a first one.
    lastPush = 0;
    if (!namesPlugin()) {
        row = kInstrument;
        return;
    }
    // Only the direction counts, so a fast turn still moves one row. The preset row can be reached
    // only while the plug-in is listed.
    int const sign = steps > 0 ? 1 : steps < 0 ? -1 : 0;
    row = std::clamp(row + sign, 0, listed() ? 1 : 0);
}

void PluginProgramScreenA::encoder(int steps) {
    if (steps == 0)
        return;
    lastPush = 0;
    host_.setEditing(false);
    if (row == kInstrument)
        host_.open(kOpenFxBrowseInstrument, &nav);
    else if (listed())
        host_.open(kOpenFxPresets, &nav);
}

void PluginProgramScreenA::push() {
    std::uint32_t const now = host_.millis();
    // The unsigned subtraction stays right when the millisecond count wraps: a push at 0xFFFFFFF0
    // and one at 0x10 are 32 ms apart. A gap of exactly 400 ms still counts as double.
    if (lastPush != 0 && now - lastPush <= kDoublePushMs) {
        // Cleared so that a third quick push starts a new pair instead of making a second double
        // push with this one.
        lastPush = 0;
        if (!listed())
            return;
        host_.setEditing(false);
        if (row == kPreset)
            host_.open(kOpenFxPresets, &nav, {.value = 0});
        else
            openInstrumentEdit(host_);
        return;
    }
    lastPush = std::max<std::uint32_t>(now, 1);  // 0 stands for none
}

bool PluginProgramScreenA::pushLong() {
    if (row != kInstrument || !listed())
        return false;
    // Forgets the waiting push, so a short push soon after the window opens is not taken as the
    // second of a pair.
    lastPush = 0;
    host_.setEditing(false);
    openInstrumentEdit(host_);
    return true;
}

void PluginProgramScreenA::softKey(int key, bool shift) {
    if (shift) {
        if (key == 1)
            openProgramPick(host_);
        return;
    }
    if (key == 0) {
        host_.backToPreviousMode();
    } else if (key == 1 && listed()) {
        host_.setEditing(false);
        openInstrumentEdit(host_);
    }
}

void PluginProgramScreenA::tick() {
    nav.title = currentName(host_, host_);
    std::uint32_t const id = host_.currentProgramId();
    // A new program starts on the instrument row, since the old row was chosen for another
    // instrument.
    if (id != programId) {
        row = kInstrument;
        programId = id;
    }
    // If the plug-in is no longer listed its preset row is not drawn, so the focus must not stay
    // there.
    if (!listed())
        row = kInstrument;
}

void PluginProgramScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    Theme const& t = theme();
    g.fillAll(t.base);
    bool const isListed = listed();
    if (shift)
        drawSoftKeyLabels(g, w, "", "PROGRAM", "");
    else
        drawSoftKeyLabels(g, w, "BACK", isListed ? "EDIT" : "", "");

    // The slider band takes the left 80 pixels when it is in use, and the title and fields move
    // right by that much.
    int const x0 = usesSlider() ? 80 : 0;
    int const width = w - x0;
    drawProgramIcon(g, ProgramIcon::plug, static_cast<float>(x0 + 8), 33.5f, 14.0f, t.text, t.base);
    g.setFont(juce::Font(kFontValue));
    g.setColour(t.text);
    drawTextFitted(g, utf8(nav.title), x0 + 30, 28, w - x0 - 38, 26, juce::Justification::centredLeft, 1);

    FxSlot const* slot = nav.slot();
    auto field = [&](int r, char const* label, std::string const& value) {
        // The rows start at 54 and 102; the missing note below is drawn at 106, in the place the
        // preset row would take.
        int const y = 54 + 48 * r;
        FieldState const s = r != row ? FieldState::normal : editing ? FieldState::editing : FieldState::focused;
        drawFieldFocus(g, s, x0, y, width, 48);
        g.setFont(juce::Font(kFontLabel));
        g.setColour(s == FieldState::editing ? t.accent.contrasting(1.0f).withAlpha(0.7f) : t.textDim);
        g.drawText(fieldLabelText(label), x0 + 12, y + 2, width - 22, 20, juce::Justification::centredLeft, false);
        g.setFont(juce::Font(kFontValue));
        g.setColour(fieldValueColour(s));
        drawTextFitted(g, utf8(value), x0 + 12, y + 21, width - 22, 26, juce::Justification::centredLeft, 1);
    };
    field(kInstrument, "INSTRUMENT", slot ? fxp::slotName(*slot) : std::string());
    if (isListed) {
        field(kPreset, "PRESET", slot->preset.empty() ? std::string("None") : slot->preset);
    } else if (namesPlugin()) {
        g.setFont(juce::Font(kFontSmall));
        g.setColour(t.textDim);
        g.drawText("Missing: silent.", x0 + 12, 106, width - 24, 20, juce::Justification::centredLeft, false);
    }
    fxKnobs(g, nav, w, h, shift);
    fxSlider(g, nav, h, shift);
}

}  // namespace orvl
