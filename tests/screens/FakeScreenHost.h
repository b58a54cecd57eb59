/*
 * Lets a screen run in a test against plain members that the test sets beforehand and reads
 * afterwards. Calls whose result a screen reads back, such as the project path, the armed track or
 * the tempo, change those members, while many others leave only a line of text, so a test can
 * compare both wording and order. Encoder turns go to the top of the stack, or to the base screen
 * when the stack is empty. An overlay waits with its action until the test confirms it, whereas a
 * disk job is finished before the call that started it returns. `recordOpens` fills the registry
 * so that opening a screen leaves its request in a vector.
 */
#pragma once
// A screen host with no App and no engine behind it: the project and the
// stack are plain members, the transport is a tempo and a status record, and
// every message, notice and engine command a screen gives is a line in `log`.

#include <any>
#include <array>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/FileStream.h"
#include "screens/ScreenHost.h"

namespace orvl::test {

// Stands in for a kind's openers: each opening is recorded with its request
// (of one of the keys' types; an empty any when opened without one).
template <class R0, class... R>
void recordOpens(ScreenRegistry& registry, std::vector<std::any>& into, OpenKey<R0> first, OpenKey<R>... more) {
    // `into` is held by reference in the stored openers, so the vector must live as long as the
    // registry may call them.
    registry.set(first.id, [&into](ScreenHost&, OpenArgs const&) { into.emplace_back(); });
    // Each key brings its own request type, and the `any` holds exactly that type, so a test has
    // to read it back with the same one.
    auto const record = [&registry, &into]<class T>(OpenKey<T> key) {
        registry.add(key, [&into](ScreenHost&, OpenArgs const&, T const& request) { into.emplace_back(request); });
    };
    // The first key is a parameter of its own so that at least one is always given and its id is
    // at hand above.
    record(first);
    (record(more), ...);
}

class FakeScreenHost final : public ScreenHost {
public:
    // The stacked screens go first: their destructors may still call the host.
    ~FakeScreenHost() override {
        // Emptied here because the members are still alive in the destructor's body. Left to
        // themselves they would go in reverse order of declaration, `log` before `stack`, and a
        // screen that reports something while closing would write to a dead vector.
        while (!stack.empty())
            stack.pop_back();
    }

    Project& project() override { return projectValue; }
    AudioPool& pool() override { return poolValue; }
    void lockUi() override { ++uiDepth; }
    void unlockUi() override { --uiDepth; }
    void markEdited() override { ++edits; }
    void deleteCurrentTrack(std::string const& name) override { add("delete track " + name); }
    void deleteCurrentSequence(std::string const& name) override { add("delete sequence " + name); }
    void deleteProgram(std::uint32_t id, std::string const& name) override {
        add("delete program " + std::to_string(id) + " " + name);
    }

    std::string projectPath() const override { return projectFile; }
    void setProjectPath(std::string path) override {
        add("project path " + path);
        projectFile = std::move(path);
    }
    void moveSourcePaths(std::string const& from, std::string const& to) override {
        add("move paths " + from + " -> " + to);
        // Moves a file itself or everything below a folder. From "Songs/Beat" to "Songs/New",
        // "Songs/Beat/kick.wav" becomes "Songs/New/kick.wav", while "Songs/Beat2/kick.wav" stays,
        // since the character after the prefix is not a slash. The size test keeps that character
        // inside the string.
        for (Sample& s : projectValue.samples)
            if (s.file == from)
                s.file = to;
            else if (s.file.size() > from.size() && s.file.compare(0, from.size(), from) == 0 &&
                     s.file[from.size()] == '/')
                s.file = to + s.file.substr(from.size());
    }

    std::uint64_t undoKey(UndoInput input, int index) const override {
        // The input sits above the low eight bits and the index within them: input 2 with index 3
        // gives 2 * 256 + 3 = 515. The mask keeps a negative index from running into the input's
        // bits; -1 becomes 255.
        return (static_cast<std::uint64_t>(input) << 8) | static_cast<std::uint64_t>(index & 0xFF);
    }
    void undoBegin(std::string name, std::uint64_t, bool) override { add("undo begin " + name); }
    void undoCommit() override { add("undo commit"); }

    std::uint32_t currentSequenceId() const override { return sequenceId; }
    int currentTrack() const override { return track; }
    // The line names the track only; a test that cares about the sequence reads `sequenceId`.
    void armTrack(std::uint32_t id, int t) override {
        sequenceId = id;
        track = t;
        add("arm " + std::to_string(t));
    }
    // Null when the sequence is not found or the track number is out of range. The pointer leads
    // into the sequence's vector, so it holds only until that vector grows or shrinks.
    Track* armedTrack() override {
        Sequence* s = projectValue.findSequence(sequenceId);
        return s && track >= 0 && track < static_cast<int>(s->tracks.size()) ? &s->tracks[static_cast<std::size_t>(track)]
                                                                            : nullptr;
    }
    Program* armedProgram() override {
        Track* t = armedTrack();
        return t ? projectValue.findProgram(t->program) : nullptr;
    }
    int selectedPad() const override { return pad; }

