#pragma once
// The plain model behind Grid Edit: the time arithmetic of a grid of steps
// (with swing on the odd ones), the row, cursor, page and selection, the
// (note, step) lookup rebuilt once per drawn frame, and the one-note clipboard
// of copy mode. It holds no track: callbacks tell it what is shown.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/Sequence.h"

namespace orvl {

// (note, step) keys to event indexes: open addressing over a table that is
// kept between frames, so a rebuild allocates nothing once it has grown.
class GridFrameMap {
public:
    void clear();
    void reserve(std::size_t n);
    // Keeps the first value stored under a key.
    void tryEmplace(std::uint64_t key, std::size_t value);
    std::optional<std::size_t> find(std::uint64_t key) const;
    std::size_t size() const { return count_; }

private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint32_t value = 0;  // a track holds far fewer notes
        std::uint32_t stamp = 0;
    };
    static std::size_t hash(std::uint64_t key);
    std::vector<Slot> slots_;
    std::uint32_t stamp_ = 1;  // slots of older stamps are free
    std::size_t count_ = 0;
};

class GridNav {
public:
    static constexpr int kPageSteps = 16;
    static constexpr int kRows = 128;
    static constexpr int kVisibleRows = 8;

    GridFrameMap frameMap;
    bool frameValid = false;

    std::function<Track*()> trackFn;
    std::function<Sequence const*()> sequenceFn;
    std::function<unsigned()> stepTicksFn;
    std::function<float()> swingFn;
    std::function<std::uint16_t(int)> rowNoteFn;

    int row = 0;
    int cursor = 0;
    int pageStart = 0;
    int rowTop = 0;
    std::optional<std::size_t> selection;
    std::array<std::optional<std::size_t>, 16> padEvents{};
    std::optional<NoteEvent> clip;
    int clipOffset = 0;
    int clipStep = 0;
    int clipRow = 0;

    Track* track() const { return trackFn ? trackFn() : nullptr; }
    Sequence const* sequence() const { return sequenceFn ? sequenceFn() : nullptr; }
    unsigned step() const;
    float swing() const;
    std::uint16_t rowNote(int r) const { return rowNoteFn ? rowNoteFn(r) : static_cast<std::uint16_t>(r); }

    unsigned tickOf(int s) const;
    unsigned seqLen() const;
    int totalSteps() const;
    int stepOf(unsigned tick) const;
    unsigned placeAt(int s, int offset) const;
    int playingStep(unsigned tick) const;
    int lastPageStart() const;
    int pageInUse() const;
    int cursorInUse() const;
    void moveCursor(int n);
    void page(int n);
    void beginFrame();
    int noteAt(int row, int step) const;
    NoteEvent* selected() const;
    void erase(std::size_t index);
    std::string copyFromText() const;

    static std::uint64_t key(std::uint16_t note, int step) {
        return (static_cast<std::uint64_t>(note) << 32) | static_cast<std::uint32_t>(step);
    }

private:
    // The length a negative position wraps by: the track's own, the sequence's, or 16 steps.
    std::uint64_t wrapLen() const;
    struct Grid {
        unsigned step;
        unsigned swingTicks;  // how late odd steps start
        int total;
        unsigned len;
        std::int64_t tickOf(std::int64_t s) const { return s * step + (s % 2 != 0 ? swingTicks : 0); }
    };
    Grid grid() const;
    static int stepOf(unsigned tick, Grid const& g);
    void followPage();
    void moveSelectionToCursor();
};

}  // namespace orvl
