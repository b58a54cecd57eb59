/*
 * Builds the 128-pad map from the settings. ppBuild first reduces root and octave to a Base and
 * the scale to a set of pitch classes, then runs one layout: the scale types walk a rising note
 * list, progressions repeat stored chords, and the grid and keyboard types compute notes by
 * position. Pads a layout doesn't reach keep their empty default, which plays nothing.
 */
#include "pads/PadPerformMap.h"

#include <algorithm>

#include "pads/ChordNaming.h"
#include "pads/ChordShape.h"
#include "pads/PadPerformNames.h"
#include "pads/PadPerformTables.h"

namespace orvl {

namespace {

struct ListNote {
    int note;
    bool root;
};

// What every layout derives from the root and octave: A, A# and B count as below C.
struct Base {
    int off = 0;
    int rootPc = 0;
    int octaveBase = 0;
};

// Roots above G# drop an octave: A# in octave 2 gives off = 22, rootPc = 10 and octaveBase = 12.
// In octave 0 it would start at -2, so it is raised to 10 to keep the divisions below on
// non-negative numbers.
Base baseOf(PadPerformSettings const& s) {
    int const r = s.root > 8 ? s.root - 12 : s.root;
    Base b;
    b.off = s.octave * 12 + r;
    if (b.off < 0)
        b.off += 12;
    b.rootPc = b.off % 12;
    b.octaveBase = b.off / 12 * 12;
    return b;
}

std::string flatName(int note) { return ppFlatNoteNames()[static_cast<std::size_t>(ppPitchClass(note))]; }

PPScale const& scaleAt(int index) {
    auto const& t = ppScales();
    return t[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(t.size()) - 1))];
}

struct Colours {
    int rootPc = 0;
    // Bit n stands for n semitones above the root, so a note is measured from rootPc before the
    // test.
    unsigned scaleSet = 0;

    std::uint32_t of(int note) const {
        int const pc = ppPitchClass(note);
        if (pc == rootPc)
            return kPPRed;
        return (scaleSet & (1u << ppPitchClass(note - rootPc))) ? kPPYellow : 0;
    }
};

void single(PPPad& pad, int note, std::uint32_t colour) {
    pad.notes = {note};
    pad.colour = colour;
    pad.name = ppNoteLabel(note);
}

int noteOfLetter(char c) {
    switch (c) {
        case 'A': return 9;
        case 'B': return 11;
        case 'C': return 0;
        case 'D': return 2;
        case 'E': return 4;
        case 'F': return 5;
        case 'G': return 7;
        default: return -1;
    }
}

// A note at the start of text: its pitch class and length, or -1.
int leadingNote(std::string const& text, std::size_t& length) {
    if (text.empty())
        return -1;
    int n = noteOfLetter(text[0]);
    if (n < 0)
        return -1;
    length = 1;
    if (text.size() > 1 && (text[1] == '#' || text[1] == 'b')) {
        n += text[1] == '#' ? 1 : -1;
        length = 2;
    }
    return ppPitchClass(n);
}

void labelChord(PPPad& pad, std::string const& stored, int transpose) {
    std::size_t len = 0;
    int const root = leadingNote(stored, len);
    // Without a readable root in the stored name, the lowest note names the chord. front() needs
    // at least one note, which progressionLayout ensures by skipping empty pads.
    if (root < 0) {
        std::vector<int> sorted = pad.notes;
        std::sort(sorted.begin(), sorted.end());
        pad.name = flatName(sorted.front());
        pad.quality = ppQuality(sorted);
        return;
    }
    pad.name = flatName(root + transpose);
    std::string quality = stored.substr(len);
    std::string bass;
    if (std::size_t const slash = quality.rfind('/'); slash != std::string::npos) {
        std::string const after = quality.substr(slash + 1);
        std::size_t blen = 0;
        int const b = leadingNote(after, blen);
        // Text after the slash counts as a bass when it is a note name and nothing more, so C6/9
        // keeps 6/9 as its quality while Am7/G splits into m7 and a transposed bass.
        if (b >= 0 && blen == after.size()) {
            bass = std::string(1, '/').append(flatName(b + transpose));
            quality.resize(slash);
        }
    }
    // Tested after the bass is cut off, so that Bm7b5/F matches too. The literal is in two pieces
    // because the hex escape would otherwise take in the 7.
    if (quality == "m7b5" || quality == "min7b5")
        quality = "\xC3\xB8" "7";
    pad.quality = quality + bass;
}

