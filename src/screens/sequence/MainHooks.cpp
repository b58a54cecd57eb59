// The Main screen's own windows and hooks: how it is made, its links for
// Step Edit and Grid Edit, the Time Sig knob's gesture, the scope key and the
// TIME CORRECT window.

#include <algorithm>
#include <bitset>
#include <memory>
#include <utility>

#include "screens/sequence/GridScreen.h"
#include "screens/sequence/MainScreen.h"
#include "screens/sequence/StepScreen.h"
#include "screens/sequence/TrackPick.h"
#include "files/ProjectJsonSequences.h"
#include "files/SafeWrite.h"
#include "screens/ScreenHost.h"
#include "settings/SettingsFiles.h"
#include "settings/Storage.h"
#include "screens/sequence/TimeCorrect.h"
#include "sequencer/BarEdits.h"
#include "sequencer/TimeBase.h"
#include "sequencer/TimeGrid.h"

namespace orvl {

// What Step Edit needs of the Main screen, on its navigation model.
class MainStepLink final : public StepEditMain {
public:
    // Keeps a reference to the model inside the screen that owns this link, so the link must not
    // be used after that screen is gone.
    explicit MainStepLink(MainNav& nav) : nav_(nav) {}
    int timeCorrect() const override { return nav_.timeCorrect; }
    void setTimeCorrect(int value) override { nav_.timeCorrect = value; }
    void cycleSwing(int direction) override { nav_.cycleSwing(direction); }
    std::uint32_t cursorTick() const override { return nav_.cursorTick; }
    // Tick and step count are set together, because MainNav::stepNow goes on from stepCount and
    // not from cursorTick. The hook then passes the new position on, just as a step made on the
    // Main screen does.
    void setCursor(std::uint32_t tick, std::uint32_t stepCount) override {
        nav_.cursorTick = tick;
        nav_.stepCount = stepCount;
        if (nav_.stepHook)
            nav_.stepHook(tick);
    }
    void stepNow(int direction) override { nav_.stepNow(direction); }
    void pickTrack(int t) override { nav_.select(nav_.seqIndex, t); }  // select fires the arm hook

private:
    MainNav& nav_;
};

// What Grid Edit needs of the Main screen: its grid and swing, and the track picker.
class MainGridLink final : public GridEditMain {
public:
    MainGridLink(ProjectHost& project, SelectionHost& selection, NavHost& screens, MainNav& nav)
        : project_(project), selection_(selection), screens_(screens), nav_(nav) {}
    int timeCorrect() const override { return nav_.timeCorrect; }
    void setTimeCorrect(int value) override { nav_.timeCorrect = value; }
    void cycleSwing(int direction) override { nav_.cycleSwing(direction); }
    // Picking needs the selection and the screens as well as the project, which is why this link
    // holds more than the navigation model.
    bool pickTrack(int bank, int pad) override { return trackpick::pick(project_, selection_, screens_, bank, pad); }
    std::array<GridCell, 16> trackCells(int bank) const override {
        return trackpick::cells(project_, selection_, bank);
    }

private:
    ProjectHost& project_;
    SelectionHost& selection_;
    NavHost& screens_;
    MainNav& nav_;
};


namespace {

// Hashes the sequence's JSON text, so a change that does not reach that text goes unnoticed. Each
// call writes the whole sequence out as text.
std::uint64_t sequenceHash(Sequence const& s) {
    std::string const text = sequenceToJsonText(s);
    return fnv1a64(text.data(), text.size());
}

OverlayField numberRow(char const* key, char const* label, int value, int min, int max, char const* suffix) {
    OverlayField f;
    f.key = key;
    f.label = label;
    f.kind = OverlayField::Kind::number;
    f.min = min;
    f.max = max;
    // The clamp makes the row open on a value within its own limits.
    f.value = std::clamp(value, min, max);
    if (suffix && *suffix)  // an empty one stays empty (and GCC 12 misreads the copy of "")
        f.suffix = suffix;
    return f;
}

// Looks for the row before reading it, so that a model without the key yields `missing`.
int rowValue(OverlayModel const& m, char const* key, int missing) {
    for (OverlayField const& f : m.fields)
        if (f.key == key)
            return m.intValue(key);
    return missing;
}

}  // namespace

MainScreenA::MainScreenA(Project& project, ScreenHost* owner) : nav(project), host(owner) {}

void MainScreenA::setPosition(double tick, double) {
    // The clamp comes before the cast because converting a double outside the 32-bit range is
    // undefined; 4294967295 is the largest tick that fits.
    nav.followPlay(static_cast<std::uint32_t>(std::clamp(tick, 0.0, 4294967295.0)));
}
MainScreenA::~MainScreenA() = default;

// Gives null when the base screen is not a MainScreenA, so callers test the result.
MainScreenA* mainScreenOf(NavHost& host) { return dynamic_cast<MainScreenA*>(host.baseScreen(ScreenId::main)); }

// The hooks set here capture a plain pointer to the host, which therefore has to outlive the
// screen.
std::unique_ptr<MainScreenA> makeMainScreen(ScreenHost& host) {
    Project& project = host.project();
    auto screen = std::make_unique<MainScreenA>(project, &host);
    MainNav& nav = screen->nav;
    // The stored value comes from a file, so it is forced into the three scopes that
    // cycleTimeSigScope steps through.
    nav.timeSigScope = std::clamp(storage::readTimeSigScope(storage::timeSigScopePath()), 0, 2);
    for (std::size_t i = 0; i < project.sequences.size(); ++i) {
        // Takes over the host's current selection by setting the indices directly. MainNav::select
        // would report the same selection back through the arm hook.
        if (project.sequences[i].id == host.currentSequenceId()) {
            nav.seqIndex = static_cast<int>(i);
            nav.trackIndex = std::max(host.currentTrack(), 0);
        }
    }
    ScreenHost* const h = &host;
    nav.armHook = [h](std::uint32_t id, int track) { h->armTrack(id, track); };
    nav.programHook = [h](Track& track, int, int now) {
        // Recorded as program-change automation while the sequencer records.
        h->recordUiAutomation(track, 130, static_cast<float>(std::min(now, 127)) / 127.0f);
    };
    nav.stepHook = [h](std::uint32_t tick) { h->locate(tick); };
    // With this hook set, the knob goes through the gesture below, and MainNav::knobAbs no longer
    // writes num and den itself.
    nav.timeSigHook = [h](TimeSignature sig) { changeTimeSigGesture(*h, sig); };
    // Step Edit and Grid Edit work on this screen's grid, swing, cursor and track.
    screen->stepLink = std::make_unique<MainStepLink>(nav);
    screen->gridLink = std::make_unique<MainGridLink>(host, host, host, nav);
    return screen;
}

// Treats quick successive turns of the knob as one edit. Each turn restores the sequence as it was
// before the first turn and applies only the newest signature, so turning from 4/4 through 5/4 to
// 6/4 leaves no trace of 5/4.
void changeTimeSigGesture(ScreenHost& host, TimeSignature sig) {
    ScreenHost::UiHold hold(host);
    MainScreenA* m = mainScreenOf(host);
    Sequence* s = host.project().findSequence(host.currentSequenceId());
    if (!m || !s)
        return;
    std::uint32_t const t = host.millis();
    MainScreenA::TimeSigGesture& g = m->timeSigGesture;
    bool keep = false;
    // The 1500 ms run from the last turn, not from the first. The hash is worked out only after
    // the cheap tests pass, and a mismatch means that something else edited the sequence, so
    // restoring the old copy would lose that edit.
    if (g.valid && g.copy.id == s->id && t - g.lastMs <= 1500)
        keep = sequenceHash(*s) == g.hash;
    if (!keep) {
        g.copy = *s;
        g.valid = true;
    }
    g.lastMs = t;
    // Bars are counted in the copy, since that is what gets edited. A sequence without bars gives
    // 0, and a cursor past the end counts as the last bar.
    int const last = std::max(static_cast<int>(g.copy.bars) - 1, 0);
    int first = 0, to = last;
    int const f = std::min(static_cast<int>(barAt(g.copy, m->nav.cursorTick)), last);
    // With 8 bars and the cursor in bar index 3, scope 1 changes 3 to 3, scope 2 changes 3 to 7,
    // and scope 0 changes 0 to 7.
    if (m->nav.timeSigScope == 1)
        first = to = f;
    else if (m->nav.timeSigScope == 2)
        first = f;
    *s = g.copy;
    seqedit::changeTimeSig(*s, first, to, sig);
    // Taken after the edit, so the next turn can tell whether the sequence still is what this one
    // left.
    g.hash = sequenceHash(*s);
    host.markEdited();
}

void cycleTimeSigScope(ProjectHost& project, NavHost& screens) {
    int scope = 0;
    {
        // The inner block ends the hold before the settings file is written, so the project is not
        // held during disk access.
        ProjectHost::UiHold hold(project);
        MainScreenA* m = mainScreenOf(screens);
        if (!m)
            return;
        m->nav.timeSigScope = (m->nav.timeSigScope + 1) % 3;
        scope = m->nav.timeSigScope;
    }
    storage::writeSettings(storage::timeSigScopePath(), storage::timeSigScopeText(scope));
}

// Opening only reads the current values; nothing changes until DO IT runs the callback.
void openTimeCorrect(ProjectHost& project, SelectionHost& selection, NavHost& screens) {
    ProjectHost::UiHold hold(project);
    MainScreenA* m = mainScreenOf(screens);
    if (!m)
        return;
    MainNav const& nav = m->nav;
    OverlayModel model;
    model.title = "TIME CORRECT";
    std::vector<std::string> grids;
    // The rows follow kTcOrder, and the callback turns the chosen row back into a value through
    // the same table, so the two orders must match.
    for (int v : MainNav::kTcOrder)
        grids.emplace_back(v == 0 ? "Off" : timeCorrectLabel(v));
    auto const at = std::find(MainNav::kTcOrder.begin(), MainNav::kTcOrder.end(), nav.timeCorrect);
    // A value not in the table opens on the first row.
    int const grid = at == MainNav::kTcOrder.end() ? 0 : static_cast<int>(at - MainNav::kTcOrder.begin());
    model.fields.push_back(listRow("tc", "TC", std::move(grids), grid));
    model.fields.push_back(numberRow("sw", "Swing", nav.swing(), 50, 75, "%"));
    model.fields.push_back(numberRow("st", "Strength", nav.strength(), 0, 100, "%"));
    model.fields.push_back(numberRow("sh", "Shift Timing", nav.shiftTiming(), -11, 11, ""));
    OverlayField pads;
    pads.key = "pads";
    pads.label = "Pads";
    pads.kind = OverlayField::Kind::padSet;
    model.fields.push_back(std::move(pads));
    model.softKeys = {"CANCEL", "", "DO IT"};
    model.setFocusFirst();
    // Runs later, after the opening hold has ended, so it takes its own hold and looks the screen
    // up again. The three captured references must still be valid then.
    screens.openOverlay(std::move(model), [&project, &selection, &screens](OverlayModel const& rows) {
        ProjectHost::UiHold lock(project);
        MainScreenA* screen = mainScreenOf(screens);
        if (!screen)
            return;
        MainNav& n = screen->nav;
        n.timeCorrect = MainNav::kTcOrder[static_cast<std::size_t>(std::clamp(rows.listIndex("tc"), 0, 8))];
        // The four settings are stored before the track is looked up, so they take effect even
        // when no track is armed and no notes get corrected.
        n.setSwing(rowValue(rows, "sw", 50));
        n.setStrength(rowValue(rows, "st", 0));
        n.setShiftTiming(rowValue(rows, "sh", 0));
        Track* track = selection.armedTrack();
        if (!track)
            return;
        // Pads from 128 on are ignored. An empty set is reported as a correction of the whole
        // track.
        std::bitset<128> chosen;
        for (OverlayField const& f : rows.fields)
            if (f.key == "pads")
                for (std::size_t p = 0; p < f.pads.size() && p < 128; ++p)
                    chosen[p] = f.pads[p];
        // Swing, strength and shift are read back through the getters, so the correction uses the
        // clamped values and not the raw rows.
        timeCorrectTrack(project.project(), project.project().findSequence(selection.currentSequenceId()), *track,
                         {n.timeCorrect, n.swing(), n.strength(), n.shiftTiming()}, chosen);
        project.markEdited();
        screens.notify(chosen.any() ? "Pads corrected" : "Track corrected", track->name);
    });
}

}  // namespace orvl
