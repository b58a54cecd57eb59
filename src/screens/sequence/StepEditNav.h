#pragma once
// The plain model behind Step Edit: which track of which sequence is shown,
// the rows of its events in stable unsigned-tick order, the selection, the
// held note, and the edits that insert, paste and move events. It holds no
// pointers into the project between calls; fresh() checks the rows against
// the events cheaply and rebuilds them only when something moved.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/Program.h"
#include "model/Project.h"
#include "model/Sequence.h"

namespace orvl {

class StepEditNav {
public:
    struct Item {
        bool automation = false;
        std::size_t index = 0;
        bool tempo = false;
        bool seqEvent = false;

        bool isNote() const { return !automation && !tempo && !seqEvent; }
        bool operator==(Item const&) const = default;
    };

    // The one clipboard of the program: a copy on one track pastes into any other.
    struct Clip {
        int kind = -1;  // -1 empty, 0 note, 1 automation, 2 tempo change, 3 sequence event
        NoteEvent note;
        AutoEvent autoEvent;
        TempoChange tempoChange;
    };
    static Clip& clip();

    static constexpr std::uint32_t kUnset = 0xFFFFFFFFu;
    static constexpr std::uint64_t kHashStart = 0x14650FB0739D0383ull;
    static constexpr std::uint64_t kHashMul = 0x100000001B3ull;

    explicit StepEditNav(Project& p) : project(p) {}

    std::function<std::string(int)> flexName;
    std::uint64_t builtSignature = 0;  // signature() when the rows were last built
    Project& project;
    std::uint32_t seqId = 0;
    int trackIndex = 0;
    std::uint32_t nowTick = 0;
    std::uint32_t seqNowTick = kUnset;
    int viewFilter = 0;  // 0 ALL, 1 NOTES, 2 AUTO, 3 SEQ
    std::size_t heldIndex = 0;
    bool held = false;
    std::uint32_t gridStep = 240;
    std::uint32_t tcTicks = 240;
    std::string tcLabel = "1/16";
    int selected = 0;
    int column = 0;
    bool editing = false;
    int valueKind = 0;
    std::vector<Item> items;

    // The sequence and track that hold the most notes (the later on equal
    // counts); 0 and 0 without sequences.
    static std::pair<std::uint32_t, int> busiestTrack(Project const& project);

    Sequence* sequence() const { return project.findSequence(seqId); }
    Track* track() const;
    void reindex();
    std::uint64_t signature() const;
    void fresh();
    std::uint32_t tickOf(Item const& item) const;
    NoteEvent* heldNote();
    NoteEvent* selNote();
    void resync(NoteEvent const& note);
    void insertAutomation(AutoEvent ev);
    void paste();

    // The last tick of the shown sequence: its length - 1 (0 for no bars), 15359 without it.
    std::uint32_t lastTick() const;
    // Where tempo changes and sequence events go.
    std::uint32_t seqInsertTick() const { return seqNowTick == kUnset ? nowTick : seqNowTick; }
    Item const* selectedItem() const;
    // Selects the row of note `index` of the track, if it has one.
    void selectNote(std::size_t index);
    // Selects the first row at or after the tick, else the last row (0 when empty).
    void selectAtOrAfter(std::uint32_t tick);

    // Relative knob edits of the selected automation event, sequence event and tempo change.
    void autoKnob(Track& track, int knob, int delta);
    void seqAutoKnob(int knob, int delta);
    void tempoKnob(int knob, int delta);

    static std::string padName(int pad);
    std::string autoName(AutoEvent const& ev, Program const* program, bool withValue) const;
    std::string autoValueText(AutoEvent const& ev, Program const* program) const;
    // The shown track's program, null when it has none.
    Program const* trackProgram() const;

private:
    std::size_t expectedRows(Track const& track, Sequence const* seq) const;
    std::vector<std::pair<std::uint32_t, Item>> scratch_;
};

}  // namespace orvl
