// Step Edit's three menus: INSERT EVENT, ADD AUTOMATION and STEP EDIT OPTIONS.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "screens/ActionsScreen.h"
#include "screens/ScreenHost.h"
#include "screens/sequence/StepScreen.h"
#include "plugins/FxCatalog.h"
#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

using namespace actions_detail;

// The numbers follow the row order of the "act" list in addAutomationModel, since addAutomation
// compares the picked row with them. A row moved in one place has to move in the other.
enum AutoChoice { kTrackMute, kTrackSolo, kPadMute, kPadSolo, kProgramChange, kPadEffect, kProgramEffect };

// The 0..1 travel of an effect parameter's present value; 0.5 when there is no such parameter.
float presentTravel(FxSlot const* slot, unsigned setting) {
    if (!slot || slot->empty())
        return 0.5f;
    FxPlugin const* plugin = FxCatalog::get().find(slot->id);
    if (!plugin || setting >= plugin->params.size())
        return 0.5f;
    FxParam const& p = plugin->params[setting];
    // A stored value outside the parameter's range is pulled in first, so the result stays within
    // 0 to 1 and the logarithm below gets a positive number.
    double const v = std::clamp(plugin->value(*slot, p.id), p.min, p.max);
    // On a logarithmic parameter equal ratios take equal travel. With a range of 20 to 20000, a
    // value of 200 gives log(10) / log(1000), about 0.33. The test for a minimum above zero keeps
    // the division and the logarithm defined.
    if (p.logScale && p.min > 0)
        return static_cast<float>(std::log(v / p.min) / std::log(p.max / p.min));
    // A range with no width would divide by zero, so it reads as travel 0.
    return p.min < p.max ? static_cast<float>((v - p.min) / (p.max - p.min)) : 0.0f;
}

// False only for a listed parameter its plug-in does not let be automated.
bool automatable(FxSlot const* slot, unsigned setting) {
    if (!slot || slot->empty())
        return true;
    FxPlugin const* plugin = FxCatalog::get().find(slot->id);
    return !plugin || setting >= plugin->params.size() || plugin->automationTarget(setting);
}


}  // namespace

// Paste goes last so that the rows before it keep their indices whether or not it is offered;
// openInsert switches on those indices.
OverlayModel StepScreenA::insertModel() const {
    OverlayModel m;
    m.title = "INSERT EVENT";
    std::vector<std::string> options{"Note", "Automation", "Tempo Change"};
    if (StepEditNav::clip().kind != -1)
        options.emplace_back("Paste");
    m.fields.push_back(listField("act", "Event", std::move(options), 0, {}));
    m.setFocusFirst();
    return m;
}

// Editing is switched off before the menu is pushed. The callback captures this screen, so it must
// still exist when the menu reports its choice. Row 3 can only be picked when insertModel found
// something in the clip.
void StepScreenA::openInsert() {
    host.setEditing(false);
    host.pushScreen(std::make_unique<ActionsScreenA>(host, insertModel(), [this](OverlayModel const& m) {
        switch (m.listIndex("act")) {
        case 0: insertNote(); break;
        case 1: openAddAutomation(); break;
        case 2: insertTempoChange(); break;
        case 3: nav.paste(); break;
        default: break;
        }
    }));
}

// Adds a note at the current tick, one grid step long with velocity 100. Its number comes from the
// current pad as the armed program maps it, unless a note is selected in the list, whose number is
// then repeated.
void StepScreenA::insertNote() {
    // Without a currentPad hook the first pad of the host's bank stands in: bank 2 gives pad 32.
    int const p = std::clamp(currentPad ? currentPad() : 16 * host.padBank(), 0, 127);
    int number = trackNoteOfPad(host.armedProgram(), p);
    nav.fresh();
    Track* track = nav.track();
    if (!track)
        return;
    nav.held = false;
    // The item holds an index into the track's events, so it is checked against the list's size
    // before it is used to read the number.
    if (StepEditNav::Item const* it = nav.selectedItem(); it && it->isNote() && it->index < track->events.size())
        number = std::as_const(*track).events[it->index].n;
    NoteEvent note;
    note.t = nav.nowTick;
    note.n = static_cast<std::uint16_t>(number);
    note.v = 100;
    note.d = nav.gridStep;
    putNote(*track, note);
    // The list items must be rebuilt before the selection is set, because the events have changed
    // beneath them.
    nav.reindex();
    nav.selectNote(std::as_const(*track).events.size() - 1);
}

