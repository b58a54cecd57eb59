/*
 * Turns sample names into keygroups in three steps, each feeding the next. autoSetNote splits one
 * name into a note and a prefix, autoSetGroups collects the samples by prefix, and
 * autoSetKeygroups lays one group out over the keyboard. The last step relies on the order the
 * second leaves behind: entries sorted by note with no note twice.
 */
#include "screens/program/AutoSet.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace orvl {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isNoteLetter(char c) { return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g'); }

int letterSemitone(char c) {
    static constexpr int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A to G
    return kSemis[std::toupper(static_cast<unsigned char>(c)) - 'A'];
}

// A note name ending just before the single octave digit at `digit`, read
// backwards: [letter][#|b]['-']digit. Gives the note and where its letter starts.
bool noteNameBefore(std::string const& s, std::size_t digit, int& note, std::size_t& letterAt) {
    // The caller makes sure that a character stands before the digit, so s[digit - 1] exists.
    int octave = s[digit] - '0';
    std::size_t i = digit;  // one past the character looked at next
    if (s[i - 1] == '-') {
        if (i - 1 == 0)
            return false;  // a '-' that starts the name is no sign
        octave = -octave;
        --i;
    }
    int accidental = 0;
    char c = s[i - 1];
    if (c == '#') {
        if (i - 1 == 0 || !isNoteLetter(s[i - 2]))
            return false;
        accidental = 1;
        --i;
    } else if (c == 'b' && i - 1 > 0 && isNoteLetter(s[i - 2])) {
        accidental = -1;  // else the 'b' is the letter B itself
        --i;
    }
    char const letter = s[i - 1];
    if (!isNoteLetter(letter))
        return false;
    --i;
    // Only a letter blocks the note name; a blank, a sign or a digit before it does not.
    if (i > 0 && isLetter(s[i - 1]))
        return false;  // "PianoC3": the letter ends a word, no note name
    // C3 gives 12 * 5 + 0 = 60 and Eb3 gives 60 + 4 - 1 = 63. The lowest name is C-2 = 0 and the
    // highest G8 = 127.
    int const n = 12 * (octave + 2) + letterSemitone(letter) + accidental;
    if (n < 0 || n > 127)
        return false;
    note = n;
    letterAt = i;
    return true;
}

bool isSeparator(char c) { return c == ' ' || c == '-' || c == '.' || c == '_'; }

}  // namespace

bool autoSetNote(std::string const& name, int& note, std::string& prefix) {
    std::size_t d = name.size();
    while (d > 0 && isDigit(name[d - 1]))
        --d;
    std::size_t const digits = name.size() - d;
    if (digits == 0)
        return false;
    std::size_t cut = 0;
    int n = -1;
    // A note name is tried first, and only for a single digit; "Kick 8" has none, so its 8 is read
    // as a plain note number.
    if (!(digits == 1 && d > 0 && noteNameBefore(name, d, n, cut))) {
        // Refusing more than three digits first keeps std::stoi far from overflow.
        if (digits > 3)
            return false;
        n = std::stoi(name.substr(d));
        if (n > 127)
            return false;
        cut = d;
    }
    // "Piano C3" is cut at 6 and trimmed to 5, leaving "Piano"; "C3" alone leaves nothing and is
    // refused.
    while (cut > 0 && isSeparator(name[cut - 1]))
        --cut;
    if (cut == 0)
        return false;
    note = n;
    prefix = name.substr(0, cut);
    return true;
}

std::vector<AutoSetGroup> autoSetGroups(Project const& project) {
    std::map<std::string, AutoSetGroup> byKey;
    for (Sample const& sample : project.samples) {
        int note = 0;
        std::string prefix;
        if (!autoSetNote(sample.name, note, prefix))
            continue;
        // "Piano" and "PIANO" share one key, while the name shown keeps the first sample's
        // spelling.
        std::string key = prefix;
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto [it, fresh] = byKey.try_emplace(std::move(key));
        if (fresh)
            it->second.name = prefix;
        it->second.entries.emplace_back(note, sample.id);
    }
    std::vector<AutoSetGroup> groups;
    groups.reserve(byKey.size());
    for (auto& [key, group] : byKey) {
        auto& e = group.entries;
        std::sort(e.begin(), e.end());  // by note, then the lower id first
        // std::unique keeps the first of equal notes, so the lowest id stays. A repeated root
        // would break the split below: two at 60 give the second a lo of 61, above its own root.
        e.erase(std::unique(e.begin(), e.end(), [](auto const& a, auto const& b) { return a.first == b.first; }),
                e.end());
        groups.push_back(std::move(group));
    }
    // The map hands the groups over in key order, and the stable sort keeps that order among equal
    // sizes.
    std::stable_sort(groups.begin(), groups.end(),
                     [](AutoSetGroup const& a, AutoSetGroup const& b) { return a.entries.size() > b.entries.size(); });
    return groups;
}

std::vector<Keygroup> autoSetKeygroups(AutoSetGroup const& group) {
    auto const& e = group.entries;
    std::size_t const n = e.size();
    std::vector<Keygroup> keygroups(n);
    for (std::size_t i = 0; i < n; ++i) {
        int const root = e[i].first;
        Keygroup& kg = keygroups[i];
        // Roots 48, 60 and 63 give 0 to 54, 55 to 61 and 62 to 127: each lo is the hi of the
        // keygroup before plus one, from the same rounded-down halfway point.
        kg.lo = static_cast<std::uint8_t>(i == 0 ? 0 : (e[i - 1].first + root) / 2 + 1);
        kg.hi = static_cast<std::uint8_t>(i + 1 == n ? 127 : (root + e[i + 1].first) / 2);
        Layer layer;  // the defaults: full velocity, untuned, centred, tracking the keys
        layer.sample = e[i].second;
        layer.root = static_cast<std::int8_t>(root);
        kg.layers.push_back(layer);
    }
    return keygroups;
}

}  // namespace orvl