    std::uint32_t millis() const override { return nowMs; }
    bool editing() const override { return editingFlag; }
    void setEditing(bool on) override { editingFlag = on; }
    bool shiftHeld() const override { return shift; }
    int padBank() const override { return bank; }
    // A key outside 0 to 2 counts as not held, which also keeps the index inside the array.
    bool softKeyHeld(int key) const override { return key >= 0 && key < 3 && keyHeld[static_cast<std::size_t>(key)]; }
    std::uint32_t softKeyDownMs(int) const override { return 0; }
    std::uint8_t lastVelocity() const override { return 100; }
    bool fullLevel() const override { return false; }
    // While a field is being edited the turn goes to `encoder`, otherwise to `shiftEncoder`. With
    // no screen at all it is dropped.
    void onEncoder(int steps) override {
        if (IScreen* s = topScreen())
            editingFlag ? s->encoder(steps) : s->shiftEncoder(steps);
    }

    IScreen* topScreen() const override { return stack.empty() ? base : stack.back().get(); }
    IScreen* currentBaseScreen() const override { return base; }
    IScreen* baseScreen(ScreenId id) const override {
        auto const it = bases.find(id);
        return it == bases.end() ? nullptr : it->second.get();
    }
    // An id without an entry in `bases` leaves the current base screen as it is. The stack is not
    // touched either way.
    void goTo(ScreenId id) override {
        if (IScreen* s = baseScreen(id))
            base = s;
    }
    // Editing ends even when the pointer is null and nothing is pushed.
    void pushScreen(std::unique_ptr<IScreen> screen) override {
        editingFlag = false;
        if (screen)
            stack.push_back(std::move(screen));
    }
    void popScreen() override {
        editingFlag = false;
        if (!stack.empty()) {
            // Taken out of the stack before it is destroyed, so a destructor that asks for the top
            // screen gets the one below and not itself.
            std::unique_ptr<IScreen> gone = std::move(stack.back());
            stack.pop_back();
        }
    }
    ScreenRegistry& screens() override { return registry; }
    void openOverlay(OverlayModel model, OverlayDone action) override {
        overlay = std::move(model);
        overlayAction = std::move(action);
    }
    // Drops the action without running it, which is how an overlay ends when it is cancelled.
    void closeOverlay() override {
        overlay.reset();
        overlayAction = {};
    }
    void backToPreviousMode() override { add("back to previous mode"); }
    void toggleTrackMute(int track, bool solo) override {
        add(std::string(solo ? "solo" : "mute") + " track " + std::to_string(track));
    }
    void togglePadMute(int pad, bool solo) override {
        add(std::string(solo ? "solo" : "mute") + " pad " + std::to_string(pad));
    }
    void openMixer(MixPage page, bool mainComp) override {
        add("mixer " + std::to_string(static_cast<int>(page)) + (mainComp ? " comp" : ""));
    }
    void openTempoWindow(bool closeOnSoftKeyUp) override { open(ScreenId::tempo, {.flag = closeOnSoftKeyUp}); }

    void notify(std::string title, std::string text, std::uint32_t) override { add("notice " + title + " / " + text); }
    void showMessage(std::string const& title, std::string const& text) override {
        add("message " + title + " / " + text);
    }
    // The work runs at once, here: a screen test waits for nothing.
    void runDiskJob(std::string title, DiskWork work, JobDone done) override {
        add("job " + title);
        std::atomic<float> progress{0.0f};
        std::string error;
        // A job without work counts as failed, with an empty error text. The job's line is already
        // in the log, so whatever the work and `done` report comes after it.
        bool const ok = work && work(progress, error);
        if (done)
            done(ok, error);
    }
    void markSaveFailed() override { add("save failed"); }
    // As the App does: the stacked screens go (the caller too), the new project stays.
    void replaceProject(Project&& p, AudioPool&& audio, std::string path) override {
        // This may destroy the screen that made the call, so that screen must not touch its own
        // members once the call returns.
        while (!stack.empty())
            popScreen();
        closeOverlay();
        projectValue = std::move(p);
        poolValue = std::move(audio);
        projectFile = std::move(path);
        // Reads the members, because the arguments have been moved from by now.
        add("replace project " + projectValue.name + " at '" + projectFile + "'");
    }
    void adoptProgramFile(ProgramFile&&, std::string const& path) override { add("adopt program " + path); }
    void adoptSequence(SequenceFile&&) override { add("adopt sequence"); }
    void confirmLoadAll(std::string const& path) override { add("load all " + path); }
    bool autoSaveRunning() const override { return autoSaving; }
    // With a stream given, its request numbers move as the App's do.
    void playFile(std::string const& path) override {
        add("play " + path);
        if (stream) {
            // Playing raises `request` and copies it to `play`, while stopping raises `request`
            // alone, so the two are equal only while a file is meant to sound. From 0 and 0,
            // playing gives 1 and 1, and stopping then gives 2 and 1.
            stream->request.fetch_add(1);
            stream->play.store(stream->request.load());
        }
    }
    void stopFile() override {
        add("stop file");
        if (stream)
            stream->request.fetch_add(1);
    }
    FileStream const* previewStream() const override { return stream; }
    storage::BrowserSettings& browserSettings() override { return browser; }
    void saveBrowserSettings(bool now) override { add(now ? "browser settings now" : "browser settings later"); }
    // `std::to_string` writes six decimals, so a gain of 0.5 is logged as "preview gain 0.500000".
    void setPreviewGain(float gain) override { add("preview gain " + std::to_string(gain)); }
    void setHome(storage::HomeKind kind, std::string const& folder) override {
        add(std::string(kind == storage::HomeKind::Projects ? "project" : "sample") + " home " + folder);
    }

