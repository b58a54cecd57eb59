/*
 * Runs the mixer screen: the controls move the selection or write into the project through
 * MixerNav, and many leave a short timed note. Input handlers first call refresh, which points the
 * model at the current project, armed program and sequence, and usually fitRow, so that the
 * focused row exists on the selected strip. The effect browser and slot editor are given callbacks
 * that look their slot up again on every call. draw records which note and meters it painted, and
 * animating compares the present state with that record to decide whether another frame is due.
 */
#include "screens/mixer/MixerScreen.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "model/Program.h"
#include "model/Project.h"
#include "screens/PadParams.h"
#include "screens/RenameScreen.h"
#include "screens/mixer/Compressor.h"
#include "screens/mixer/FxSlotDraw.h"
#include "screens/mixer/FxSlotScreen.h"
#include "sequencer/FxTravel.h"
#include "ui/Bands.h"
#include "ui/NameField.h"
#include "ui/TextFit.h"

namespace orvl {

namespace {

using Strip = MixerNav::Strip;
using Row = MixerNav::Row;

// Linear amplitude, about -120 dB below full scale; peaks at or under it count as silence.
constexpr float kQuiet = 1e-6f;
constexpr int kMaxName = 251;

int sign(int v) { return (v > 0) - (v < 0); }

// Points a model at the project as it is now: the armed program and the current sequence.
void pointAt(MixerNav& nav, ProjectHost& project, SelectionHost& selection) {
    nav.project = &project.project();
    nav.program = selection.armedProgram();
    nav.sequence = project.project().findSequence(selection.currentSequenceId());
}

// Only the peaks are tested. Written as a negated "greater than", so a NaN peak counts as quiet
// and does not keep the screen redrawing.
bool quiet(StripLevels const& l) { return !(l.leftPeak > kQuiet || l.rightPeak > kQuiet); }

}  // namespace

MixerScreenA::MixerScreenA(ScreenHost& h) : host(h) {
    pointAt(nav, host, host);
    // The pick targets resolve the focused slot afresh on every call.
    auto focused = [this] {
        refresh();
        nav.fitRow();
        std::vector<FxSlot*> out;
        // The list holds the one focused slot, or nothing when no FX row is focused.
        if (FxSlot* s = nav.focusedSlot())
            out.push_back(s);
        return out;
    };
    fxPick.slots = focused;
    fxPickRet.slots = focused;
    // Returns have their own pick target because this flag differs; openBrowser chooses between
    // the two by the strip's kind.
    fxPickRet.fullWet = true;
}

// Const so that draw and the query methods can call it too. It changes only the three pointers,
// never the selection.
void MixerScreenA::refresh() const {
    // The model's pointers follow the project (loads, undo, the armed track).
    pointAt(const_cast<MixerNav&>(nav), host, host);
}

// The count matters because fittedRow keeps an FX row on a page without strips.
bool MixerScreenA::fxRow() const { return nav.count() > 0 && nav.fittedRow().kind == Row::Fx; }

void MixerScreenA::showNote(std::string text) {
    note = std::move(text);
    // The page is stored so that the note disappears as soon as another page is shown, even before
    // its time is up.
    notePage = nav.page;
    noteUntil = host.millis() + kNoteMs;
}

// Notes the selected strip's focused control as "label: value", or the label alone when there is
// no value. A page without strips leaves the earlier note in place.
void MixerScreenA::noteStop() {
    if (nav.count() == 0)
        return;
    std::string label, value;
    mixdraw::stopText(nav, nav.selStrip(), nav.fittedRow(), label, value);
    std::string text = fieldLabelCase(label);
    if (!value.empty())
        text.append(": ").append(value);
    showNote(std::move(text));
}

void MixerScreenA::openBrowser(int turn) {
    // Makes tick turn editing back on once this screen is on top again.
    reopenEdit = true;
    FxSlotNav& target = nav.selStrip().kind == Strip::Return ? fxPickRet : fxPick;
    host.open(kOpenFxBrowse, &target, {.value = turn});
}

void MixerScreenA::shiftEncoder(int turn) {
    refresh();
    // Any turn breaks a double push, so a push before and one after it do not count as a pair.
    lastPush = 0;
    int const step = sign(turn);
    bool const shiftHeld = nav.shift;
    // With shift held the turn moves through the strip's rows; without it, through the page's
    // strips. Both go back to the first knob group, since the focused effect may have changed.
    if (shiftHeld) {
        std::vector<Row> const rows = nav.rowsOf(nav.selStrip());
        if (!rows.empty()) {
            auto const at = std::find(rows.begin(), rows.end(), nav.row);
            // A row the strip does not have counts as the first one, and the step is taken from
            // there.
            int const i = at == rows.end() ? 0 : static_cast<int>(at - rows.begin());
            nav.row = rows[static_cast<std::size_t>(std::clamp(i + step, 0, static_cast<int>(rows.size()) - 1))];
        }
        nav.knobPage = 0;
    } else {
        int const n = nav.count();
        if (n == 0) {
            noteStop();
            return;
        }
        // Starts from the clamped column, so a stored value beyond the end does not swallow the
        // first turns back.
        nav.column[nav.page] = std::clamp(nav.selColumn() + step, 0, n - 1);
        nav.fitRow();
        nav.knobPage = 0;
    }
    Strip const sel = nav.selStrip();
    // Moving between program strips notes the program's name instead of the focused control.
    if (!shiftHeld && nav.count() > 0 && sel.kind == Strip::Program && nav.project && sel.index >= 0 &&
        sel.index < static_cast<int>(nav.project->programs.size()))
        showNote(nav.project->programs[static_cast<std::size_t>(sel.index)].name);
    else
        noteStop();
}

void MixerScreenA::encoder(int turn) {
    refresh();
    lastPush = 0;
    nav.fitRow();
    bool const strips = nav.count() > 0;
    Strip const sel = nav.selStrip();
    // An effect slot has no value to step, so a turn opens the browser and passes the turn on to
    // it.
    if (strips && nav.row.kind == Row::Fx) {
        if (turn != 0)
            openBrowser(turn);
    } else if (turn != 0 && strips) {
        switch (nav.row.kind) {
            case Row::Send:
                if (float* s = nav.sendOf(sel, nav.row.index); s && nav.row.index <= 3)
                    *s = static_cast<float>(pm::stepped(Prm::FxSend1, *s, turn));
                break;
            case Row::Out: nav.stepRoute(sel, turn); break;
            case Row::Pan:
                if (float* p = nav.panOf(sel))
                    *p = static_cast<float>(pm::stepped(Prm::Pan, *p, turn));
                break;
            default: break;
        }
    }
    // Runs after the change so that the note shows the new value.
    noteStop();
}

void MixerScreenA::push() {
    refresh();
    nav.fitRow();
    bool const strips = nav.count() > 0;
    if (strips && nav.row.kind == Row::Fx) {
        std::uint32_t const now = host.millis();
        // The unsigned difference stays right when the millisecond counter wraps. A second push in
        // time opens the browser; a later one counts as a new first push.
        if (lastPush != 0 && now - lastPush <= kDoublePushMs) {
            lastPush = 0;
            host.setEditing(false);
            openBrowser(0);
        } else {
            lastPush = now != 0 ? now : 1;  // 0 means none
        }
        return;
    }
    if (!host.editing())
        return;
    switch (nav.row.kind) {
        case Row::Comp:
            host.setEditing(false);
            host.pushScreen(std::make_unique<CompressorScreenA>(host));
            break;
        case Row::Name:
            host.setEditing(false);
            if (Strip const s = nav.selStrip(); s.kind == Strip::Return || s.kind == Strip::Bus)
                rename();
            break;
        // Editing stays on for these rows, whose values the encoder changes, unless the page has
        // no strips.
        case Row::Pan:
        case Row::Send:
        case Row::Out:
            if (!strips)
                host.setEditing(false);
            break;
        default: host.setEditing(false); break;
    }
}

bool MixerScreenA::pushLong() {
    refresh();
    nav.fitRow();
    // Returns false off an FX row, telling the caller that the long push was not used here.
    if (!fxRow())
        return false;
    lastPush = 0;
    host.setEditing(false);
    openFx();
    return true;
}

void MixerScreenA::openFx() {
    lastPush = 0;
    Strip const s = nav.selStrip();
    int const n = nav.row.index;
    FxSlotOpen req;
    req.nav.title = nav.stripName(s);
    req.nav.title.append(" \xc2\xb7 FX ").append(std::to_string(n + 1));
    req.nav.fullWet = s.kind == Strip::Return;
    ScreenHost* h = &host;
    // Captures the host, strip and slot number by value and builds a fresh model on each call, so
    // it depends neither on this screen nor on its later selection. A pad strip is looked up in
    // whichever program is armed at the time of the call.
    req.nav.slots = [h, s, n] {
        MixerNav at;
        pointAt(at, *h, *h);
        std::vector<FxSlot*> out;
        if (FxSlot* slot = at.fx(s, n))
            out.push_back(slot);
        return out;
    };
    host.open(kOpenFxSlot, req);
    host.setEditing(false);
}

void MixerScreenA::rename() {
    Strip const s = nav.selStrip();
    bool const isReturn = s.kind == Strip::Return;
    ScreenHost* h = &host;
    // Stores through the host rather than through the model, so it reads the project as it is when
    // the name is confirmed.
    auto done = [h, isReturn, index = s.index](std::string const& typed) {
        Project& p = h->project();
        std::string const fallback = (isReturn ? "Return " : "Bus ") + std::to_string(index + 1);
        std::string& name = isReturn ? p.returns[static_cast<std::size_t>(index)].name
                                     : p.buses[static_cast<std::size_t>(index)].name;
        // An empty entry or the numbered fallback is stored as an empty name, which stripName
        // shows as the default. Typing "Bus 3" for bus index 2 therefore clears its name.
        name = typed.empty() || typed == fallback ? std::string() : typed;
        h->markEdited();
    };
    // Unlike `done`, this uses the screen's own model, so this screen must outlive the rename
    // screen.
    auto check = [this, s](std::string const& typed) {
        refresh();
        return nav.nameRefusal(s, typed);
    };
    auto screen = std::make_unique<RenameScreenA>(host, host, isReturn ? "Rename Return" : "Rename Bus", nav.stripName(s),
                                                  std::move(done), seqTrackCharset(), std::move(check), kMaxName);
    screen->allowEmpty = true;
    host.pushScreen(std::move(screen));
    host.setEditing(false);
}

void MixerScreenA::softKey(int key, bool shift) {
    refresh();
    nav.fitRow();
    bool const strips = nav.count() > 0;
    Strip const sel = nav.selStrip();
    if (!shift) {
        // While an FX row is being edited the keys take on other meanings, and the return keeps
        // key 0 from leaving the mixer and key 1 from changing the page.
        if (host.editing() && fxRow()) {
            if (key == 1) {
                host.setEditing(false);
                openFx();
            } else if (key == 2) {
                nav.toggleBypass();
                noteStop();
            }
            return;
        }
        if (key == 0) {
            host.backToPreviousMode();
        } else if (key == 1) {
            // Wraps from the last page to the first. Each page keeps its own column, so the
            // selection there is as it was left.
            nav.page = static_cast<std::uint8_t>((nav.page + 1) % MixerNav::kPages);
            host.setEditing(false);
            nav.knobPage = 0;
        } else if (key == 2 && fxRow()) {
            nav.toggleBypass();
            noteStop();
        }
        return;
    }
    if (key == 0) {
        host.backToPreviousMode();
        return;
    }
    if ((key != 1 && key != 2) || !strips || !nav.canMute(sel))
        return;
    bool const solo = key == 2;
    // Tracks and pads go through the host's own toggles; programs, returns and buses are switched
    // here.
    switch (sel.kind) {
        case Strip::Track: host.toggleTrackMute(sel.index, solo); break;
        case Strip::Pad: host.togglePadMute(sel.index, solo); break;
        default: {
            bool* f = nav.flag(sel, solo);
            if (!f)
                return;
            if (!solo) {
                *f = !*f;
            } else {
                // Read before the clearing below, which also resets this strip's own flag. Without
                // it, a second press could not switch solo off.
                bool const was = *f;
                // Solo is exclusive within a group: programs among themselves, returns and buses
                // together. Soloing bus index 1 thus ends the solo of return index 0 but leaves
                // program solos alone.
                if (sel.kind == Strip::Program) {
                    for (Program& p : nav.project->programs)
                        p.solo = false;
                } else {
                    for (int i = 0; i < 4; ++i)
                        if (bool* r = nav.flag({Strip::Return, i}, true))
                            *r = false;
                    for (int i = 0; i < 8; ++i)
                        if (bool* b = nav.flag({Strip::Bus, i}, true))
                            *b = false;
                }
                *f = !was;
            }
            host.markEdited();
            break;
        }
    }
    // The flag is looked up again after the toggle, so the note reports the state actually
    // reached.
    refresh();
    bool const* now = nav.flag(sel, solo);
    showNote(std::string(solo ? "Solo: " : "Mute: ") + (now && *now ? "On" : "Off"));
}

void MixerScreenA::pad(int pad) {
    refresh();
    if (nav.page != 0)
        return;
    // Bank 2, pad 5 selects strip 2 * 16 + 5 = 37. A pad beyond the program's strips leaves the
    // selection unchanged.
    int const n = host.padBank() * 16 + pad;
    if (n >= 0 && n < nav.count()) {
        nav.column[0] = n;
        nav.fitRow();
        nav.knobPage = 0;
    }
    noteStop();
}

void MixerScreenA::knob(KnobEvent const& e) {
    refresh();
    nav.fitRow();
    if (nav.count() == 0)
        return;
    // Knob 3 sets the strip's level on every row; knobs 0 to 2 reach effect parameters and do
    // nothing off an FX row.
    if (e.knob == 3) {
        float* level = nav.levelOf(nav.selStrip());
        if (!level)
            return;
        auto const v = static_cast<float>(pm::fromPos(Prm::Level, e.value / 127.0));
        // Writes and notes only a real change, so a repeated position does not renew the note.
        if (v != *level) {
            *level = v;
            showNote("Level: " + pm::text(Prm::Level, v));
        }
        return;
    }
    if (e.knob < 0 || e.knob > 2 || nav.row.kind != Row::Fx)
        return;
    FxParam const* p = nav.knobParam(e.knob);
    FxSlot* slot = nav.focusedSlot();
    if (p && slot)
        slot->set(p->id, fxFromTravel(*p, e.value / 127.0));
}

bool MixerScreenA::knobRange(int knob, bool, int& lo, int& hi) const {
    refresh();
    MixerNav fitted = nav;  // the const path fits the row on a copy
    fitted.fitRow();
    if (fitted.count() == 0)
        return false;
    if (knob >= 0 && knob <= 2)
        return fitted.row.kind == Row::Fx && fitted.knobRange(knob, lo, hi);
    if (knob != 3)
        return false;
    float const* level = fitted.levelOf(fitted.selStrip());
    if (!level)
        return false;
    // Finds the span of knob positions whose level text equals the current one, so that every
    // position reading the same counts as a match.
    std::string const current = pm::text(Prm::Level, *level);
    lo = hi = -1;
    for (int pos = 0; pos <= 127; ++pos)
        if (pm::text(Prm::Level, pm::fromPos(Prm::Level, pos / 127.0)) == current) {
            if (lo < 0)
                lo = pos;
            hi = pos;
        }
    // No position gives that text when the level lies between two steps. The neighbours are used
    // instead: a position of 0.5 is 63.5 of 127, giving 63 and 64.
    if (lo < 0) {
        double const p = std::clamp(pm::toPos(Prm::Level, *level), 0.0, 1.0);
        lo = static_cast<int>(std::floor(p * 127.0));
        hi = static_cast<int>(std::ceil(p * 127.0));
    }
    return true;
}

bool MixerScreenA::step(int steps) {
    refresh();
    nav.fitRow();
    if (!fxRow())
        return true;
    int const last = std::max(0, nav.knobPages() - 1);
    // The stored group is clamped before the step, so one left over from a longer effect does not
    // delay the move.
    nav.knobPage = std::clamp(std::clamp(nav.knobPage, 0, last) + (steps < 1 ? -1 : 1), 0, last);
    return true;
}

void MixerScreenA::tick() {
    // Waits until the browser has closed and this screen is on top, then restores editing once.
    if (reopenEdit && host.topScreen() == this) {
        reopenEdit = false;
        host.setEditing(true);
    }
}

StripLevels MixerScreenA::levels(Strip const& s) const {
    Program const* armed = nav.program;
    return stripLevelsOf(host.status(), host.project(), s, armed ? armed->id : 0);
}

// Checks the page's strips whether or not they are scrolled into view, and stops at the first that
// sounds.
bool MixerScreenA::anyStripLive() const {
    int const n = nav.count();
    for (int c = 0; c < n; ++c)
        if (!quiet(levels(nav.stripAt(nav.page, c))))
            return true;
    return false;
}

bool MixerScreenA::liveNote() const {
    // The signed difference keeps the test right across a wrap of the millisecond counter: an end
    // at 5 seen from 0xFFFFFFFE is 7 ms ahead.
    return !note.empty() && notePage == nav.page &&
           static_cast<std::int32_t>(noteUntil - host.millis()) > 0;
}

void MixerScreenA::show(MixPage page, bool mainComp) {
    refresh();
    if (mainComp) {
        nav.page = 4;
        // Column 0 of the outputs page is the main output, the one strip with a COMP row.
        nav.column[4] = 0;
        nav.row = {Row::Comp, 0};
    } else {
        // The page is clamped because the value comes from the open arguments. Its column and the
        // focused row stay as they were.
        nav.page = static_cast<std::uint8_t>(std::clamp(static_cast<int>(page), 0, MixerNav::kPages - 1));
    }
    nav.knobPage = 0;
}

void MixerScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    refresh();
    EngineStatus const& st = host.status();
    // Remembers whether this frame showed moving meters, so that animating asks for one more frame
    // after they fall silent and the bars are painted at rest.
    metersLive = st.state != 0 || st.masterPeak[0] > kQuiet || st.masterPeak[1] > kQuiet || anyStripLive();
    drawnNote = liveNote() ? note : std::string();
    drawMixer(g, nav, w, h, editing, shift, [this](Strip const& s) { return levels(s); }, drawnNote);
    if (!editing || shift || !fxRow())
        return;
    FxSlotNav const& target = nav.selStrip().kind == Strip::Return ? fxPickRet : fxPick;
    FxSlot const* slot = target.slot();
    fxdraw::editKeys(g, slot, w);
}

bool MixerScreenA::animating() const {
    EngineStatus const& st = host.status();
    if (st.state != 0 || st.masterPeak[0] > kQuiet || st.masterPeak[1] > kQuiet)
        return true;
    refresh();
    if (anyStripLive() || metersLive)
        return true;
    // A live note needs a frame only if its text is not the one painted. Once it has expired, a
    // frame is due while the old text is still on screen.
    if (liveNote())
        return note != drawnNote;
    return !drawnNote.empty();
}

void addMixerScreen(ScreenRegistry& registry) {
    registry.set(ScreenId::mixer, [](ScreenHost& host, OpenArgs const& args) {
        // Does nothing if the host's base screen is not this class.
        if (auto* mixer = dynamic_cast<MixerScreenA*>(host.baseScreen(ScreenId::mixer)))
            mixer->show(static_cast<MixPage>(args.value), args.flag);
    });
}

}  // namespace orvl
