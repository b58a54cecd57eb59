#pragma once
// File names compared without regard to letter case, as the card's FAT file
// system and the maker's software treat them.

#include <string>

namespace orvl {

// A file name folded for comparisons without regard to case (UTF-8 in and
// out): ASCII letters and the two-byte capitals of Latin-1, Latin
// Extended-A, Greek and Cyrillic become small letters, every other byte stays.
std::string foldFileName(std::string const& utf8);

// The name (without folder) of the first entry of the folder ("." when
// empty) that equals `name` after folding both; "" when none does or the
// folder cannot be listed.
std::string findNoCase(std::string const& folder, std::string const& name);

}  // namespace orvl
