// Pad perform: a press plays the notes the pad-perform map gives its pad,
// strummed and spread on the UI side, sounded (at once, after their delay or
// under note repeat) and ended by the engine's pad player; chord auditions
// use the same notes path.

#include <algorithm>
#include <cmath>

#include "app/App.h"
#include "pads/PadPerformMap.h"
#include "pads/PadPerformRoll.h"

namespace orvl {

namespace {

int clampPad(int pad) { return std::clamp(pad, 0, 15); }

// Null gives false, so callers can pass the armed program unchecked. App::padLeds tests for the
// same four types before it shows the pad-perform colours, so the two lists must stay in step.
bool performs(Program const* program) {
    return program && (program->type == ProgramType::Drum || program->type == ProgramType::Keygroup ||
                       program->type == ProgramType::Midi || program->type == ProgramType::Plugin);
}

}  // namespace

// --- UI side -----------------------------------------------------------------------------

PPMap const& AppPadKeys::ppMap() const {
    // The result refers to this cache, not to a copy. A later call after a settings change
    // rebuilds the map in place, so keep no reference across calls.
    PadUiState::PPMapCache& c = ui_.padUi.ppCache;
    if (!c.built || !(c.key == project_.padPerform) || c.progressions != files_.progressions.size()) {
        c.map = ppBuild(project_.padPerform, files_.progressions);
        c.key = project_.padPerform;
        c.progressions = files_.progressions.size();
        c.built = true;
    }
    return c.map;
}

std::vector<int> AppPadKeys::padPerformSounding() const {
    EngineStatus const& st = host_.status();
    std::vector<int> notes;
    // Each word holds 64 notes: note 70 is bit 6 of word 1. Counting upwards is what makes the
    // list ascending.
    for (int n = 0; n < 128; ++n)
        if ((st.heldNotes[n / 64] >> (n % 64)) & 1u)
            notes.push_back(n);
    return notes;
}

void AppPadKeys::soundPad(int pad, unsigned char velocity) {
    // Read before the command is handed over, so a wait before the engine runs it does not shift
    // the time of the hit.
    unsigned long const now = nowUs();
    app_.eng([pad, velocity, now](Engine& engine) { engine.pads().padSoundDown(pad, velocity, now); });
}

void AppPadKeys::ppDown(int pad, unsigned char velocity) {
    App::ReadLock hold(locks_);
    Program const* program = host_.armedProgram();
    // A program that cannot play pad-perform notes still answers the pad with an ordinary hit.
    if (!performs(program)) {
        soundPad(pad, velocity);
        return;
    }
    // On a drum program the notes are aimed at the selected pad; -1 stands for no target pad on
    // the other types.
    int const target = program->type == ProgramType::Drum ? std::clamp(ui_.padUi.selectedPad, 0, 127) : -1;
    int const index = clampPad(pad) + 16 * std::clamp(ui_.padBank, 0, 7);
    std::vector<RolledNote> const rolled =
        ppRoll(ppMap()[static_cast<std::size_t>(index)].notes, project_.padPerform, velocity, ui_.padUi.ppRandom);
    // A fixed array, captured by value, gives the command its own copy of the notes without an
    // allocation. Notes past the sixteenth are dropped.
    std::array<PadPlayer::PPEntry, 16> entries{};
    int const count = static_cast<int>(std::min<std::size_t>(rolled.size(), 16));
    for (int i = 0; i < count; ++i) {
        RolledNote const& r = rolled[static_cast<std::size_t>(i)];
        entries[static_cast<std::size_t>(i)] =
            PadPlayer::PPEntry{static_cast<std::int16_t>(r.note), r.velocity, static_cast<float>(r.delay)};
    }
    int const p = clampPad(pad);
    app_.eng([p, entries, count, target](Engine& engine) { engine.pads().ppCommand(p, entries, count, target); });
}

void AppPadKeys::ppUp(int pad) {
    int const p = clampPad(pad);
    app_.eng([p, clock = &clock_](Engine& engine) {
        PadPlayer& pads = engine.pads();
        // A pad held for note repeat has no plain hit to release, so its hold is ended and the
        // rest skipped. endPadHold must come first, since it needs the hold's data that
        // resetPadHold clears.
        if (pads.padHolds()[static_cast<std::size_t>(p)].held) {
            pads.endPadHold(p);
            pads.resetPadHold(p);
            return;
        }
        pads.padSoundUp(p, clock->nowMicros());
        pads.ppReleaseNow(p);
    });
}

void AppPadKeys::ppUpAll() {
    app_.eng([clock = &clock_](Engine& engine) {
        PadPlayer& pads = engine.pads();
        for (int p = 0; p < 16; ++p) {
            if (pads.padHolds()[static_cast<std::size_t>(p)].held) {
                pads.endPadHold(p);
                pads.resetPadHold(p);
                continue;
            }
            pads.padSoundUp(p, clock->nowMicros());
            pads.ppReleaseNow(p);
        }
    });
}

void AppPadKeys::auditionChord(int slot, std::vector<int> const& notes) {
    App::ReadLock hold(locks_);
    Program const* program = host_.armedProgram();
    if (!performs(program) || slot < 0 || slot > 15)
        return;
    int const target = program->type == ProgramType::Drum ? std::clamp(ui_.padUi.selectedPad, 0, 127) : -1;
    std::array<std::int16_t, 16> list{};
    int const count = static_cast<int>(std::min<std::size_t>(notes.size(), 16));
    for (int i = 0; i < count; ++i)
        list[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(notes[static_cast<std::size_t>(i)]);
    std::uint8_t const velocity = ui_.padUi.fullLevel ? 127 : ui_.padUi.lastVelocity;
    app_.eng([slot, list, count, target, velocity](Engine& engine) {
        // The slot's previous chord ends before the new one starts, and the target is set before
        // the notes that use it. A repeated audition therefore does not pile up notes.
        engine.pads().ppReleaseNow(slot);
        engine.pads().setPPTarget(slot, target);
        for (int i = 0; i < count; ++i)
            engine.pads().ppNoteOn(slot, list[static_cast<std::size_t>(i)], velocity, -1.0);
    });
}

void AppPadKeys::auditionChordUp(int slot) {
    if (slot < 0 || slot > 15)
        return;
    app_.eng([slot](Engine& engine) { engine.pads().ppReleaseNow(slot); });
}

void AppPadKeys::closePadPerform() {
    App::Lock edit(locks_);
    // The notes are ended here unless pad perform is the base screen itself. This is decided
    // before the screens below change what base() returns.
    if (!base() || base()->id() != ScreenId::padPerform)
        ppUpAll();
    host_.closeOverlay();
    // Stacked screens go first, so that goTo changes the base screen with nothing left on top of
    // it.
    while (stacked())
        host_.popScreen();
    host_.goTo(ui_.padUi.padPerformReturn);
}

}  // namespace orvl