void scaleLayout(PPMap& map, PadPerformSettings const& s, Base const& b, Colours const& colours) {
    PPType const type = s.type;
    // Chromatic lists every semitone whatever scale is set; the scale then shows in the colours
    // alone.
    std::vector<int> const& intervals =
        type == PPType::Chromatic ? ppScales().front().intervals : scaleAt(s.scale).intervals;
    std::vector<ListNote> list;
    // Climbs octave by octave until one adds no note up to 127, so the list rises and a position
    // in it counts scale steps.
    for (int k = 0;; ++k) {
        bool added = false;
        for (int i : intervals) {
            int const n = b.off + 12 * k + i;
            if (n <= 127) {
                list.push_back({n, i == 0});
                added = true;
            }
        }
        if (!added)
            break;
    }
    int const size = static_cast<int>(list.size());
    std::array<int, 8> starts{};
    static constexpr std::array<int, 4> kScaleSteps{4, 3, 2, 1};
    static constexpr std::array<int, 4> kSemitoneSteps{7, 5, 4, 2};
    int const banks = static_cast<int>(s.banks);
    for (int bank = 1; bank < 8; ++bank) {
        int const prev = starts[static_cast<std::size_t>(bank - 1)];
        int next = prev + 16;
        if (banks == 1) {
            int last = -1;
            for (int q = prev; q < prev + 16 && q < size; ++q)
                if (list[static_cast<std::size_t>(q)].root)
                    last = q;
            // The next bank starts on the last root the current one shows. In Major the roots sit
            // at positions 0, 7 and 14, so bank 1 starts at 14. With no root after its first pad a
            // bank advances by 16, so the starts keep rising.
            if (last > prev)
                next = last;
        } else if (banks >= 2 && banks <= 5) {
            auto const& steps = type == PPType::Chromatic ? kSemitoneSteps : kScaleSteps;
            // Fifth moves four positions in a scale list but seven in the Chromatic one, where a
            // position is a semitone.
            next = prev + steps[static_cast<std::size_t>(banks - 2)];
        }
        starts[static_cast<std::size_t>(bank)] = next;
    }
    PPScaleChord const& scaleChord =
        ppScaleChords()[static_cast<std::size_t>(std::clamp(s.scaleChord, 0, static_cast<int>(ppScaleChords().size()) - 1))];
    for (int k = 0; k < 128; ++k) {
        int const p = starts[static_cast<std::size_t>(k / 16)] + k % 16;
        if (p >= size)
            continue;
        PPPad& pad = map[static_cast<std::size_t>(k)];
        ListNote const at = list[static_cast<std::size_t>(p)];
        std::uint32_t const rootColour = at.root ? kPPRed : kPPYellow;
        switch (type) {
            case PPType::Chromatic: single(pad, at.note, colours.of(at.note)); break;
            case PPType::Notes: single(pad, at.note, rootColour); break;
            case PPType::Chords:
                pad.notes = {at.note};
                // Degrees count list positions and shift is in semitones: on C in Major, {6, -1}
                // finds B and lowers it to Bb. Steps past the end of the list are left out, so the
                // highest pads hold smaller chords.
                for (auto [degree, shift] : scaleChord.steps)
                    if (p + degree < size)
                        pad.notes.push_back(list[static_cast<std::size_t>(p + degree)].note + shift);
                pad.colour = rootColour;
                pad.name = flatName(at.note);
                pad.quality = ppQuality(pad.notes);
                break;
            default:  // Chromatic Chords
                if (s.chromaticChord == 10) {
                    pad.notes = ppShapeNotes(at.note, s.customMask, s.customInversion);
                    pad.quality = ppShapeSuffix(s.customMask);
                } else {
                    auto const& chords = ppChords();
                    PPChord const& chord = chords[static_cast<std::size_t>(
                        std::clamp(s.chromaticChord, 0, static_cast<int>(chords.size()) - 1))];
                    pad.notes = {at.note};
                    for (int i : chord.intervals)
                        pad.notes.push_back(at.note + i);
                    pad.quality = ppQuality(pad.notes);
                }
                // Folding comes after the quality is set, so a moved note doesn't change the
                // label.
                for (int& n : pad.notes)
                    n = ppFoldNote(n);
                pad.colour = rootColour;
                pad.name = flatName(at.note);
                break;
        }
    }
}

