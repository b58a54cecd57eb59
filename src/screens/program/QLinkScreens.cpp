/*
 * Shows ten banks of eight assignments, edits one assignment's fields and picks its target, with a
 * screen for each of the three jobs. The page joins bank and box into a number, bank x 8 + box,
 * and passes on only that number; slotOf() looks the assignment up again whenever a screen needs
 * it. The rows offered follow from the target's flags, so changing the target also changes what
 * the slot screen can edit. An assignment is marked edited only when one of its fields really
 * changed.
 */
#include "screens/program/QLinkScreens.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "plugins/CatalogueTargets.h"
#include "plugins/FxCatalog.h"
#include "sequencer/QLinkText.h"
#include "ui/Overlay.h"

namespace orvl {

namespace {

using qlink::def;

int sign(int d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

// The clamp means a bad number reaches the first or last assignment instead of reading outside the
// array, so a caller that must tell a bad number apart has to test it first.
QLinkSlot& slotOf(ProjectHost& host, int slot) {
    return host.project().qlinks[static_cast<std::size_t>(std::clamp(slot, 0, kQLinkSlots - 1))];
}

// A 0..1 bound moved on the grid of 128 steps.
float gridStep(float v, int d) {
    // Rounding first puts a value that lies between two steps on the grid: 0.5 is 63.5, rounds to
    // 64, and one step up gives 65/127. The sum is held in 0..127, so the result stays in 0..1.
    long const at = std::lround(static_cast<double>(v) * 127.0);
    return static_cast<float>(std::clamp<long>(at + d, 0, 127)) / 127.0f;
}

}  // namespace

qlink::Ctx qlinkContext(ProjectHost& projectHost, SelectionHost& selection) {
    Project& project = projectHost.project();
    // The sequence is whatever findSequence() returns for the current id, and the code that
    // resolves targets tests it for null. A selected pad below 0 counts as pad 0.
    return {&project, project.findSequence(selection.currentSequenceId()), selection.currentTrack(),
            std::clamp(selection.selectedPad(), 0, 127), &catalogueTargets()};
}

std::vector<QLinkRow> qlinkSlotRows(ProjectHost& host, int slot) {
    std::vector<QLinkRow> rows{QLinkRow::target};
    // Tested before slotOf(), whose clamp would otherwise list the rows of the first or last
    // assignment. The Target row is already in the list, so the result is never empty, and
    // focused() relies on that.
    if (slot < 0 || slot >= kQLinkSlots)
        return rows;
    QLinkSlot const& q = slotOf(host, slot);
    if (q.t == code(QLinkTarget::Off))
        return rows;
    std::uint32_t const flags = def(q.t).flags;
    auto add = [&](bool when, QLinkRow row) {
        if (when)
            rows.push_back(row);
    };
    // The order of these calls is the order on the screen. A track's FX Send has the track and
    // send flags, so its rows are target, track, send, low, high, and row 2 is the send.
    add(flags & qlink::kNoteOnMode, QLinkRow::change);
    add(flags & qlink::kPadParam, QLinkRow::pad);
    add(flags & qlink::kTrackIndex, QLinkRow::track);
    add(flags & qlink::kSendIndex, QLinkRow::send);
    add(flags & qlink::kBusIndex, QLinkRow::bus);
    add(flags & qlink::kReturnIndex, QLinkRow::ret);
    add(flags & qlink::kEffectParam, QLinkRow::fx);
    add(flags & qlink::kEffectParam, QLinkRow::setting);
    add(flags & qlink::kCcNumber, QLinkRow::cc);
    rows.push_back(QLinkRow::low);
    rows.push_back(QLinkRow::high);
    return rows;
}

std::string qlinkTargetText(QLinkSlot const& slot) {
    if (slot.t == code(QLinkTarget::Off))
        return "Off";
    qlink::TargetDef const& row = def(slot.t);
    auto const cat = static_cast<qlink::Cat>(row.cat);
    if (cat == qlink::kCatMidi)
        return "MIDI CC";
    // A category with a single target needs no more than its own name. Mixer and global names
    // speak for themselves, while names such as Level or Pan occur in several categories and get
    // the category in front.
    if (qlink::targetsIn(cat).size() == 1)
        return qlink::catName(cat);
    if (cat == qlink::kCatMixer || cat == qlink::kCatGlobal)
        return row.name;
    std::string text = qlink::catName(cat);
    text += ' ';
    text += row.name;
    return text;
}

// --- the page ------------------------------------------------------------------------------------

QLinkScreenA::QLinkScreenA(ScreenHost& host, QLinkPageLinks links, int selected)
    : sel(std::clamp(selected, 0, 7)), host_(host), links_(std::move(links)) {}

QLinkScreenA::~QLinkScreenA() {
    if (!links_.bank)
        return;
    ScreenHost::UiHold hold(host_);
    // The range test comes before the shift, because shifting by a negative or too large count is
    // undefined. The bank is the App's own value, so it must still exist when the page is
    // destroyed.
    int const b = *links_.bank;
    if (b < 0 || b > 9 || !((host_.project().qlinkBanksOn >> b) & 1u))
        *links_.bank = 0;
}

int QLinkScreenA::bank() const { return links_.bank ? std::clamp(*links_.bank, 0, 9) : 0; }

void QLinkScreenA::setBank(int b) {
    if (!links_.bank)
        return;
    ScreenHost::UiHold hold(host_);
    *links_.bank = std::clamp(b, 0, 9);
}

bool QLinkScreenA::bankOn() const {
    int const b = bank();
    // Bank 0 counts as on whatever the mask holds, so there is always one bank to fall back to.
    return b == 0 || ((host_.project().qlinkBanksOn >> b) & 1u);
}

void QLinkScreenA::encoder(int steps) {
    // Slider, SHIFT Slider, Knob 1, SHIFT Knob 1, ...: each control's two boxes in turn.
    int const at = std::clamp((sel % 4) * 2 + sel / 4 + steps, 0, 7);
    // Boxes are stored by SHIFT half but walked control by control. From sel 5, SHIFT Knob 1, the
    // position is 1 x 2 + 1 = 3; one step on is 4, which turns back into sel 2, Knob 2.
    sel = (at % 2) * 4 + at / 2;
}

void QLinkScreenA::knob(KnobEvent const& event) {
    int const shift = event.shift ? 4 : 0;
    // Knob number 3 is the slider, which has the first box of its half. Knob 1 with SHIFT gives 4
    // + 1 + 1 = 6.
    sel = event.knob == 3 ? shift : shift + std::clamp(event.knob, 0, 2) + 1;
}

void QLinkScreenA::push() {
    host_.pushScreen(std::make_unique<QLinkSlotScreenA>(host_, std::clamp(sel, 0, 7) + bank() * 8));
}

bool QLinkScreenA::step(int steps) {
    // Only the direction counts, so a fast turn still moves one bank. Adding 10 keeps the
    // remainder positive: from bank 0 one step back is 9 % 10 = 9.
    if (steps != 0)
        setBank((bank() + sign(steps) + 10) % 10);
    return true;
}

void QLinkScreenA::softKey(int key, bool shift) {
    if (!shift) {
        if (key == 0)
            host_.popScreen();
        else if (key == 1 || key == 2)
            step(key == 1 ? -1 : 1);
        return;
    }
    if (key == 1) {
        int const b = bank();
        if (b == 0)
            return;
        ScreenHost::UiHold hold(host_);
        std::uint16_t& mask = host_.project().qlinkBanksOn;
        // XOR flips the shown bank's bit and the OR keeps bit 0 set. With bank 3 shown, 0b0001
        // becomes 0b1001 and the next press turns it back.
        mask = static_cast<std::uint16_t>((mask ^ (1u << b)) | 1u);
        host_.markEdited();
    } else if (key == 2) {
        std::function<bool()> store = links_.storeDefault;  // the page may be gone when the answer comes
        host_.openOverlay(makeConfirm("Q-LINKS", "Store as the default for new projects?", "DO IT"),
                         [store, &h = host_](OverlayModel const&) {
                             // An unset function takes the same path as a failed save. The host is
                             // held by reference, so it must outlive the overlay.
                             if (store && store())
                                 h.notify("Q-Links", "Stored as the default", 1500);
                             else
                                 h.showMessage("Q-LINKS", "Save failed.");
                         });
    }
}

// --- one assignment --------------------------------------------------------------------------------

QLinkSlotScreenA::QLinkSlotScreenA(ScreenHost& host, int number)
    : slot(std::clamp(number, 0, kQLinkSlots - 1)), host_(host) {}

QLinkSlot& QLinkSlotScreenA::assignment() const { return slotOf(host_, slot); }

QLinkRow QLinkSlotScreenA::focused() const {
    std::vector<QLinkRow> const rows = qlinkSlotRows(host_, slot);
    // The row is clamped on each read because undo or a new target can shorten the list while
    // `row` keeps its old value.
    return rows[static_cast<std::size_t>(std::clamp(row, 0, static_cast<int>(rows.size()) - 1))];
}

void QLinkSlotScreenA::shiftEncoder(int steps) {
    int const n = static_cast<int>(qlinkSlotRows(host_, slot).size());
    row = std::clamp(row + steps, 0, n - 1);
}

void QLinkSlotScreenA::encoder(int steps) {
    if (steps == 0)
        return;
    QLinkSlot& q = assignment();
    // The copy lets the end of the method see whether anything changed; a turn against the end of
    // a range then leaves the project unmarked.
    QLinkSlot const before = q;
    int const s = sign(steps);
    auto clampTo = [](int v, int lo, int hi) { return std::clamp(v, lo, hi); };
    switch (focused()) {
    case QLinkRow::change: q.on = steps > 0; break;
    // -1 stands for the pad selected at the time, and the track row uses -1 the same way. Wide
    // ranges take all the steps of a turn, while the short lists below move one entry at a time.
    case QLinkRow::pad: q.pad = static_cast<std::int16_t>(clampTo(q.pad + steps, -1, 127)); break;
    case QLinkRow::track: q.trk = static_cast<std::int16_t>(clampTo(q.trk + steps, -1, 127)); break;
    case QLinkRow::send:
    case QLinkRow::ret: q.idx = static_cast<std::uint8_t>(clampTo(q.idx + s, 0, 3)); break;
    case QLinkRow::bus: q.idx = static_cast<std::uint8_t>(clampTo(q.idx + s, 0, 7)); break;
    case QLinkRow::fx: {
        int const last = q.t == code(QLinkTarget::ReturnEffect) ? 1 : 3;
        q.fx = static_cast<std::uint8_t>(clampTo(q.fx + s, 0, last));
        // The setting is an index into the parameters of the effect in that place, so it starts
        // again at 0 for another place.
        q.set = 0;
        break;
    }
    case QLinkRow::setting: {
        // The upper limit comes from the effect loaded there now. With an empty place, an unknown
        // plugin or one without parameters there is no valid range, and the setting stays as it
        // is.
        FxSlot const* fx = qlink::fxSlot(q, qlinkContext(host_, host_));
        FxPlugin const* plugin = fx && !fx->empty() ? FxCatalog::get().find(fx->id) : nullptr;
        if (!plugin || plugin->params.empty())
            break;
        q.set = static_cast<std::uint16_t>(clampTo(q.set + s, 0, static_cast<int>(plugin->params.size()) - 1));
        break;
    }
    case QLinkRow::cc: q.idx = static_cast<std::uint8_t>(clampTo(q.idx + steps, 0, 127)); break;
    case QLinkRow::low: q.lo = gridStep(q.lo, steps); break;
    case QLinkRow::high: q.hi = gridStep(q.hi, steps); break;
    case QLinkRow::target: break;
    }
    if (!(q == before))
        host_.markEdited();
}

void QLinkSlotScreenA::push() {
    if (focused() == QLinkRow::target) {
        host_.pushScreen(std::make_unique<QLinkPickScreenA>(host_, host_, slot));
    }
}

void QLinkSlotScreenA::softKey(int key, bool) {
    if (key == 0)
        host_.popScreen();
}

void QLinkSlotScreenA::pad(int p) {
    if (focused() != QLinkRow::pad)
        return;
    QLinkSlot& q = assignment();
    // Pad 5 in bank 2 is 5 + 32 = 37. The clamps keep the result in 0..127, so a pad hit can't
    // store the -1 of the following pad.
    auto const next = static_cast<std::int16_t>(std::clamp(p, 0, 15) + 16 * std::clamp(host_.padBank(), 0, 7));
    if (q.pad != next) {
        q.pad = next;
        host_.markEdited();
    }
}

// --- the target list ---------------------------------------------------------------------------------

QLinkPickScreenA::QLinkPickScreenA(ProjectHost& project, NavHost& nav, int number)
    : slot(std::clamp(number, 0, kQLinkSlots - 1)), project_(project), nav_(nav) {
    QLinkSlot const& q = slotOf(project_, slot);
    if (q.t == code(QLinkTarget::Off))
        return;
    cat = def(q.t).cat;
    std::vector<std::uint8_t> const list = qlink::targetsIn(static_cast<qlink::Cat>(cat));
    auto const it = std::find(list.begin(), list.end(), q.t);
    index = it == list.end() ? 0 : static_cast<int>(it - list.begin());
    // A category with one target has no list of its own to show, so the screen stays on the
    // categories.
    stage = list.size() > 1 ? 1 : 0;
}

void QLinkPickScreenA::encoder(int steps) {
    if (stage == 0) {
        cat = std::clamp(cat + steps, -1, static_cast<int>(qlink::kCatMidi));
        return;
    }
    int const n = static_cast<int>(qlink::targetsIn(static_cast<qlink::Cat>(cat)).size());
    // The inner max keeps the upper bound from falling below the lower one when the list is empty,
    // which std::clamp does not allow.
    index = std::clamp(index + steps, 0, std::max(n - 1, 0));
}

void QLinkPickScreenA::choose(std::uint8_t target) {
    QLinkSlot& q = slotOf(project_, slot);
    // Choosing the same target again keeps its settings. For another target the old values would
    // change meaning: idx is a send, a bus, a return or a CC number depending on the target.
    if (q.t == target)
        return;
    q.t = target;
    q.on = QLinkSlot::kOn.def;
    q.idx = QLinkSlot::kIdx.def;
    q.fx = QLinkSlot::kFx.def;
    q.set = QLinkSlot::kSet.def;
    q.lo = QLinkSlot::kLo.def;
    q.hi = QLinkSlot::kHi.def;
    project_.markEdited();
}

void QLinkPickScreenA::push() {
    if (stage == 0 && cat < 0) {
        choose(code(QLinkTarget::Off));
    } else {
        std::vector<std::uint8_t> const list = qlink::targetsIn(static_cast<qlink::Cat>(cat));
        if (list.empty())
            return;
        // The first push on a category with several targets only opens its list. A category with
        // one target is chosen at once, and that path goes on to close the screen.
        if (stage == 0 && list.size() > 1) {
            stage = 1;
            index = 0;
            return;
        }
        choose(stage == 0 ? list.front() : list[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(list.size()) - 1))]);
    }
    nav_.popScreen();  // the last act: back to the slot screen
}

void QLinkPickScreenA::softKey(int key, bool) {
    if (key != 0)
        return;
    if (stage == 1)
        stage = 0;
    else
        nav_.popScreen();
}

}  // namespace orvl