// Leaves the cursor on a tempo change at the insert tick. One that already stands there is kept
// with its value and merely selected; otherwise a new one is made.
void StepScreenA::insertTempoChange() {
    Sequence* seq = nav.sequence();
    if (!seq)
        return;
    std::uint32_t const t = nav.seqInsertTick();
    auto const& changes = std::as_const(seq->tempo);
    bool const there = std::any_of(changes.begin(), changes.end(), [t](TempoChange const& c) { return c.t == t; });
    // A new change takes the tempo already in force at that tick, so inserting it does not alter
    // the speed until its value is edited.
    if (!there)
        seq->setTempoChange(t, tempoAt(host.project(), seq, t));
    nav.reindex();
    // Rows of the list mix kinds of event, so the tempo flag is tested before the row's index is
    // used in the tempo list.
    for (std::size_t r = 0; r < nav.items.size(); ++r)
        if (nav.items[r].tempo && std::as_const(seq->tempo)[nav.items[r].index].t == t)
            nav.selected = static_cast<int>(r);
}

// Builds the form that addAutomation reads back by the keys "act", "pad", "slot" and "set". The
// last argument of a field lists the choices it goes with; slot and setting count from 1 here.
OverlayModel StepScreenA::addAutomationModel() const {
    OverlayModel m;
    m.title = "ADD AUTOMATION";
    std::vector<std::string> pads;
    for (int i = 0; i < 128; ++i) {
        char buf[8];
        // Sixteen pads to a letter: i = 17 gives 'A' + 1 and 1 + 1, so "B02".
        std::snprintf(buf, sizeof buf, "%c%02d", 'A' + i / 16, i % 16 + 1);
        pads.emplace_back(buf);
    }
    int const pad = std::clamp(currentPad ? currentPad() : 16 * host.padBank(), 0, 127);
    m.fields = {listField("act", "Automation",
                          {"Track Mute", "Track Solo", "Pad Mute", "Pad Solo", "Program Change", "Pad Effect",
                           "Program Effect"},
                          0, {}),
                listField("pad", "Pad", std::move(pads), pad, {kPadMute, kPadSolo, kPadEffect}),
                intField("slot", "FX Slot", 1, 1, 4, {kPadEffect, kProgramEffect}),
                intField("set", "Setting", 1, 1, 64, {kPadEffect, kProgramEffect})};
    m.setFocusFirst();
    return m;
}

void StepScreenA::openAddAutomation() {
    host.setEditing(false);
    host.pushScreen(std::make_unique<ActionsScreenA>(host, addAutomationModel(),
                                                    [this](OverlayModel const& m) { addAutomation(m); }));
}

