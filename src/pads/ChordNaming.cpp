/*
 * Names chords by comparing sets of pitch classes held as bit masks. ppChordName tries the
 * sounding pitch classes as roots against the stock qualities, first for an exact match, then for
 * the row with the fewest notes missing. ppQuality needs no table: it takes the first note as the
 * root and tests for intervals in a fixed order.
 */
#include "pads/ChordNaming.h"

#include <algorithm>
#include <bit>

#include "pads/PadPerformNames.h"
#include "pads/PadPerformTables.h"

namespace orvl {

namespace {

unsigned rowMask(PPQualityDef const& row) {
    unsigned m = 0;
    for (int pc : row.pitchClasses)
        m |= 1u << pc;
    return m;
}

// The set with r moved to 0.
unsigned rotated(unsigned set, int r) {
    // With r = 4 the set 0, 4, 7 becomes 8, 0, 3.
    unsigned out = 0;
    for (int c = 0; c < 12; ++c)
        if (set & (1u << c))
            out |= 1u << ((c - r + 12) % 12);
    return out;
}

std::string nameOf(int r, char const* suffix, int bass) {
    auto const names = ppSharpNoteNames();
    std::string s = names[static_cast<std::size_t>(r)];
    s += suffix;
    if (r != bass) {
        s += '/';
        s += names[static_cast<std::size_t>(bass)];
    }
    return s;
}

}  // namespace

std::string ppChordName(std::vector<int> const& notes, int* root) {
    auto give = [root](int r) {
        if (root)
            *root = r;
    };
    if (notes.empty()) {
        give(0);
        return {};
    }
    int const bass = ppPitchClass(*std::min_element(notes.begin(), notes.end()));
    unsigned set = 0;
    for (int n : notes)
        set |= 1u << ppPitchClass(n);
    // The bass comes first, so it wins when several roots fit equally well.
    std::vector<int> candidates{bass};
    for (int c = 0; c < 12; ++c)
        if (c != bass && (set & (1u << c)))
            candidates.push_back(c);
    auto const bassAlone = [&] {
        give(bass);
        return std::string(ppSharpNoteNames()[static_cast<std::size_t>(bass)]);
    };
    if (candidates.size() == 1)
        return bassAlone();
    auto const& rows = ppStockQualities();
    for (int r : candidates) {
        unsigned const s = rotated(set, r);
        for (PPQualityDef const& row : rows)
            if (s == rowMask(row)) {
                give(r);
                return nameOf(r, row.suffix, bass);
            }
    }
    int best = 99;
    PPQualityDef const* found = nullptr;
    int foundRoot = 0;
    for (int r : candidates) {
        unsigned const s = rotated(set, r);
        for (PPQualityDef const& row : rows) {
            unsigned const m = rowMask(row);
            // A row that lacks a played note is out; the other way round, a row may hold notes
            // that were not played.
            if ((s & ~m) != 0)
                continue;
            // Notes 0 and 4 against a row 0, 4, 7 miss one. Only strictly fewer replaces a find,
            // so ties stay with the earlier root and row.
            int const missing = std::popcount(m & ~s);
            if (missing < best) {
                best = missing;
                found = &row;
                foundRoot = r;
            }
        }
    }
    if (!found)
        return bassAlone();
    give(foundRoot);
    return nameOf(foundRoot, found->suffix, bass);
}

std::string ppQuality(std::vector<int> const& notes) {
    if (notes.size() < 2)
        return {};
    unsigned in = 0;
    for (std::size_t i = 1; i < notes.size(); ++i)
        in |= 1u << ppPitchClass(notes[i] - notes[0]);
    auto has = [in](int i) { return (in & (1u << i)) != 0; };
    // A second counts as a ninth only from four notes up: 0, 2, 4, 7 is add9, while 0, 2, 4 is
    // taken as plain major.
    bool const ninth = notes.size() >= 4 && has(2);
    // Tested before the sevenths, or 0, 3, 6, 10 would come out as m7.
    if (has(3) && has(6))
        return has(10) ? "\xC3\xB8" "7" : "dim";
    if (has(4) && has(8))
        return "aug";
    if (has(3) && has(11))
        return "mM7";
    if (has(3) && has(10))
        return ninth ? "m9" : "m7";
    if (has(3))
        return ninth ? "madd9" : "m";
    if (has(4) && has(11))
        return ninth ? "maj9" : "maj7";
    if (has(4) && has(10))
        return ninth ? "9" : "7";
    if (has(4))
        return ninth ? "add9" : "";
    if (has(7) && has(2))
        return "sus2";
    if (has(7) && has(5))
        return "sus4";
    // A plain major chord gives the same empty text, so an empty answer alone does not tell the
    // two apart.
    return {};
}

}  // namespace orvl
