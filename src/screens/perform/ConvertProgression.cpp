/*
 * Turns a note track into a chord progression and lets the user adjust it before it is written.
 * convertProgressionOf() reads the events into a PPProgression, convertProgressionModel() lays
 * that out as rows, and the screen keeps both side by side. Chord names and roles go into the held
 * progression as they are edited, while name, root and scale stay in their rows until soft key 2
 * gathers them and passes a copy to writeProgression(). Rows are found by their key strings, so a
 * key changed in the model must change in the screen too.
 */
#include "screens/perform/ConvertProgression.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "pads/ChordDetect.h"
#include "pads/ChordNaming.h"
#include "pads/PadPerformTables.h"
#include "screens/ScreenHost.h"
#include "screens/perform/PerformHost.h"
#include "screens/sequence/MainScreen.h"
#include "sequencer/TimeGrid.h"
#include "ui/NameField.h"

namespace orvl {

namespace {

// Limits both the name typed in the window and the one taken from the track.
constexpr int kMaxName = 243;
constexpr int kMaxChordName = 16;

// Static, because the name field keeps a pointer to this string after the call returns.
std::string const& chordNameCharset() {
    static std::string const set = " abcdefghijklmnopqrstuvwxyz0123456789#()/+-";
    return set;
}

}  // namespace

OverlayModel convertProgressionModel(PPProgression const& p) {
    OverlayModel m;
    m.title = "CONVERT TO PROGRESSION";
    m.fields.push_back(textRow("name", "Progression", p.name));
    std::vector<std::string> notes;
    for (int n = 0; n < 128; ++n)
        notes.push_back(noteName(n));
    // Folds key and octave into one note number: rootNote 0 with recordingOctave 3 gives 0 + 36 +
    // 24 = 60. softKey() splits it again with the same offset of two octaves, so the two must
    // change together.
    m.fields.push_back(listRow("root", "Root Note", std::move(notes),
                               std::clamp(p.rootNote + 12 * p.recordingOctave + 24, 0, 127)));
    std::vector<std::string> scales;
    for (PPScale const& s : ppScales())
        scales.emplace_back(s.name);
    m.fields.push_back(listRow("scale", "Scale Type", std::move(scales), 0));
    std::vector<std::string> chords;
    for (std::size_t i = 0; i < p.chords.size(); ++i)
        chords.push_back("Chord " + std::to_string(i + 1));
    m.fields.push_back(listRow("chord", "Chord", std::move(chords), 0));
    // Left empty here; the screen's constructor fills this row and the type row through
    // showChord().
    m.fields.push_back(textRow("cname", "Chord Name", {}));
    m.fields.push_back(listRow("type", "Type", {"Root", "Normal", "Below Root"}, 0));
    m.setFocusFirst();
    return m;
}

ConvertProgressionScreenA::ConvertProgressionScreenA(ScreenHost& host, OverlayModel m, PerformHost& perform,
                                                     PPProgression p)
    : ActionsScreenA(host, std::move(m), {}), progression(std::move(p)), perform_(&perform) {
    middleLabel = "PLAY";
    showChord();
}

// Ends a chord still sounding however the screen goes away, so the perform host has to outlive it.
ConvertProgressionScreenA::~ConvertProgressionScreenA() { perform_->auditionChordUp(0); }

OverlayField* ConvertProgressionScreenA::row(char const* key) {
    for (OverlayField& f : model.fields)
        if (f.key == key) return &f;
    return nullptr;
}

OverlayField const* ConvertProgressionScreenA::row(char const* key) const {
    for (OverlayField const& f : model.fields)
        if (f.key == key) return &f;
    return nullptr;
}

// The 0 returned without chords is no valid index, so callers check for an empty list before they
// use it.
int ConvertProgressionScreenA::sel() const {
    OverlayField const* f = row("chord");
    int const n = static_cast<int>(progression.chords.size());
    if (!f || n == 0) return 0;
    return std::clamp(static_cast<int>(f->index), 0, n - 1);
}

void ConvertProgressionScreenA::showChord() {
    if (progression.chords.empty()) return;
    PPProgChord const& c = progression.chords[static_cast<std::size_t>(sel())];
    if (OverlayField* f = row("cname")) f->text = c.name;
    // Role 0 is row entry 0, role 3 is entry 2, and other roles read as Normal. encoder() maps
    // back, so a role of 2 stays 2 until the type row is turned.
    if (OverlayField* f = row("type")) f->index = c.role == 0 ? 0 : c.role == 3 ? 2 : 1;
}

// The model changes the focused row first; then a new chord choice reloads the rows below it, or a
// new type is stored in the selected chord.
void ConvertProgressionScreenA::encoder(int d) {
    model.edit(d);
    if (model.focus < 0 || model.focus >= static_cast<int>(model.fields.size())) return;
    OverlayField const& f = model.fields[static_cast<std::size_t>(model.focus)];
    if (f.key == "chord") {
        showChord();
    } else if (f.key == "type" && !progression.chords.empty()) {
        progression.chords[static_cast<std::size_t>(sel())].role = f.index == 2 ? 3 : f.index;
    }
}

// Describes the text editor for the focused row; a row without text to edit gets an empty spec.
// The callbacks capture this screen, so they may run only while it exists.
NameFieldSpec ConvertProgressionScreenA::nameField() {
    if (model.focus < 0 || model.focus >= static_cast<int>(model.fields.size())) return {};
    OverlayField const& f = model.fields[static_cast<std::size_t>(model.focus)];
    NameFieldSpec field;
    if (f.key == "name") {
        field.title = "Progression Name";
        field.text = f.text;
        field.maxLength = kMaxName;
        field.charset = &nameCharset();
        field.onDone = [this](std::string const& text) {
            // Changes the row alone; progression.name takes it over when soft key 2 is pressed.
            if (OverlayField* r = row("name")) r->text = text;
        };
    } else if (f.key == "cname" && !progression.chords.empty()) {
        field.title = "Chord Name";
        field.text = f.text;
        field.maxLength = kMaxChordName;
        field.charset = &chordNameCharset();
        field.onDone = [this](std::string const& text) {
            if (progression.chords.empty()) return;
            // The chord is looked up when editing ends, not when it starts, and showChord() then
            // copies the stored name back into the row.
            progression.chords[static_cast<std::size_t>(sel())].name = text;
            showChord();
        };
    }
    return field;
}

// Key 0 closes without saving, key 1 sounds the selected chord until softKeyUp(), and key 2 saves.
void ConvertProgressionScreenA::softKey(int key, bool) {
    host_.setEditing(false);
    if (key == 0) {
        perform_->auditionChordUp(0);
        host_.popScreen();
        return;
    }
    if (key == 1) {
        if (!progression.chords.empty())
            perform_->auditionChord(0, progression.chords[static_cast<std::size_t>(sel())].notes);
        return;
    }
    if (key != 2) return;
    perform_->auditionChordUp(0);
    OverlayField const* root = row("root");
    int const c = root ? static_cast<int>(root->index) : 60;
    // Note 61 splits into root 1 and octave 61 / 12 - 2 = 3; the lowest note, 0, gives octave -2.
    progression.rootNote = c % 12;
    progression.recordingOctave = c / 12 - 2;
    if (OverlayField const* f = row("name")) progression.name = f->text;
    if (OverlayField const* f = row("scale")) progression.scale = f->displayValue();
    PerformHost* const perform = perform_;
    // Captures a copy of the progression and the host pointer but not this screen, which is gone
    // when the callback runs. The rows must be read into the progression before this line, or the
    // copy would miss them.
    onDone = [kept = progression, perform](OverlayModel const&) { perform->writeProgression(kept); };
    // Copied first: popping deletes this screen.
    OverlayModel const m = model;
    Done const done = onDone;
    // No member may be touched from here on; the callback runs from its local copy.
    host_.popScreen();
    done(m);
}

void ConvertProgressionScreenA::softKeyUp(int key) {
    if (key == 1) perform_->auditionChordUp(0);
}

namespace {

constexpr char const* kTitle = "CONVERT TO PROGRESSION";

}  // namespace

std::optional<PPProgression> convertProgressionOf(ProjectHost& projectHost, NavHost& screens, PerformHost const& perform,
                                                  std::uint32_t sequenceId, int trackIndex) {
    // Held to the end, since the sequence and track below are references into the project.
    ProjectHost::UiHold hold(projectHost);
    Project const& project = projectHost.project();
    Sequence const* s = project.findSequence(sequenceId);
    if (!s || trackIndex < 0 || trackIndex >= static_cast<int>(s->tracks.size()))
        return std::nullopt;
    Track const& track = s->tracks[static_cast<std::size_t>(trackIndex)];
    if (!playsNotes(project.findProgram(track.program))) {
        screens.showMessage(kTitle, "Convert failed: not a note track.");
        return std::nullopt;
    }
    std::vector<PPNoteAt> notes;
    notes.reserve(track.events.size());
    // Only time and note number are passed on to the chord detection.
    for (NoteEvent const& e : track.events)
        notes.push_back({e.t, e.n});

    // Stays 0 when the base screen is not a MainScreenA. Otherwise it is the tick count of the
    // chosen time correct value, or 1 when that value is outside the table.
    unsigned grid = 0;
    if (auto const* main = dynamic_cast<MainScreenA const*>(screens.baseScreen(ScreenId::main))) {
        int const tc = main->nav.timeCorrect;
        grid = tc >= 0 && tc < kTimeCorrectChoices ? timeCorrectTicks(tc) : 1;
    }

    PPProgression p;
    p.name = filteredName(track.name, nameCharset(), static_cast<std::size_t>(kMaxName));
    // Also true for an empty name. With two progressions from the card the replacement is
    // "Progression 3".
    if (p.name.find_first_not_of(' ') == std::string::npos) {
        std::size_t fromCard = 0;
        for (PPProgression const& q : perform.progressions())
            fromCard += q.fromCard ? 1 : 0;
        p.name = "Progression " + std::to_string(fromCard + 1);
    }
    p.scale = "Chromatic";
    p.chords = ppDetectChords(std::move(notes), grid);
    if (p.chords.empty()) {
        screens.showMessage(kTitle, "Convert failed: no notes.");
        return std::nullopt;
    }
    // A reference into p.chords, so the list must not change while it is in use.
    std::vector<int> const& first = p.chords.front().notes;
    int root = 0;
    ppChordName(first, &root);
    // A negative root from the naming falls back to 0.
    p.rootNote = root < 0 ? 0 : root % 12;
    int sum = 0, count = 0;
    for (int n : first)
        if (n % 12 == p.rootNote) {
            sum += n / 12;
            ++count;
        }
    // Averages the octaves of the first chord's notes that match the root, rounding down: notes 48
    // and 60 with root 0 give (4 + 5) / 2 - 2 = 2. Without such a note it is 3, which puts root 0
    // at note 60 in the window.
    p.recordingOctave = count ? sum / count - 2 : 3;
    return p;
}

}  // namespace orvl