    EngineStatus const& status() const override { return engineStatus; }
    double tempo() const override { return bpm; }
    ShownTempo shownTempo() const override { return {bpm, TempoOwner::project}; }
    // Takes the value as it comes, without limits, and reports success. 120.5 is logged as "tempo
    // 120.50".
    bool turnTempo(double value) override {
        bpm = value;
        char text[32];
        std::snprintf(text, sizeof text, "tempo %.2f", value);
        add(text);
        return true;
    }
    void locate(std::uint32_t tick) override { add("locate " + std::to_string(tick)); }
    SongState songState() const override { return song; }
    void songNext() override { add("song next"); }
    void songSudden() override { add("song sudden"); }
    // Only the target is logged; the track and the value are not.
    void recordUiAutomation(Track&, std::uint32_t target, float) override {
        add("automation " + std::to_string(target));
    }
    void auditionNote(NoteEvent const& note) override { add("audition " + std::to_string(note.n)); }
    void releaseAudition(int slot) override { add("release " + std::to_string(slot)); }
    MixTap mixTap() const override { return {}; }
    std::uint64_t projectGeneration() const override { return generation; }

    MetroSettings const& metroSettings() const override { return metro; }
    // Leaves no line in the log; a test reads `metro` instead.
    bool setMetroSettings(MetroSettings const& settings, bool) override {
        metro = settings;
        return true;
    }
    StepRecordSettings& stepSettings() override { return stepRecord; }
    void applyThemePadColors(std::uint32_t, int) override { add("pad colours"); }
    storage::PadColorSettings const& padColors() const override { return padColorSettings; }

    // Runs the open overlay's action as DO IT does.
    void overlayDoIt() {
        if (!overlay)
            return;
        // The model and the action are taken out before closing, because closing clears both.
        // Closing comes before the action so that an overlay the action opens stays open.
        OverlayModel const copy = *overlay;
        OverlayDone const action = std::move(overlayAction);
        closeOverlay();
        if (action)
            action(copy);
    }
    void add(std::string line) { log.push_back(std::move(line)); }

    Project projectValue;
    std::string projectFile;
    AudioPool poolValue;
    std::uint32_t sequenceId = 0;
    int track = 0;
    int pad = 0;
    int bank = 0;
    bool shift = false;
    bool editingFlag = false;
    std::array<bool, 3> keyHeld{};
    std::uint32_t nowMs = 0;
    std::uint64_t generation = 0;
    double bpm = 120.0;
    EngineStatus engineStatus;
    SongState song;
    MetroSettings metro;
    StepRecordSettings stepRecord;
    storage::PadColorSettings padColorSettings;
    std::map<int, std::unique_ptr<IScreen>> bases;
    // Points to a screen owned elsewhere, usually in `bases`, and is null until a test or `goTo`
    // sets it.
    IScreen* base = nullptr;
    std::vector<std::unique_ptr<IScreen>> stack;
    ScreenRegistry registry;
    std::optional<OverlayModel> overlay;
    OverlayDone overlayAction;
    // Back at 0 when every lock has been matched by an unlock.
    int uiDepth = 0;
    bool autoSaving = false;
    // Not owned. While it is null, playing and stopping a file only write their lines.
    FileStream* stream = nullptr;
    storage::BrowserSettings browser;
    int edits = 0;
    std::vector<std::string> log;

protected:
    // The first request for a type makes an empty slot. The reference stays good when others are
    // added, since a map does not move its entries.
    std::shared_ptr<void>& keptSlot(std::type_index type) override { return kept_[type]; }

private:
    std::map<std::type_index, std::shared_ptr<void>> kept_;
};

}  // namespace orvl::test
