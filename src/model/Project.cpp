/*
 * Creates, finds and names the items of a project. Lookups by id or position share a few templates
 * that serve the const and non-const overloads alike and give null when nothing matches. Program
 * names are compared byte by byte with ASCII folding, while new sample names go through a UTF-8
 * decoder and the C library's upper-casing. The unique-name functions only return a free name; the
 * caller still has to store it before asking for the next one.
 */
#include "model/Project.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace orvl {

// The returned reference survives later additions, since a deque does not move its elements when
// it grows at an end.
Program& Project::addProgram(std::string programName, ProgramType type) {
    return programs.emplace_back(newId(), std::move(programName), type);
}

Sequence& Project::addSequence(std::string sequenceName) {
    return sequences.emplace_back(newId(), std::move(sequenceName));
}

namespace {

template <class List>
auto* findIn(List& list, std::uint32_t id) {
    for (auto& item : list)
        if (item.id == id)
            return &item;
    // The type comes from an unevaluated front(), so this is fine on an empty list and matches the
    // constness of the other return.
    return static_cast<decltype(&list.front())>(nullptr);
}

template <class List>
auto* at(List& list, int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= list.size())
        return static_cast<decltype(&list.front())>(nullptr);
    return &list[position];
}

// Keygroup programs are bounded by their current keygroup count, all others by the fixed 128 pads,
// so index 5 is null in a program with five keygroups. Use the const overload for reading: element
// access through a non-const project counts as a change and may copy a buffer shared with another
// project copy.
template <class P>
auto* padOf(P& project, std::uint32_t programId, int index) {
    auto* program = project.findProgram(programId);
    using PadPtr = std::conditional_t<std::is_const_v<P>, Pad const*, Pad*>;
    if (!program || index < 0)
        return PadPtr(nullptr);
    if (program->type == ProgramType::Keygroup)
        return static_cast<std::size_t>(index) < program->keygroups.size() ? PadPtr(&program->keygroups[index])
                                                                           : PadPtr(nullptr);
    return index < Program::kPads ? PadPtr(&program->pads[index]) : PadPtr(nullptr);
}

unsigned char asciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Decodes UTF-8 into code points; a byte that starts no valid sequence stands for itself.
std::u32string decodeUtf8(std::string const& s) {
    // The lead byte gives the length and each continuation byte adds six bits: C3 A9 starts as 3
    // and becomes (3 << 6) | 0x29 = 0xE9. After a failure only one byte is consumed, so the bytes
    // behind a broken lead are decoded afresh.
    std::u32string out;
    std::size_t i = 0;
    while (i < s.size()) {
        auto const c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // Checking the full length first keeps the loop below from reading past the end of a
        // truncated sequence.
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            auto const cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Maps one character to one, so "ß" does not match "SS"; which letters beyond ASCII fold depends
// on the current C locale.
std::u32string upperText(std::string const& s) {
    std::u32string t = decodeUtf8(s);
    for (char32_t& c : t)
        c = static_cast<char32_t>(std::towupper(static_cast<std::wint_t>(c)));
    return t;
}

}  // namespace

Sample* Project::findSample(std::uint32_t id) { return findIn(samples, id); }
Sample const* Project::findSample(std::uint32_t id) const { return findIn(samples, id); }
Program* Project::findProgram(std::uint32_t id) { return findIn(programs, id); }
Program const* Project::findProgram(std::uint32_t id) const { return findIn(programs, id); }
Sequence* Project::findSequence(std::uint32_t id) { return findIn(sequences, id); }
Sequence const* Project::findSequence(std::uint32_t id) const { return findIn(sequences, id); }
int Project::sequenceIndex(std::uint32_t id) const {
    for (std::size_t i = 0; i < sequences.size(); ++i)
        if (sequences[i].id == id)
            return static_cast<int>(i);
    return -1;
}
Pad* Project::findPad(std::uint32_t programId, int index) { return padOf(*this, programId, index); }
Pad const* Project::findPad(std::uint32_t programId, int index) const { return padOf(*this, programId, index); }
Program* Project::programAt(int position) { return at(programs, position); }
Program const* Project::programAt(int position) const { return at(programs, position); }
Sequence* Project::sequenceAt(int position) { return at(sequences, position); }
Sequence const* Project::sequenceAt(int position) const { return at(sequences, position); }

// The pointers refer to the project's own samples, so the list must not outlive a removal from
// them.
std::vector<Sample const*> Project::samplesByName() const {
    std::vector<Sample const*> list;
    list.reserve(samples.size());
    for (Sample const& s : samples)
        list.push_back(&s);
    // Digits compare as characters, so "kick10" comes before "kick9", while "Kick" precedes "kick
    // 2" as the shorter one. Samples with identical names keep their project order because the
    // sort is stable.
    std::stable_sort(list.begin(), list.end(), [](Sample const* a, Sample const* b) {
        std::string const& x = a->name;
        std::string const& y = b->name;
        std::size_t const n = std::min(x.size(), y.size());
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char const cx = asciiLower(static_cast<unsigned char>(x[i]));
            unsigned char const cy = asciiLower(static_cast<unsigned char>(y[i]));
            if (cx != cy)
                return cx < cy;
        }
        if (x.size() != y.size())
            return x.size() < y.size();
        return x < y;  // exact bytes: "KICK" before "Kick" before "kick"
    });
    return list;
}

