// Convert to Progression: the chords of a note track read out and shown in
// the window that saves them. UI thread.

#include <any>
#include <memory>

#include "app/App.h"
#include "pads/ChordDetect.h"
#include "pads/ChordNaming.h"
#include "screens/ScreenRegistry.h"
#include "screens/perform/ConvertProgression.h"
#include "screens/sequence/MainScreen.h"
#include "sequencer/TimeGrid.h"
#include "ui/NameField.h"

namespace orvl {

namespace {

constexpr char const* kTitle = "CONVERT TO PROGRESSION";
// Characters of the track name beyond this many are ignored.
constexpr std::size_t kMaxName = 243;

}  // namespace

void App::openConvertProgression(unsigned sequenceId, int trackIndex) {
    // Held to the end, because s and track point into the project while the notes and the name are
    // read.
    AppReadLock read(locks_);
    Sequence const* s = project().findSequence(sequenceId);
    // A stale sequence id or track position ends quietly; only a track that can't be converted
    // gets a message.
    if (!s || trackIndex < 0 || trackIndex >= static_cast<int>(s->tracks.size()))
        return;
    Track const& track = s->tracks[static_cast<std::size_t>(trackIndex)];
    if (!playsNotes(project().findProgram(track.program))) {
        showMessage(kTitle, "Convert failed: not a note track.");
        return;
    }
    std::vector<PPNoteAt> notes;
    notes.reserve(track.events.size());
    for (NoteEvent const& e : track.events)
        notes.push_back({e.t, e.n});

    // The grid stays 0 without a main screen. With one, it is the time correct step in ticks, or 1
    // when the choice is out of range.
    unsigned grid = 0;
    if (MainScreenA const* main = mainScreen()) {
        int const tc = main->nav.timeCorrect;
        grid = tc >= 0 && tc < kTimeCorrectChoices ? timeCorrectTicks(tc) : 1;
    }

    PPProgression p;
    // Characters the name field can't hold become '-'. An empty or all-space name is replaced
    // below by a numbered one: with three progressions from the card it is "Progression 4".
    for (char c : track.name)
        if (p.name.size() < kMaxName) p.name += inCharset(c, nameCharset()) ? c : '-';
    if (p.name.find_first_not_of(' ') == std::string::npos) {
        std::size_t fromCard = 0;
        for (PPProgression const& q : progressions)
            fromCard += q.fromCard ? 1 : 0;
        p.name = "Progression " + std::to_string(fromCard + 1);
    }
    p.scale = "Chromatic";
    p.chords = ppDetectChords(std::move(notes), grid);
    if (p.chords.empty()) {
        showMessage(kTitle, "Convert failed: no notes.");
        return;
    }
    std::vector<int> const& first = p.chords.front().notes;
    int root = 0;
    // The first chord sets the root for the whole progression. A negative root, meaning none was
    // found, becomes 0.
    ppChordName(first, &root);
    p.rootNote = root < 0 ? 0 : root % 12;
    int sum = 0, count = 0;
    for (int n : first)
        if (n % 12 == p.rootNote) {
            sum += n / 12;
            ++count;
        }
    // The average octave of the root's notes in the first chord, rounded down, less 2. With root
    // 0, notes 48 and 60 give (4 + 5) / 2 = 4, so 2. If the chord lacks its root, 3 is used.
    p.recordingOctave = count ? sum / count - 2 : 3;

    OverlayModel m = convertProgressionModel(p);
    pushScreen(std::make_unique<ConvertProgressionScreenA>(std::move(m), performHost(), std::move(p)));
}

void App::addConvertProgressionOpener() {
    // The track actions open it: value the track's position, request its sequence id.
    host().screens().set(ScreenId::convertProgression, [this](ScreenHost&, OpenArgs const& args) {
        // The pointer form of any_cast gives null for another type, so a request that isn't
        // exactly a std::uint32_t opens nothing and doesn't throw.
        if (auto const* id = std::any_cast<std::uint32_t>(&args.request))
            openConvertProgression(*id, args.value);
    });
}

}  // namespace orvl
