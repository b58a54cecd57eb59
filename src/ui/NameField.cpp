/*
 * Turns text into fixed-width names and edits them one cell at a time. Text from outside passes
 * through filteredName, which makes one byte of each whole character, so in ProjectSaveNav a cell,
 * a cursor position and a byte index are the same thing. put() writes over the cell at the cursor,
 * and view() gathers a snapshot for display. The typing modes are function-local statics handed
 * out by reference, so a change through one reference is seen by every user.
 */
#include "ui/NameField.h"

#include <algorithm>

#include <juce_core/juce_core.h>

#include "ui/Dialog.h"

namespace orvl {

namespace {
char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool follows(std::string_view text, std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
}

// The bytes of the well-formed UTF-8 character at `at` (RFC 3629: no overlong
// form, no surrogate, nothing past U+10FFFF), or 1 where none starts there.
std::size_t characterBytes(std::string_view text, std::size_t at) {
    auto const byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    unsigned char const lead = byte(0);
    std::size_t n = 1;
    // Only the second byte has a range that depends on the lead: E0 and F0 raise its lower end to
    // shut out overlong forms, ED lowers its upper end to shut out surrogates, and F4 to stop at
    // U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        lo = lead == 0xE0 ? 0xA0 : 0x80;
        hi = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        lo = lead == 0xF0 ? 0x90 : 0x80;
        hi = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    // The length is tested first, so byte(1) is not read past the end of a text cut short.
    if (at + n > text.size() || byte(1) < lo || byte(1) > hi)
        return 1;
    for (std::size_t k = 2; k < n; ++k)
        if (!follows(text, at + k))
            return 1;
    return n;
}
}  // namespace

std::string const& nameCharset() {
    static std::string const s = " abcdefghijklmnopqrstuvwxyz0123456789#-";
    return s;
}

std::string const& seqTrackCharset() {
    static std::string const s = " abcdefghijklmnopqrstuvwxyz0123456789#-";
    return s;
}

int& textInputMode() {
    static int mode = 1;
    return mode;
}

int& t9Case() {
    static int mode = 0;
    return mode;
}

std::function<void()>& t9CaseChanged() {
    static std::function<void()> f;
    return f;
}

// c is folded before the search, so a set must list small letters; a capital in the set would
// match nothing.
bool inCharset(char c, std::string const& charset) {
    return !charset.empty() && charset.find(lowered(c)) != std::string::npos;
}

// Kept characters keep their case: "Aä!b" gives "A--b", the two bytes of the umlaut becoming one
// dash.
std::string filteredName(std::string_view text, std::string const& charset, std::size_t width) {
    std::string out;
    for (std::size_t at = 0; at < text.size() && out.size() < width;) {
        std::size_t const n = characterBytes(text, at);
        out += n == 1 && inCharset(text[at], charset) ? text[at] : '-';  // the sets hold no longer character
        at += n;
    }
    return out;
}

// Cells past the new text keep what they held: "ab" written over "kick" gives "abck". For a fresh
// name the field must be blanked first, as the constructor below does.
void setNameText(std::string& field, std::string const& text, std::string const& charset) {
    std::string const t = filteredName(text, charset, field.size());
    field.replace(0, t.size(), t);
}

ProjectSaveNav::ProjectSaveNav(std::string initial, bool opt, int length, std::string const& allowedSet)
    : maxLength(std::max(1, length)), allowed(&allowedSet), option(opt) {
    // The blanks also fix the width, which setNameText takes from the field's size. A length below
    // 1 counts as 1, so there is a cell to edit.
    text.assign(static_cast<std::size_t>(maxLength), ' ');
    setNameText(text, initial, *allowed);
}

// A refused character changes nothing. The cursor must lie within the text, and it stays where it
// is; moving it on is up to the caller.
bool ProjectSaveNav::put(char c) {
    if (!inCharset(c, *allowed)) return false;
    char stored = lowered(c);
    if (nameCaps() && stored >= 'a' && stored <= 'z') stored = static_cast<char>(stored - 'a' + 'A');
    text[static_cast<std::size_t>(cursor)] = stored;
    typed = stored;
    return true;
}

std::string ProjectSaveNav::trimmedName() const {
    std::size_t const first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

ProjectSaveView ProjectSaveNav::view() const {
    ProjectSaveView v;
    // A nonzero typed takes precedence over the cell at the cursor.
    v.current = typed != 0 ? typed : cursor >= 0 && cursor < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(cursor)] : ' ';
    v.text = text;
    v.cursor = cursor;
    v.option = option;
    v.trimmed = trimmedName();
    std::size_t const last = text.find_last_not_of(' ');
    v.used = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
    return v;
}

bool sameName(std::string const& a, std::string const& b) {
    return juce::String(juce::CharPointer_UTF8(a.c_str()))
               .compareIgnoreCase(juce::String(juce::CharPointer_UTF8(b.c_str()))) == 0;
}

std::string noteName(int note) {
    static char const* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    // Limiting the note first keeps the table index valid. Note 61 has remainder 1 and octave 5 -
    // 2, giving "C#3".
    note = std::clamp(note, 0, 127);
    return std::string(names[note % 12]) + std::to_string(note / 12 - 2);
}

}  // namespace orvl
