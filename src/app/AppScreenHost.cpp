/*
 * Answers what screens ask by passing each call to the object that holds the matter, through the
 * links in `l_` or through `app_`. Most bodies are a single forward, so their rules live in the
 * callee. Those with logic of their own check an index, wrap a callback, turn a screen away, arm a
 * deferred write or set UI state before an engine command. References and pointers handed out here
 * lead to live objects, not copies. Edits go between lockEdit and unlockEdit, which must come in
 * pairs and in that order.
 */
#include "app/AppScreenHost.h"

#include <utility>

#include "app/App.h"
#include "files/legacy/ProgramFile.h"
#include "files/legacy/SequenceFile.h"

namespace orvl {

// The live project, so a write through this reference takes effect at once; lockEdit and
// unlockEdit are there to bracket such writes.
Project& AppScreenHost::project() { return l_.project; }
AudioPool& AppScreenHost::pool() { return l_.pool; }
void AppScreenHost::lockUi() { l_.locks.lockUi(); }
void AppScreenHost::unlockUi() { l_.locks.unlockUi(); }
// Raises the edit mark alone and takes no lock. AppSettings::setInputThru raises the same mark
// while it holds a read lock, so that its change goes with the next hand-off.
void AppScreenHost::markEdited() { tUiEdit = true; }
// As AppEditLock, split in two.
void AppScreenHost::lockEdit() {
    // The lock is taken before the count goes up, so the count never shows an open edit that is
    // still waiting for the lock.
    l_.locks.lockUi();
    ++tEditOpen;
}
void AppScreenHost::unlockEdit() {
    // Both marks change while the lock is still held, the reverse of lockEdit. The edit mark goes
    // up even if nothing was changed in between. A lockEdit without its unlockEdit leaves the UI
    // lock taken and the count too high.
    tUiEdit = true;
    --tEditOpen;
    l_.locks.unlockUi();
}
std::string AppScreenHost::projectPath() const { return l_.files.projectPath(); }
void AppScreenHost::setProjectPath(std::string path) { l_.files.setProjectPath(std::move(path)); }
void AppScreenHost::moveSourcePaths(std::string const& from, std::string const& to) {
    l_.files.moveSourcePaths(from, to);
}
void AppScreenHost::deleteCurrentTrack(std::string const& name) { l_.files.confirmDeleteTrack(name); }
void AppScreenHost::deleteCurrentSequence(std::string const& name) { l_.files.confirmDeleteSequence(name); }
void AppScreenHost::deleteProgram(std::uint32_t id, std::string const& name) { l_.files.confirmDeleteProgram(id, name); }

std::uint64_t AppScreenHost::undoKey(UndoInput input, int index) const { return app_.undoKey(input, index); }
void AppScreenHost::undoBegin(std::string name, std::uint64_t key, bool force) {
    app_.undoBegin(std::move(name), key, force);
}
void AppScreenHost::undoCommit() { app_.undoCommit(); }

std::uint32_t AppScreenHost::currentSequenceId() const { return l_.ui.currentSequenceId; }
int AppScreenHost::currentTrack() const { return l_.ui.currentTrack; }
void AppScreenHost::armTrack(std::uint32_t sequenceId, int track) { l_.play.armTrack(sequenceId, track); }
Track* AppScreenHost::armedTrack() { return l_.play.armedTrack(); }
Program* AppScreenHost::armedProgram() { return l_.play.armedProgram(); }
std::uint32_t AppScreenHost::currentProgramId() { return l_.play.currentProgramId(); }
int AppScreenHost::selectedPad() const { return l_.ui.padUi.selectedPad; }

// Keeps the low 32 bits of the clock, which start again from 0 about every 49.7 days. Compare two
// readings by their difference, not by which is larger.
std::uint32_t AppScreenHost::millis() const { return static_cast<std::uint32_t>(l_.locks.clock->nowMillis()); }
bool AppScreenHost::editing() const { return l_.ui.editing; }
void AppScreenHost::setEditing(bool on) { l_.ui.editing = on; }
bool AppScreenHost::shiftHeld() const { return l_.ui.shiftHeld; }
int AppScreenHost::padBank() const { return l_.ui.padBank; }
bool AppScreenHost::softKeyHeld(int key) const {
    // The range test must stay in front of the array access: a key outside 0 to 2 counts as not
    // held and the array is not read.
    return key >= 0 && key < 3 && l_.ui.heldKeys.softKeyHeld[static_cast<std::size_t>(key)];
}
std::uint32_t AppScreenHost::softKeyDownMs(int key) const {
    // A key outside 0 to 2 gives 0, the same as a stored 0, so the time says nothing by itself
    // about whether the key is down; softKeyHeld answers that.
    return key >= 0 && key < 3 ? l_.ui.heldKeys.softKeyDownMs[static_cast<std::size_t>(key)] : 0;
}
std::uint8_t AppScreenHost::lastVelocity() const { return l_.ui.padUi.lastVelocity; }
bool AppScreenHost::fullLevel() const { return l_.ui.padUi.fullLevel; }
// App::onEncoder takes the edit lock itself and routes the turn from the start, so the top
// screen's encoder or shiftEncoder may be called from inside this call.
void AppScreenHost::onEncoder(int steps) { app_.onEncoder(steps); }

IScreen* AppScreenHost::topScreen() const { return app_.stack.top(); }
IScreen* AppScreenHost::currentBaseScreen() const { return app_.stack.base(); }
IScreen* AppScreenHost::baseScreen(ScreenId id) const { return app_.stack.baseOf(id); }
void AppScreenHost::goTo(ScreenId id) { app_.goTo(id); }
// Takes ownership whatever happens. A refused render screen is destroyed on return and the caller
// is not told, so a raw pointer to it must not be used afterwards. The reboot question is asked
// last, for render screens alone; other screens and a null pointer go on to the stack.
void AppScreenHost::pushScreen(std::unique_ptr<IScreen> screen) {
    // A render made already is let go unseen: its destruction cancels it before it writes.
    if (screen && screen->id() == ScreenId::render && l_.files.refusedForReboot("render"))
        return;
    app_.stack.push(std::move(screen));
}
void AppScreenHost::popScreen() { app_.stack.pop(); }
void AppScreenHost::clearStack() { app_.clearStack(); }
ScreenRegistry& AppScreenHost::screens() { return app_.stack.registry(); }
// Adapts a callback that takes only the model to the App's form, which also passes the App.
// App::overlaySoftKey runs it after the overlay has closed and gives it a copy of the model; soft
// key 0 closes the overlay without running it.
void AppScreenHost::openOverlay(OverlayModel model, OverlayDone done) {
    App::OverlayAction onApp;
    // An empty callback has to stay an empty action. App::overlaySoftKey tests the action before
    // calling it, and a lambda around an empty `done` would pass that test and then call nothing.
    if (done)
        onApp = [done = std::move(done)](OverlayModel const& m, App&) { done(m); };
    app_.stack.openOverlay(std::move(model), std::move(onApp));
}
void AppScreenHost::closeOverlay() { app_.stack.closeOverlay(); }
void AppScreenHost::openMixer(MixPage page, bool mainComp) { app_.openMixer(page, mainComp); }
void AppScreenHost::openTempoWindow(bool closeOnSoftKeyUp) { app_.openTempoWindow(closeOnSoftKeyUp); }
void AppScreenHost::backToPreviousMode() { app_.backToPreviousMode(); }
void AppScreenHost::toggleTrackMute(int track, bool solo) { l_.padKeys.toggleTrackMute(track, solo); }
void AppScreenHost::togglePadMute(int pad, bool solo) { l_.padKeys.togglePadMute(pad, solo); }
clap_plugin const* AppScreenHost::runningInstance(FxSlot const& slot) const { return app_.runningInstance(slot); }

void AppScreenHost::notify(std::string title, std::string text, std::uint32_t ms) {
    app_.notify(std::move(title), std::move(text), ms);
}
void AppScreenHost::showMessage(std::string const& title, std::string const& text) { app_.showMessage(title, text); }
void AppScreenHost::runDiskJob(std::string title, DiskWork work, JobDone done) {
    l_.files.runDiskJob(std::move(title), std::move(work), std::move(done));
}
// App::waitForWindow stores this mark with each message it queues, so set it before showing the
// message that tells of the failure; set later, the queued message would not count as one.
void AppScreenHost::markSaveFailed() { l_.ui.screenUi.powerOffCancel = true; }
// The project and the pool are moved onward, so the caller should treat both as spent after the
// call.
void AppScreenHost::replaceProject(Project&& project, AudioPool&& pool, std::string path) {
    l_.files.installLoadedProject(std::move(project), std::move(pool), std::move(path));
}
void AppScreenHost::adoptProgramFile(ProgramFile&& file, std::string const& path) {
    l_.files.adoptProgramFile(std::move(file), path);
}
void AppScreenHost::adoptSequence(SequenceFile&& file) { l_.files.adoptSequence(std::move(file)); }
void AppScreenHost::confirmLoadAll(std::string const& path) { l_.files.confirmLoadAll(path); }
bool AppScreenHost::autoSaveRunning() const { return l_.files.autoSaveRunning(); }
void AppScreenHost::playFile(std::string const& path) { l_.files.playFile(path); }
void AppScreenHost::stopFile() { l_.files.stopFile(); }
// The address of a stream the files object holds, so it is not null and not the caller's to
// delete.
FileStream const* AppScreenHost::previewStream() const { return &l_.files.previewStream(); }
// Writable in place, but a change here reaches the disk only through saveBrowserSettings.
storage::BrowserSettings& AppScreenHost::browserSettings() { return l_.prefs.browser; }
void AppScreenHost::saveBrowserSettings(bool now) {
    if (now) {
        // Drops a deferred write still waiting, since the write below already covers it and
        // flushSettings would otherwise repeat it.
        l_.prefs.browserSaveDueMs = 0;
        l_.settings.saveBrowserSettings();
    } else {
        // Each change moves the write to 600 ms from now, so a quick run ends in one write:
        // changes at 1000 and 1300 ms are due together at 1900. AppSettings::flushSettings does
        // the writing.
        l_.prefs.browserSaveDueMs = millis() + 600;
        // The sum wraps to exactly 0 when millis() is 4294966696; moving it to 1 costs a
        // millisecond and keeps the write from being forgotten.
        if (l_.prefs.browserSaveDueMs == 0)
            l_.prefs.browserSaveDueMs = 1;  // 0 means nothing is due
    }
}
// The gain goes to two places: the App's preview volume and the stream's own atomic. Relaxed order
// is enough there, as the gain is a single value and publishes no other data.
void AppScreenHost::setPreviewGain(float gain) {
    app_.setPreviewVolume(gain);
    l_.files.previewStream().gain.store(gain, std::memory_order_relaxed);
}
void AppScreenHost::setHome(storage::HomeKind kind, std::string const& folder) { l_.settings.setHome(kind, folder); }

EngineStatus const& AppScreenHost::status() const { return app_.status(); }
double AppScreenHost::tempo() const { return l_.play.tempo(); }
ShownTempo AppScreenHost::shownTempo() const { return l_.play.shownTempo(); }
bool AppScreenHost::turnTempo(double bpm) { return l_.play.turnTempo(bpm); }
void AppScreenHost::locate(std::uint32_t tick) {
    {
        // The lock covers only the two UI fields and is released before the command is sent. The
        // pending tick is set first, so the engine cannot report the new position before the frame
        // knows to wait for it.
        App::ReadLock hold(l_.locks);
        // The frame holds the shown position until the engine reports this tick.
        l_.ui.screenUi.pendingLocate = tick;
        // Starts the wait afresh, so a second locate during an earlier wait does not inherit the
        // frames already counted.
        l_.ui.screenUi.locateWaitFrames = 0;
    }
    app_.eng([tick](Engine& engine) { engine.sequencer().locate(tick, tick); });
}
SongState AppScreenHost::songState() const { return l_.play.songState(); }
void AppScreenHost::songNext() { l_.play.songNext(); }
void AppScreenHost::songSudden() { l_.play.songSudden(); }
void AppScreenHost::recordUiAutomation(Track& track, std::uint32_t target, float value) {
    l_.play.recordUiAutomation(track, target, value);
}
void AppScreenHost::auditionNote(NoteEvent const& note) { l_.padKeys.auditionNote(note); }
void AppScreenHost::releaseAudition(int slot) { l_.padKeys.releaseAudition(slot); }
std::uint64_t AppScreenHost::projectGeneration() const { return l_.document.projectGeneration; }

MixTap AppScreenHost::mixTap() const {
    Sampler const& s = app_.sampler();
    // A rate of 0 becomes 1, so whoever reads the tap can divide by the rate.
    unsigned const rate = app_.engine().engineRate.load(std::memory_order_relaxed);
    return MixTap{&s.mixTap, rate ? rate : 1u};
}

MetroSettings const& AppScreenHost::metroSettings() const { return l_.prefs.metroSettings; }
bool AppScreenHost::setMetroSettings(MetroSettings const& settings, bool saveNow) {
    return l_.settings.setMetroSettings(settings, saveNow);
}
StepRecordSettings& AppScreenHost::stepSettings() { return l_.stepSettings; }
void AppScreenHost::applyThemePadColors(std::uint32_t colour, int hitMode) {
    // App keeps the low 24 bits of the colour and limits hitMode to 0 to 5, so 9 is stored as 5.
    // It also clears the colours set pad by pad and saves the result at once.
    app_.applyThemePadColors(colour, hitMode);
}
storage::PadColorSettings const& AppScreenHost::padColors() const { return l_.prefs.padColors; }

}  // namespace orvl
