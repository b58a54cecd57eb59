#pragma once
// Whether a text has a given shape: the pattern's characters stand for
// themselves, but '#' for one or more digits and '?' for an optional minus.
// (Lines with times and shares in them, where the numbers vary.)

#include <cctype>
#include <string>

namespace orvl::test {

inline bool hasShape(std::string const& text, std::string const& pattern) {
    std::size_t t = 0;
    for (char p : pattern) {
        if (p == '#') {
            std::size_t const from = t;
            while (t < text.size() && std::isdigit(static_cast<unsigned char>(text[t])))
                ++t;
            if (t == from)
                return false;
        } else if (p == '?') {
            if (t < text.size() && text[t] == '-')
                ++t;
        } else if (t >= text.size() || text[t++] != p) {
            return false;
        }
    }
    return t == text.size();
}

}  // namespace orvl::test