void progressionLayout(PPMap& map, PadPerformSettings const& s, Base const& b,
                       std::vector<PPProgression> const& progressions) {
    int const index = ppProgressionIndex(progressions, s.progressionName);
    if (index < 0)
        return;
    PPProgression const& prog = progressions[static_cast<std::size_t>(index)];
    int const n = static_cast<int>(prog.chords.size());
    if (n == 0)
        return;
    // The root part is 0 to 11, so a change of key moves up: from A to C is 3, not -9. The octave
    // difference is added on top.
    int const transpose = ppPitchClass(b.rootPc - prog.rootNote) + 12 * (s.octave - prog.recordingOctave);
    for (int k = 0; k < 128; ++k) {
        // Past the last chord the progression starts over an octave higher: with 4 chords, pad 5
        // plays chord 1 raised by 12.
        int const wrap = k / n;
        if (s.octave + wrap > 10)
            break;
        PPProgChord const& chord = prog.chords[static_cast<std::size_t>(k % n)];
        PPPad& pad = map[static_cast<std::size_t>(k)];
        for (int note : chord.notes) {
            int const v = note + transpose + 12 * wrap;
            if (v >= 0 && v <= 127)
                pad.notes.push_back(v);
        }
        if (pad.notes.empty())
            continue;
        pad.colour = chord.role == 0 ? kPPRed : chord.role == 1 ? kPPYellow : kPPOrange;
        labelChord(pad, chord.name, transpose);
    }
}

}  // namespace

std::string ppNoteLabel(int note) {
    return std::string(ppSharpNoteNames()[static_cast<std::size_t>(ppPitchClass(note))]) +
           std::to_string(note / 12 - 2);
}

int ppProgressionIndex(std::vector<PPProgression> const& progressions, std::string const& name) {
    if (progressions.empty())
        return -1;
    for (std::size_t i = progressions.size(); i-- > 0;)
        if (progressions[i].name == name)
            return static_cast<int>(i);
    return 0;
}

PPMap ppBuild(PadPerformSettings const& settings, std::vector<PPProgression> const& progressions) {
    PPMap map{};
    Base const b = baseOf(settings);
    Colours colours;
    colours.rootPc = b.rootPc;
    for (int i : scaleAt(settings.scale).intervals)
        colours.scaleSet |= 1u << ppPitchClass(i);
    switch (settings.type) {
        case PPType::Chromatic:
        case PPType::Notes:
        case PPType::Chords:
        case PPType::ChromaticChords: scaleLayout(map, settings, b, colours); break;
        case PPType::Progressions: progressionLayout(map, settings, b, progressions); break;
        case PPType::Tonnetz:
            for (int i = 0; i < 64; ++i) {
                // One column adds a fifth and one row a minor third, so pad 9 is off + 10 before
                // folding. Banks 4 to 7 stay empty.
                int const note = ppFoldNote(b.off + 7 * (i % 8) + 3 * (i / 8));
                single(map[static_cast<std::size_t>(i)], note, colours.of(note));
            }
            break;
        case PPType::Guitar:
        case PPType::Bass: {
            bool const guitar = settings.type == PPType::Guitar;
            static constexpr std::array<int, 6> kGuitarSteps{0, 5, 5, 5, 4, 5};
            // Guitar rows start on E, A, D, G, B, E, at octaveBase + 4, 9, 14, 19, 23 and 28; bass
            // rows rise in even fourths from B. The root changes the colours and, through
            // octaveBase, the octave, but not the tuning.
            int start = b.octaveBase + (guitar ? 4 : 11);
            for (int row = 0; row < 6; ++row) {
                if (row > 0)
                    start += guitar ? kGuitarSteps[static_cast<std::size_t>(row)] : 5;
                for (int fret = 0; fret < 8; ++fret)
                    if (start + fret <= 127)
                        single(map[static_cast<std::size_t>(8 * row + fret)], start + fret, colours.of(start + fret));
            }
            break;
        }
        case PPType::Piano: {
            // White keys fill the first eight entries of a bank and black keys the rest, with -1
            // for gaps that stay dark. Entry 7 is the C that opens the next bank.
            static constexpr std::array<int, 16> kKeys{0, 2, 4, 5, 7, 9, 11, 12, -1, 1, 3, -1, 6, 8, 10, -1};
            for (int g = 0; g < 8; ++g)
                for (int e = 0; e < 16; ++e) {
                    int const key = kKeys[static_cast<std::size_t>(e)];
                    int const note = b.octaveBase + 12 * g + key;
                    if (key >= 0 && note <= 127)
                        single(map[static_cast<std::size_t>(16 * g + e)], note, colours.of(note));
                }
            break;
        }
        default: break;  // Custom: nothing
    }
    return map;
}

}  // namespace orvl
