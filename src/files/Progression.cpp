/*
 * Holds the built-in chord progressions as compact text and turns them into progression records.
 * The table is parsed once, on the first request, and kept for the life of the process. Callers
 * receive copies, so their edits do not reach the kept list.
 */
#include "files/Progression.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "files/PadPerformJson.h"

namespace orvl {

namespace {

// Plain text form of one progression, needed only while the list is being built.
struct BuiltinText {
    char const* name;
    char const* root;
    char const* scale;
    std::vector<char const*> chords;  // name ":" role ":" notes
};

// One chord text: role "R" is the Root chord, any other text Normal.
PPProgChord chordFrom(std::string const& text) {
    PPProgChord c;
    // For "Am:N:48 52 57" a is 2 and b is 4, giving the name "Am", the role "N" and the notes 48,
    // 52 and 57. Without any colon the whole text is the name, the role is Normal and there are no
    // notes.
    std::size_t const a = text.find(':');
    std::size_t const b = a == std::string::npos ? std::string::npos : text.find(':', a + 1);
    c.name = text.substr(0, a);
    std::string const role = a == std::string::npos ? "" : text.substr(a + 1, b == std::string::npos ? b : b - a - 1);
    c.role = role == "R" ? 0 : 1;
    if (b != std::string::npos) {
        std::istringstream in(text.substr(b + 1));
        int n = 0;
        // Reading stops at the first piece that is not an integer, keeping the notes before it.
        while (in >> n)
            c.notes.push_back(n);
    }
    return c;
}

std::vector<PPProgression> const& builtins() {
    // A function-local static: the language runs the builder once, even when several threads ask
    // first at the same time.
    static std::vector<PPProgression> const list = [] {
        std::vector<BuiltinText> const texts = {
            {"Pop-Axis", "C", "Major", {"C:R:48 52 55", "G:N:47 50 55", "Am:N:48 52 57", "F:N:48 53 57"}},
            {"Pop-Fifties", "C", "Major", {"C:R:48 52 55", "Am:N:48 52 57", "F:N:48 53 57", "G:N:47 50 55"}},
            {"Jazz-Two Five One", "C", "Major",
             {"Dm7:N:50 53 57 60", "G7:N:47 53 55 59", "Cmaj7:R:48 52 55 59", "A7:N:49 52 55 57"}},
            {"Soul-Minor 1", "C", "Natural Minor",
             {"Cm9:R:48 51 55 58 62", "Fm7:N:48 51 53 56", "Bb9:N:46 50 53 56 60", "Ebmaj7:N:51 55 58 62",
              "Abmaj7:N:48 51 55 56", "Dm7b5:N:50 53 56 60", "G7:N:47 50 53 55"}},
            {"Blues-Twelve Bar", "C", "Mixolydian", {"C7:R:48 52 55 58", "F7:N:48 51 53 57", "G7:N:47 50 53 55"}},
            {"Minor-Descending", "A", "Natural Minor",
             {"Am:R:45 48 52", "G:N:43 47 50", "F:N:45 48 53", "E:N:44 47 52"}},
            {"Gospel-Turnaround", "C", "Major",
             {"Cmaj7:R:48 52 55 59", "C7:N:48 52 55 58", "Fmaj7:N:48 53 57 60", "Fm6:N:48 53 56 62",
              "Em7:N:47 50 52 55", "A7:N:49 52 55 57", "Dm7:N:48 50 53 57", "G7:N:47 50 53 55"}},
            {"RnB-Slow Jam", "Eb", "Major",
             {"Ebmaj7:R:51 55 58 62", "Cm7:N:48 51 55 58", "Fm7:N:48 51 53 56", "Bb7:N:46 50 53 56"}},
            {"Lofi-Stepdown", "F", "Major",
             {"Fmaj7:R:53 57 60 64", "Em7:N:52 55 59 62", "Dm7:N:50 53 57 60", "Cmaj7:N:48 52 55 59"}},
            {"Minor-Epic", "D", "Natural Minor", {"Dm:R:50 53 57", "Bb:N:46 50 53", "F:N:48 53 57", "C:N:48 52 55"}},
        };
        std::vector<PPProgression> out;
        for (BuiltinText const& t : texts) {
            PPProgression p;
            p.name = t.name;
            p.scale = t.scale;
            // The root goes through the same note parser as names in files, so sharp and flat
            // spellings both work: "Eb" gives 3.
            nlohmann::json const root(t.root);
            jsonread::JsonDoc note;
            p.rootNote = ppParseNote(note.adopt(root));
            for (char const* c : t.chords)
                p.chords.push_back(chordFrom(c));
            out.push_back(std::move(p));
        }
        return out;
    }();
    return list;
}

}  // namespace

std::vector<PPProgression> ppBuiltinProgressions() { return builtins(); }

}  // namespace orvl
