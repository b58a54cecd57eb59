/*
 * Turns the panel's controls into changes to the Main screen's model and to the project. The focus
 * decides what a control means: 0 is the sequence, 1 the cursor step, 2 the track, 3 the track's
 * program and 4 the page of the live panel. The encoder moves the focused item, a long push
 * renames it and the soft keys act on it. Changes of sequence, track and program also call the
 * model's hooks, through which the App follows. Pushes share a small pending state that turning
 * the encoder clears.
 */
#include "app/MainScreen.h"

#include <algorithm>
#include <memory>

#include "app/App.h"
#include "app/RenameScreen.h"
#include "screens/sequence/MainDraw.h"
#include "ui/NameField.h"

namespace orvl {

namespace {

// Gives -1 for an id that no program has; stepProgram treats that as a track without a program.
int programPosition(Project const& p, std::uint32_t id) {
    for (std::size_t i = 0; i < p.programs.size(); ++i)
        if (p.programs[i].id == id)
            return static_cast<int>(i);
    return -1;
}


}  // namespace

void MainScreenA::encoder(int d) {
    // A turn between two pushes keeps them from counting as a double push.
    pushPending = false;
    Project& p = nav.project;
    switch (nav.focus) {
    case 0: {
        int const n = static_cast<int>(p.sequences.size());
        // Stops at both ends without wrapping, and an empty project gives 0. The hook below fires
        // only on a real change, so turning against an end does not arm again.
        int const to = n > 0 ? std::clamp(nav.seqIndex + d, 0, n - 1) : 0;
        if (to != nav.seqIndex) {
            nav.seqIndex = to;
            // Reset before the hook fires, because the old index may lie past the last track of
            // the new sequence.
            nav.trackIndex = 0;
            nav.fireArmHook();
        }
        break;
    }
    case 1:
        nav.stepNow(d);
        break;
    case 2: {
        Sequence const* s = nav.sequence();
        int const n = s ? static_cast<int>(s->tracks.size()) : 0;
        int const to = n > 0 ? std::clamp(nav.trackIndex + d, 0, n - 1) : 0;
        if (to != nav.trackIndex) {
            nav.trackIndex = to;
            nav.fireArmHook();
        }
        break;
    }
    case 3:
        stepProgram(d);
        break;
    case 4:
        // Moves one page per event however large the step: a d of 3 still goes one page on.
        nav.panelPage = std::clamp(nav.panelPage + (d >= 1 ? 1 : -1), 0, 4);
        break;
    default:
        break;
    }
}

void MainScreenA::stepProgram(int d) {
    Project& p = nav.project;
    Track* t = nav.track();
    int const n = static_cast<int>(p.programs.size());
    if (!t || n == 0)
        return;
    int const k = programPosition(p, t->program);
    int to = 0;
    // With no known program a turn to the right picks the first one, whatever the size of the
    // step, and a turn to the left does nothing.
    if (k < 0) {
        if (d < 1)
            return;
    } else {
        to = std::clamp(k + d, 0, n - 1);
    }
    t->program = p.programs[static_cast<std::size_t>(to)].id;
    // Skipped when the turn was stopped at an end. From no program to the first one, k is -1 and
    // `to` is 0, so the hook does run and is given 0 as the old position.
    if (to != k && nav.programHook)
        nav.programHook(*t, std::max(k, 0), to);
}

void MainScreenA::shiftEncoder(int d) {
    pushPending = false;
    nav.moveFocus(d);
}

void MainScreenA::push(App& a) {
    std::uint32_t const now = a.millis();
    // A push pairs with the one before it only at the same focus and within 400 ms. Pushes at 1000
    // and 1300 pair up; at 1000 and 1500 the second counts as a new first push. The unsigned
    // difference stays right when the counter wraps: from 4294967196 to 100 is 200 ms.
    if (!pushPending || lastPushFocus != nav.focus || now - lastPushMs > kDoublePushMs) {
        pushPending = true;
        lastPushMs = now;
        lastPushFocus = nav.focus;
        return;
    }
    pushPending = false;
    // Track edit (TRACK) and Program mode (PROGRAM) open here once those screens exist.
}

// The focus picks the title, the starting text, a check that returns an empty string for an
// acceptable name, and the function that stores it. False means there was nothing to rename. The
// closures keep ids and look the item up again, since pointers into the lists could go stale while
// the rename screen is open.
bool MainScreenA::pushLong(App& a) {
    Project& p = nav.project;
    std::string title, text;
    std::function<std::string(std::string const&)> check;
    std::function<void(std::string const&)> done;
    if (nav.focus == 0) {
        Sequence const* s = nav.sequence();
        if (!s)
            return false;
        std::uint32_t const id = s->id;
        title = "Rename Sequence";
        text = s->name;
        // The item's own id is skipped, so keeping the present name is accepted.
        check = [&p, id](std::string const& name) {
            for (Sequence const& o : p.sequences)
                if (o.id != id && sameName(o.name, name))
                    return std::string("Name already in use.");
            return std::string();
        };
        done = [&p, id](std::string const& name) {
            if (Sequence* s2 = p.findSequence(id))
                s2->name = name;
        };
    } else if (nav.focus == 2) {
        Sequence const* s = nav.sequence();
        Track const* t = nav.track();
        if (!s || !t)
            return false;
        std::uint32_t const seqId = s->id, trackId = t->id;
        title = "Rename Track";
        text = t->name;
        // A track name has to be unique within its own sequence and differ from the four returns;
        // tracks of other sequences may share it.
        check = [&p, seqId, trackId](std::string const& name) {
            if (Sequence const* s2 = p.findSequence(seqId))
                for (Track const& o : s2->tracks)
                    if (o.id != trackId && sameName(o.name, name))
                        return std::string("Name already in use.");
            for (int r = 0; r < 4; ++r)
                if (sameName(p.returnName(r), name))
                    return std::string("A return has that name.");
            return std::string();
        };
        done = [&p, seqId, trackId](std::string const& name) {
            if (Sequence* s2 = p.findSequence(seqId))
                for (Track& o : s2->tracks)
                    if (o.id == trackId)
                        o.name = name;
        };
    } else if (nav.focus == 3) {
        Track const* t = nav.track();
        Program const* prog = t ? p.findProgram(t->program) : nullptr;
        if (!prog)
            return false;
        std::uint32_t const id = prog->id;
        title = "Rename Program";
        text = prog->name;
        check = [&p, id](std::string const& name) {
            for (Program const& o : p.programs)
                if (o.id != id && sameName(o.name, name))
                    return std::string("Name already in use.");
            return std::string();
        };
        done = [&p, id](std::string const& name) {
            if (Program* p2 = p.findProgram(id))
                p2->name = name;
        };
    } else {
        return false;
    }
    a.editing = false;
    a.pushScreen(std::make_unique<RenameScreenA>(title, text, done, seqTrackCharset(), check, 251));
    return true;
}

std::array<std::string, 3> MainScreenA::softKeyLabels(bool shift) const {
    return mainSoftKeyLabels(nav.focus, shift, nav.timeSigScope);
}

void MainScreenA::softKey(int key, bool shift, App& a) {
    if (key < 0 || key > 2)
        return;
    if (!shift && key == 0)
        return;  // the tempo window opens here once it exists
    // An empty label marks a key that does nothing here, so the labels also decide which keys act.
    if (softKeyLabels(shift)[static_cast<std::size_t>(key)].empty())
        return;
    // Gives each focus six numbers, three plain and three with SHIFT, so no two combinations meet:
    // focus 2 with SHIFT and key 0 is 2 * 6 + 3 + 0 = 15.
    int const place = nav.focus * 6 + (shift ? 3 : 0) + key;
    switch (place) {
    case 0 * 6 + 2:  // ADD SEQ
        if (nav.addSequence() < 0)
            a.showMessage("ADD SEQUENCE", "There are already 128 sequences.");
        break;
    case 0 * 6 + 3:
        a.openSequenceActions();
        break;
    case 1 * 6 + 1:
        a.cycleTimeSigScope();
        break;
    case 2 * 6 + 2:  // ADD TRACK
        if (nav.addTrack() < 0)
            a.showMessage("ADD TRACK", "There are already 128 tracks.");
        break;
    case 2 * 6 + 3:
        a.openTrackActions();
        break;
    default:
        // LOAD/SAVE/DELETE, the program keys and the mixer keys open their screens once those exist.
        break;
    }
}

void MainScreenA::pad(int p, App&) {
    // Joins the pad and the bank into one number: pad 5 in bank 2 is 5 + 32 = 37.
    nav.currentPad = std::clamp(p, 0, 15) + nav.padBank * 16;
    nav.padPressed = true;
}

void MainScreenA::knob(KnobEvent const& e) {
    if (e.knob >= 0 && e.knob <= 2)
        nav.knobAbs(e.knob, e.value, e.shift);
}

bool MainScreenA::knobRange(int knob, bool shift, int& lo, int& hi) const { return nav.knobRange(knob, shift, lo, hi); }

void MainScreenA::padBank(App& a) {
    App::ReadLock hold(a.locks());
    // Masked to 0..7, which keeps the pad numbers made in pad() within 0..127.
    nav.padBank = a.padBank & 7;
}

void MainScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    MainView v = nav.view();
    drawMainScreen(g, v, w, h, shift, editing);
}

}  // namespace orvl
