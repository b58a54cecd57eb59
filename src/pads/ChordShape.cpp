/*
 * Converts chords between three forms: a row of the chord table, a 16-bit mask of semitones above
 * the root, and a list of notes. Rows are found by comparing masks, and a suffix comes from the
 * matching row or else mostly from ppQuality on the mask's notes.
 */
#include "pads/ChordShape.h"

#include <algorithm>

#include "pads/ChordNaming.h"
#include "pads/PadPerformTables.h"

namespace orvl {

std::uint16_t ppChordMask(int chordIndex) {
    auto const& rows = ppChords();
    if (chordIndex < 0 || chordIndex >= static_cast<int>(rows.size()))
        return 1;
    unsigned m = 1;
    for (int i : rows[static_cast<std::size_t>(chordIndex)].intervals)
        if (i >= 0 && i < 16)
            m |= 1u << i;
    return static_cast<std::uint16_t>(m);
}

int ppShapeIndex(unsigned short mask) {
    unsigned const m = mask | 1u;
    int const n = static_cast<int>(ppChords().size());
    for (int i = 0; i < n; ++i)
        if (ppChordMask(i) == m)
            return i;
    return -1;
}

std::vector<int> ppShapeNotes(int root, unsigned short mask, int inversion) {
    std::vector<int> notes;
    for (int k = 0; k < 16; ++k)
        if (mask & (1u << k))
            notes.push_back(root + k);
    if (notes.empty())
        notes.push_back(root);
    // Three notes can be raised twice at most; a negative inversion raises nothing.
    int const times = std::min(inversion, static_cast<int>(notes.size()) - 1);
    for (int i = 0; i < times; ++i) {
        notes.front() += 12;
        // A raised note can land below the top one: 0, 4, 7, 14 becomes 4, 7, 12, 14.
        std::sort(notes.begin(), notes.end());
    }
    return notes;
}

std::string ppShapeSuffix(unsigned short mask) {
    unsigned const m = mask | 1u;
    if (int const row = ppShapeIndex(mask); row >= 0)
        return ppChords()[static_cast<std::size_t>(row)].shortName;
    if (m == 1)
        return {};
    if (m == 0x81)
        return "5";
    std::string q = ppQuality(ppShapeNotes(0, static_cast<unsigned short>(m), 0));
    // ppQuality is empty both for major and for no match. Bits 4 and 7 must both be set for it to
    // pass as major, so bits 0 and 4 alone end as "?".
    if (!q.empty() || ((m & 0x10) && (m & 0x80)))
        return q;
    return "?";
}

// The pitch class is kept: 130 becomes 118 and -3 becomes 9.
int ppFoldNote(int note) {
    while (note > 127)
        note -= 12;
    while (note < 0)
        note += 12;
    return note;
}

}  // namespace orvl