bool Project::programNameTaken(std::string const& wanted) const {
    for (Program const& p : programs) {
        // ASCII folding never changes a length, so names of different sizes cannot match.
        if (p.name.size() != wanted.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; same && i < wanted.size(); ++i)
            same = asciiLower(static_cast<unsigned char>(p.name[i])) == asciiLower(static_cast<unsigned char>(wanted[i]));
        if (same)
            return true;
    }
    return false;
}

// With "kit" and "KIT 2" present, "Kit" becomes "Kit 3". A number already in the wanted name is
// not parsed: a taken "Kit 2" is tried next as "Kit 2 2".
std::string Project::uniqueProgramName(std::string const& wanted) const {
    if (!programNameTaken(wanted))
        return wanted;
    for (unsigned n = 2;; ++n) {
        std::string candidate = wanted + " " + std::to_string(n);
        if (!programNameTaken(candidate))
            return candidate;
    }
}

std::string uniqueSampleName(Project const& project, std::string const& wanted) {
    auto taken = [&](std::string const& name) {
        // The wanted name is folded once per candidate, but every sample name checked is decoded
        // again.
        std::u32string const key = upperText(name);
        return std::any_of(project.samples.begin(), project.samples.end(),
                           [&](Sample const& s) { return upperText(s.name) == key; });
    };
    if (!taken(wanted))
        return wanted;
    for (unsigned n = 2;; ++n) {
        std::string candidate = wanted + " " + std::to_string(n);
        if (!taken(candidate))
            return candidate;
    }
}

// An index outside the returns also gets a default name, so 4 gives "Return 5".
std::string Project::returnName(int index) const {
    if (index >= 0 && index < static_cast<int>(returns.size()) && !returns[index].name.empty())
        return returns[index].name;
    return defaultReturnName(index);
}

std::string Project::defaultBusName(int index) { return "Bus " + std::to_string(index + 1); }
std::string Project::defaultReturnName(int index) { return "Return " + std::to_string(index + 1); }
std::string Project::stockBusName(int index) { return "Submix " + std::to_string(index + 1); }

// The pointers follow project order and stay usable while programs are only appended, not removed.
std::vector<Program*> drumPrograms(Project& project) {
    std::vector<Program*> list;
    for (Program& p : project.programs)
        if (p.type == ProgramType::Drum)
            list.push_back(&p);
    return list;
}

}  // namespace orvl