// Turns the filled-in form into one event. Its value starts from the present state where there is
// one to read, program or effect parameter, while mutes and solos start as on. With no armed track
// nothing is inserted.
void StepScreenA::addAutomation(OverlayModel const& m) {
    Track* armed = host.armedTrack();
    if (!armed)
        return;
    Project const& project = host.project();
    Program const* program = project.findProgram(armed->program);
    int const choice = m.listIndex("act");
    // The form's values are clamped again because they become array indices and parts of the
    // packed parameter number.
    int const pad = std::clamp(m.listIndex("pad"), 0, 127);
    unsigned const slot = static_cast<unsigned>(std::clamp(m.intValue("slot"), 1, 4));
    unsigned const setting = static_cast<unsigned>(std::clamp(m.intValue("set"), 1, 64));
    AutoEvent ev;
    // These defaults suit the track-wide choices: type 1 and no pad target. Pad and effect choices
    // change both below, with -2 as the target of a program effect.
    ev.ty = 1;
    ev.tg = -1;
    ev.v = 1.0f;
    switch (choice) {
    case kTrackMute: ev.p = autotarget::kTrackMute; break;
    case kTrackSolo: ev.p = autotarget::kTrackSolo; break;
    case kPadMute:
    case kPadSolo:
        ev.ty = 2;
        ev.tg = static_cast<std::int16_t>(pad);
        ev.p = choice == kPadMute ? autotarget::kPadMute : autotarget::kPadSolo;
        break;
    case kProgramChange: {
        int position = 0;
        for (std::size_t i = 0; i < project.programs.size(); ++i)
            if (program && project.programs[i].id == program->id)
                position = static_cast<int>(i);
        ev.p = autotarget::kProgramChange;
        // The position is stored as a fraction of 127, which applyAutomation multiplies back and
        // rounds: position 5 becomes about 0.0394 and returns as 5. Positions past 127 are stored
        // as 1. A track without a program stores 0.
        ev.v = static_cast<float>(std::min(position, 127) / 127.0);
        break;
    }
    case kPadEffect:
    case kProgramEffect: {
        bool const padFx = choice == kPadEffect;
        ev.ty = 2;
        ev.tg = static_cast<std::int16_t>(padFx ? pad : -2);
        // Slot and setting are packed from zero, 0x1000 numbers to a slot, so the 64 settings of
        // one slot cannot run into the next. Slot 2, setting 3 gives the first number plus 0x1002.
        ev.p = (padFx ? autotarget::kPadFxFirst : autotarget::kProgramFxFirst) + (slot - 1) * 0x1000 + (setting - 1);
        FxSlot const* fx = nullptr;
        // Pad effects are read from drum programs only. Otherwise fx stays null, which automatable
        // lets through and presentTravel answers with 0.5.
        if (program && padFx && program->type == ProgramType::Drum)
            fx = &program->pads[static_cast<std::size_t>(pad)].fx[slot - 1];
        else if (program && !padFx)
            fx = &program->fx[slot - 1];
        if (!automatable(fx, setting - 1))
            return;  // its plug-in does not let it be automated
        ev.v = presentTravel(fx, setting - 1);
        break;
    }
    default: return;
    }
    nav.insertAutomation(ev);
}

OverlayModel StepScreenA::optionsModel() const {
    StepRecordSettings const& s = host.stepSettings();
    OverlayModel m;
    m.title = "STEP EDIT OPTIONS";
    OverlayField pct = intField("pct", "Length %", std::clamp(s.lengthPercent, 1, 400), 1, 400, {});
    // The percentage matters for "TC %" alone, so the field is hidden while "As Played" is chosen.
    pct.shownWhen = [](OverlayModel const& model) { return model.listIndex("len") == 0; };
    m.fields = {listField("auto", "Auto Step", {"Off", "On"}, s.autoStep ? 1 : 0, {}),
                listField("len", "Note Length", {"TC %", "As Played"},
                          s.noteLength == StepRecordSettings::NoteLength::kAsPlayed ? 1 : 0, {}),
                std::move(pct), listField("hold", "Hold", {"Off", "On"}, s.hold ? 1 : 0, {})};
    m.setFocusFirst();
    return m;
}

void StepScreenA::openOptions() {
    host.setEditing(false);
    host.pushScreen(std::make_unique<ActionsScreenA>(host, optionsModel(),
                                                    [this](OverlayModel const& m) { applyOptions(m); }));
}

// Writes straight into the host's settings, using the row order set in optionsModel. The
// percentage is stored in both length modes, so it is still there when the user returns to "TC %".
void StepScreenA::applyOptions(OverlayModel const& m) {
    StepRecordSettings& s = host.stepSettings();
    s.autoStep = m.listIndex("auto") == 1;
    s.noteLength = m.listIndex("len") == 1 ? StepRecordSettings::NoteLength::kAsPlayed
                                           : StepRecordSettings::NoteLength::kTcPercent;
    s.lengthPercent = std::clamp(m.intValue("pct"), 1, 400);
    s.hold = m.listIndex("hold") == 1;
}

}  // namespace orvl
