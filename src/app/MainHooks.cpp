// The Main screen as the App builds it: its four hooks, the Time Sig knob's
// gesture, NOW, the scope key and the TIME CORRECT window.

#include <algorithm>
#include <bitset>
#include <memory>
#include <utility>

#include "app/App.h"
#include "app/MainScreen.h"
#include "app/GridScreen.h"
#include "app/SongScreen.h"
#include "app/StepScreen.h"
#include "app/TrackPick.h"
#include "files/ProjectJsonSequences.h"
#include "files/SafeWrite.h"
#include "screens/sequence/TimeCorrect.h"
#include "sequencer/BarEdits.h"
#include "sequencer/TimeBase.h"

namespace orvl {

// What Step Edit needs of the Main screen, on its navigation model.
class MainStepLink final : public StepEditMain {
public:
    explicit MainStepLink(MainNav& nav) : nav_(nav) {}
    int timeCorrect() const override { return nav_.timeCorrect; }
    void setTimeCorrect(int value) override { nav_.timeCorrect = value; }
    int swing() const override { return nav_.swing; }
    void cycleSwing(int direction) override { nav_.cycleSwing(direction); }
    std::uint32_t cursorTick() const override { return nav_.cursorTick; }
    // Stores the tick and the step number as a pair, then calls the step hook by hand, since
    // assigning the two fields moves nothing else. buildMainScreen points that hook at moveNow,
    // which is how a cursor move in Step Edit reaches the sequencer.
    void setCursor(std::uint32_t tick, std::uint32_t stepCount) override {
        nav_.cursorTick = tick;
        nav_.stepCount = stepCount;
        if (nav_.stepHook)
            nav_.stepHook(tick);
    }
    void stepNow(int direction) override { nav_.stepNow(direction); }
    void pickTrack(int t) override { nav_.select(nav_.seqIndex, t); }  // select fires the arm hook

private:
    // Refers to the Main screen's own model and doesn't keep it alive, so a link is good only as
    // long as that screen. buildMainScreen therefore makes a new link whenever it makes a new
    // screen.
    MainNav& nav_;
};

// What Grid Edit needs of the Main screen: its grid and swing, and the track picker.
class MainGridLink final : public GridEditMain {
public:
    MainGridLink(App& app, MainNav& nav) : app_(app), nav_(nav) {}
    int timeCorrect() const override { return nav_.timeCorrect; }
    void setTimeCorrect(int value) override { nav_.timeCorrect = value; }
    int swing() const override { return nav_.swing; }
    void cycleSwing(int direction) override { nav_.cycleSwing(direction); }
    bool pickTrack(int bank, int pad) override { return trackpick::pick(app_, bank, pad); }
    std::array<GridCell, 16> trackCells(int bank) const override { return trackpick::cells(app_, bank); }

private:
    App& app_;
    MainNav& nav_;
};


namespace {

// Hashes the JSON text of the sequence, so anything that text holds counts as a change.
// changeTimeSigGesture compares these values to notice an edit made between two clicks of the
// knob.
std::uint64_t sequenceHash(Sequence const& s) {
    std::string const text = sequenceToJsonText(s);
    return fnv1a64(text.data(), text.size());
}

// The value is clamped into the row's range, so a setting outside it opens at the nearest end: a
// swing of 80 in 50..75 shows 75.
OverlayField numberRow(char const* key, char const* label, int value, int min, int max, char const* suffix) {
    OverlayField f;
    f.key = key;
    f.label = label;
    f.kind = OverlayField::Kind::number;
    f.min = min;
    f.max = max;
    f.value = std::clamp(value, min, max);
    if (suffix && *suffix)  // an empty one stays empty (and GCC 12 misreads the copy of "")
        f.suffix = suffix;
    return f;
}

// Looks for the row before asking for its number, so that a model without the row gives the
// caller's own fallback.
int rowValue(OverlayModel const& m, char const* key, int missing) {
    for (OverlayField const& f : m.fields)
        if (f.key == key)
            return m.intValue(key);
    return missing;
}

}  // namespace

// Null when screen 0 is not in the map and also when it is of another type, so callers have to
// test the result.
MainScreenA* App::mainScreen() const {
    auto const it = screenMap.find(0);
    return it == screenMap.end() ? nullptr : dynamic_cast<MainScreenA*>(it->second.get());
}

// The order matters: the model is filled and its hooks set, the screen goes into the map, and then
// the links to its model are made and handed out. The step, song and grid screens are wired here
// only if they are in the map already, and the links must be handed out again after a rebuild.
void App::buildMainScreen() {
    auto screen = std::make_unique<MainScreenA>(project_, this);
    MainNav& nav = screen->nav;
    nav.takeProjectSettings();
    // A stored value outside 0..2 is pulled in, since changeTimeSigGesture and cycleTimeSigScope
    // work with those three scopes.
    nav.timeSigScope = std::clamp(storage::readTimeSigScope(storage::timeSigScopePath()), 0, 2);
    // The App knows its sequence by id and the model by position, so the position is searched for.
    // A negative currentTrack becomes track 0; with no match the model keeps the indices it
    // already has.
    for (std::size_t i = 0; i < project_.sequences.size(); ++i) {
        if (project_.sequences[i].id == currentSequenceId) {
            nav.seqIndex = static_cast<int>(i);
            nav.trackIndex = std::max(currentTrack, 0);
        }
    }
    nav.armHook = [this](std::uint32_t id, int track) { armTrack(id, track); };
    // The new program's position is recorded as a fraction of 127: position 64 gives about 0.504,
    // and positions from 127 up all give 1.0.
    nav.programHook = [this](Track& track, int, int now) {
        // Recorded as program-change automation while the sequencer records.
        recordUiAutomation(track, 130, static_cast<float>(std::min(now, 127)) / 127.0f);
    };
    nav.stepHook = [this](std::uint32_t tick) { moveNow(tick); };
    nav.timeSigHook = [this](TimeSignature sig) { changeTimeSigGesture(sig); };
    stepPosition = [this]() -> std::optional<StepPosition> {
        MainScreenA const* m = mainScreen();
        if (!m)
            return std::nullopt;
        return StepPosition{m->nav.timeCorrect, m->nav.cursorTick};
    };
    stepNow = [this](int n) {
        if (MainScreenA* m = mainScreen())
            m->nav.stepNow(n);
    };
    // The frame's and the pad bank's way into the model; looked up each time, as the screen can be rebuilt.
    mainLink.sequenceIndex = [this] {
        MainScreenA const* m = mainScreen();
        return m ? m->nav.seqIndex : -1;
    };
    mainLink.selectSequence = [this](int index, int track) {
        if (MainScreenA* m = mainScreen())
            m->nav.select(index, track);  // fires the arm hook
    };
    // The tick comes as a double and is clamped to the 32-bit range before the cast, because
    // converting a negative or too large double to an unsigned integer is undefined. The second
    // argument is not used.
    mainLink.setPosition = [this](double tick, double) {
        // followPlay makes the step number from the tick on the same grid the frame used.
        if (MainScreenA* m = mainScreen())
            m->nav.followPlay(static_cast<std::uint32_t>(std::clamp(tick, 0.0, 4294967295.0)));
    };
    mainLink.noteIndex = [this] {
        MainScreenA const* m = mainScreen();
        return m ? m->nav.timeCorrect : 0;
    };
    // The mask keeps the bank in 0..7, so 8 wraps to 0.
    mainLink.setPadBank = [this](int bank) {
        if (MainScreenA* m = mainScreen())
            m->nav.padBank = bank & 7;
    };
    // Shown by goTo(0); a rebuilt screen takes the place of the one shown.
    MainScreenA* const made = screen.get();
    // Taken before the next assignment destroys the old screen. Afterwards the pointer is only
    // compared with baseScreen, never followed.
    IScreen* const old = screenMap.count(0) ? screenMap[0].get() : nullptr;
    screenMap[0] = std::move(screen);
    if (old && baseScreen == old)
        baseScreen = made;
    // Step Edit and Grid Edit work on the Main screen's grid, swing, cursor and track.
    stepEditLink_ = std::make_unique<MainStepLink>(made->nav);
    gridEditLink_ = std::make_unique<MainGridLink>(*this, made->nav);
    if (auto it = screenMap.find(1); it != screenMap.end())
        if (auto* step = dynamic_cast<StepScreenA*>(it->second.get())) {
            // The screen gets a plain pointer while the App keeps ownership. The link it had
            // before a rebuild has just been destroyed, so this has to be set again each time.
            step->main = stepEditLink_.get();
            step->drawPickPage = [this](juce::Graphics& g, int w, int h, int bank) {
                trackpick::draw(g, w, h, "Tap a pad to select a track", trackpick::cells(*this, bank));
            };
            step->currentPad = [this] { return selectedPad; };  // the last pad played or picked, on any screen
        }
    if (auto it = screenMap.find(24); it != screenMap.end())
        if (auto* song = dynamic_cast<SongScreenA*>(it->second.get())) {
            song->songNext = [this] { songNext(); };
            song->songSudden = [this] { songSudden(); };
        }
    if (auto it = screenMap.find(21); it != screenMap.end())
        if (auto* grid = dynamic_cast<GridScreenA*>(it->second.get()))
            grid->main = gridEditLink_.get();
}

// The timing-correct and note-repeat block comes from the Main screen's settings in padParams.
void App::fillMainParams(EngineParams& p) const {
    // The flag is cleared when there is a Main screen and otherwise left as the caller had it;
    // nothing here sets it.
    if (mainScreen())
        p.noMainScreen = 0;
}

// An undo can change the order of the sequences, so the current one is found again by id, or the
// first is taken if it is gone. Going through select fires the arm hook, which brings the App's
// armed track into line with the model.
void App::reselectMainAfterUndo(int track) {
    MainScreenA* m = mainScreen();
    if (!m)
        return;
    int const pos = std::max(0, [&] {
        for (std::size_t i = 0; i < project_.sequences.size(); ++i)
            if (project_.sequences[i].id == currentSequenceId)
                return static_cast<int>(i);
        return 0;
    }());
    m->nav.select(pos, track);
}

// Makes a run of knob clicks act as one edit. Each click puts back the copy kept from the start of
// the gesture and applies only the newest signature: going from 4/4 through 5/4 to 6/4, the 6/4 is
// applied to the 4/4 copy and not to the 5/4 result.
void App::changeTimeSigGesture(TimeSignature sig) {
    ReadLock hold(locks_);
    Sequence* s = project_.findSequence(currentSequenceId);
    if (!s)
        return;
    std::uint32_t const t = nowMs();
    TimeSigGesture& g = timeSigGesture;
    bool keep = false;
    // The gesture goes on while it is the same sequence, at most 1500 ms after the last click, and
    // its hash is still the one the last click left. Clicks at 1000, 2400 and 3800 ms are one
    // gesture, as the time restarts with each. An edit from elsewhere changes the hash, so a new
    // copy is taken and that edit is not overwritten.
    if (g.valid && g.copy.id == s->id && t - g.lastMs <= 1500)
        keep = sequenceHash(*s) == g.hash;
    if (!keep) {
        g.copy = *s;
        g.valid = true;
    }
    g.lastMs = t;
    // Counted in the copy, since that is what gets changed. A sequence with no bars gives 0 and
    // not -1.
    int const last = std::max(static_cast<int>(g.copy.bars) - 1, 0);
    // Scope 0 covers the whole sequence, 1 the cursor's bar and 2 that bar to the end. With 8 bars
    // and the cursor in bar index 2 these are 0..7, 2..2 and 2..7. A cursor past the end counts as
    // the last bar.
    int first = 0, to = last;
    if (MainScreenA const* m = mainScreen()) {
        int const f = std::min(static_cast<int>(barAt(g.copy, m->nav.cursorTick)), last);
        if (m->nav.timeSigScope == 1)
            first = to = f;
        else if (m->nav.timeSigScope == 2)
            first = f;
    }
    *s = g.copy;
    seqedit::changeTimeSig(*s, first, to, sig);
    // Taken after the change, so the next click can tell its own gesture's result from another
    // edit.
    g.hash = sequenceHash(*s);
    tUiEdit = true;
}

// The shown position is changed under the lock, and the lock is released before eng is called. The
// closure has its own copy of the tick.
void App::moveNow(std::uint32_t tick) {
    {
        ReadLock hold(locks_);
        nowTick = tick;
        // The frame holds the shown position until the engine reports this tick.
        pendingLocate = tick;
        locateWaitFrames = 0;
    }
    eng([tick](App& app) { app.sequencer_.locate(tick, tick); });
}

// Steps 0, 1, 2 and back to 0. The new scope is copied out so that the settings file is written
// after the lock is released.
void App::cycleTimeSigScope() {
    int scope = 0;
    {
        ReadLock hold(locks_);
        MainScreenA* m = mainScreen();
        if (!m)
            return;
        m->nav.timeSigScope = (m->nav.timeSigScope + 1) % 3;
        scope = m->nav.timeSigScope;
    }
    storage::writeSettings(storage::timeSigScopePath(), storage::timeSigScopeText(scope));
}

// The rows hold copies of the settings; the model is written only in the closure given to
// openOverlay.
void App::openTimeCorrect() {
    ReadLock hold(locks_);
    MainScreenA* m = mainScreen();
    if (!m)
        return;
    MainNav const& nav = m->nav;
    OverlayModel model;
    model.title = "TIME CORRECT";
    OverlayField tc;
    tc.key = "tc";
    tc.label = "TC";
    tc.kind = OverlayField::Kind::list;
    // The options follow kTcOrder while the labels are looked up by the setting's value. A row
    // index is therefore not a timeCorrect value and has to be translated both ways.
    for (int v : MainNav::kTcOrder)
        tc.options.emplace_back(v == 0 ? "Off" : MainNav::kTcLabels[static_cast<std::size_t>(v)]);
    // A value that is not in the order opens on the first option.
    auto const at = std::find(MainNav::kTcOrder.begin(), MainNav::kTcOrder.end(), nav.timeCorrect);
    tc.index = at == MainNav::kTcOrder.end() ? 0 : static_cast<int>(at - MainNav::kTcOrder.begin());
    model.fields.push_back(std::move(tc));
    model.fields.push_back(numberRow("sw", "Swing", nav.swing, 50, 75, "%"));
    model.fields.push_back(numberRow("st", "Strength", nav.strength, 0, 100, "%"));
    model.fields.push_back(numberRow("sh", "Shift Timing", nav.shiftTiming, -11, 11, ""));
    OverlayField pads;
    pads.key = "pads";
    pads.label = "Pads";
    pads.kind = OverlayField::Kind::padSet;
    model.fields.push_back(std::move(pads));
    model.softKeys = {"CANCEL", "", "DO IT"};
    model.setFocusFirst();
    // Looks the screen up again, since it may have been rebuilt while the window was open. The
    // settings are stored before the track is looked for, so they stick even with no track armed.
    openOverlay(std::move(model), [](OverlayModel const& rows, App& app) {
        ReadLock lock(app.locks());
        MainScreenA* screen = app.mainScreen();
        if (!screen)
            return;
        MainNav& n = screen->nav;
        // Clamped before the cast, as a negative index would turn into a huge one.
        n.timeCorrect = MainNav::kTcOrder[static_cast<std::size_t>(std::clamp(rows.listIndex("tc"), 0, 8))];
        n.swing = std::clamp(rowValue(rows, "sw", 50), 50, 75);
        n.strength = std::clamp(rowValue(rows, "st", 0), 0, 100);
        n.shiftTiming = std::clamp(rowValue(rows, "sh", 0), -11, 11);
        Track* track = app.armedTrack();
        if (!track)
            return;
        // Stays empty when no pad is picked; the closing notice then speaks of the track instead
        // of the pads.
        std::bitset<128> chosen;
        for (OverlayField const& f : rows.fields)
            if (f.key == "pads")
                for (std::size_t p = 0; p < f.pads.size() && p < 128; ++p)
                    chosen[p] = f.pads[p];
        timeCorrectTrack(app.project(), app.project().findSequence(app.currentSequenceId), *track,
                         {n.timeCorrect, n.swing, n.strength, n.shiftTiming}, chosen);
        tUiEdit = true;
        app.notify(chosen.any() ? "Pads corrected" : "Track corrected", track->name);
    });
}

}  // namespace orvl
