#pragma once
// Fixed-width names: the character sets, the name model every name entry
// edits, and the small name helpers. Main thread only.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace orvl {

// " abcdefghijklmnopqrstuvwxyz0123456789#-"; capitals pass where their small letters do.
std::string const& nameCharset();
std::string const& seqTrackCharset();

// Typing modes shared by every name entry: 1 the pad keypad, 0 the encoder.
int& textInputMode();
// 0 a capital at the start of each word, 1 capitals, 2 small letters.
int& t9Case();
std::function<void()>& t9CaseChanged();

struct ProjectSaveView {
    char current = ' ';
    std::string text;
    int cursor = 0;
    bool option = false;
    std::string trimmed;
    int used = 0;  // just after the last non-space cell
};

// A fixed-width text with a cursor, limited to an allowed set that the field
// does not own.
struct ProjectSaveNav {
    ProjectSaveNav(std::string text, bool option, int maxLength, std::string const& allowed);

    int maxLength = 1;
    std::string const* allowed;
    std::string text;
    int cursor = 0;
    char typed = 0;
    bool option = false;

    bool put(char c);
    std::string trimmedName() const;
    ProjectSaveView view() const;
};

// Whether c, with A..Z taken as small letters, is in the set.
bool inCharset(char c, std::string const& charset);
// The one filter of every name that is entered or made from a file name: the
// first `width` characters of text, each one whose small form (A..Z folded) is
// not in the set written as one "-". A character is a whole UTF-8 sequence of
// two, three or four bytes, or else a single byte (an invalid byte counts as
// one). The sets are ASCII, so the result has one byte per character and is
// never cut inside one.
std::string filteredName(std::string_view text, std::string const& charset,
                         std::size_t width = std::string::npos);
// filteredName of text, cut to the length of field, written over its start;
// the field keeps its length.
void setNameText(std::string& field, std::string const& text, std::string const& charset);
bool sameName(std::string const& a, std::string const& b);
// 0 "C-2", 60 "C3", 127 "G8".
std::string noteName(int note);

}  // namespace orvl
