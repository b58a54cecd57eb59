// The one name filter: each character outside the name set becomes one "-",
// whatever the number of its UTF-8 bytes, and a cut to the width counts
// characters the same way.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "ui/NameField.h"

namespace orvl {
namespace {

std::size_t const kAll = std::string::npos;

TEST(FilteredName, OneDashForEachCharacterOutsideTheSet) {
    struct Case {
        char const* text;
        std::size_t width;
        char const* want;
    } const cases[] = {
        {"Kick Hard 02", kAll, "Kick Hard 02"},                         // plain ASCII stays as written
        {"Snare (Tight)_1", kAll, "Snare -Tight--1"},                   // ASCII outside the set
        {"Kick \xC3\xBC Sn\xC3\xA4re 01", kAll, "Kick - Sn-re 01"},     // "ü" alone, "ä" inside a word
        {"\xC3\x9C" "ber", kAll, "-ber"},                               // "Ü": no folding past A..Z
        {"Bass \xE2\x82\xAC" "5", kAll, "Bass -5"},                     // "€", three bytes
        {"Hat \xF0\x9F\xA5\x81 2", kAll, "Hat - 2"},                    // a drum emoji, four bytes
        {"A\xFF" "B", kAll, "A-B"},                                     // an invalid byte
        {"A\x80\x80" "B", kAll, "A--B"},                                // stray continuation bytes
        {"A\xC3" "B", kAll, "A-B"},                                     // a lead byte without its follower
        {"A\xE2\x82" "B", kAll, "A--B"},                                // a three-byte start cut short
        {"A\xC0\xAF" "B", kAll, "A--B"},                                // an overlong "/" is two bad bytes
        {"A\xED\xA0\x80" "B", kAll, "A---B"},                           // a surrogate is no character
        {"Abcd\xC3\xBC" "ef", 5, "Abcd-"},                              // the cut keeps the whole "ü"
        {"Abcd\xC3\xBC" "ef", 4, "Abcd"},                               // or none of it
        {"\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4", 3, "---"},                 // counted in characters, not bytes
        {"\xF0\x9F\xA5\x81\xF0\x9F\xA5\x81" "ab", 3, "--a"},
        {"", kAll, ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(filteredName(c.text, nameCharset(), c.width), c.want) << c.text;
    EXPECT_EQ(filteredName("a\xC3\xBC", "", kAll), "--");  // an empty set takes nothing
}

TEST(FilteredName, SetNameTextCutsToTheFieldInCharacters) {
    std::string field(8, ' ');
    setNameText(field, "Sn\xC3\xA4re Drum", nameCharset());
    EXPECT_EQ(field, "Sn-re Dr");
    ProjectSaveNav const nav("Kick \xC3\xBC Sn\xC3\xA4re 01", false, 251, nameCharset());
    EXPECT_EQ(nav.trimmedName(), "Kick - Sn-re 01");
    EXPECT_EQ(nav.text.size(), 251u);
}

}  // namespace
}  // namespace orvl
