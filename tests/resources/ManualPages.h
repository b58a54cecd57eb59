#pragma once
// The manual as it is built into the program, read through its own tables,
// and its pages as a reader sees them: the text without its markup.

#include <cctype>
#include <cstddef>
#include <map>
#include <string>

#include "resources/OrvlManual.h"

namespace orvl::test {

struct ManualBundle {
    std::map<std::string, std::string> files;

    ManualBundle() {
        for (int i = 0; i < OrvlManual::namedResourceListSize; ++i) {
            int size = 0;
            char const* data = OrvlManual::getNamedResource(OrvlManual::namedResourceList[i], size);
            files[OrvlManual::originalFilenames[i]] = data ? std::string(data, static_cast<std::size_t>(size)) : "";
        }
    }

    static bool endsWith(std::string const& s, char const* tail) {
        std::string const t = tail;
        return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
    }

    std::map<std::string, std::string> pages() const {
        std::map<std::string, std::string> out;
        for (auto const& [name, body] : files)
            if (endsWith(name, ".html"))
                out[name] = body;
        return out;
    }

    std::string page(std::string const& name) const {
        auto const found = files.find(name);
        return found == files.end() ? std::string() : found->second;
    }
};

// The markup from `from` up to the first `to` after it; empty when `from` is
// not on the page, the rest of the page when no `to` follows.
inline std::string pageSection(std::string const& html, std::string const& from, std::string const& to) {
    std::size_t const start = html.find(from);
    if (start == std::string::npos)
        return {};
    std::size_t const end = html.find(to, start + from.size());
    return html.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// What a reader sees of some markup, in small letters: no tags, the entities
// the pages use as their characters ("&hellip;" as the screens' "..."), every
// run of blanks one space.
inline std::string readerText(std::string const& html) {
    static std::map<std::string, std::string> const kEntities = {
        {"&hellip;", "..."}, {"&gt;", ">"},     {"&lt;", "<"},     {"&amp;", "&"},      {"&minus;", "-"},
        {"&times;", "x"},    {"&rarr;", "->"},  {"&larr;", "<-"},  {"&nbsp;", " "},
    };
    std::string out;
    bool blank = false;
    for (std::size_t i = 0; i < html.size();) {
        char const c = html[i];
        if (c == '<') {
            std::size_t const close = html.find('>', i);
            i = close == std::string::npos ? html.size() : close + 1;
            continue;
        }
        if (c == '&') {
            std::size_t const semi = html.find(';', i);
            if (semi != std::string::npos) {
                auto const e = kEntities.find(html.substr(i, semi - i + 1));
                if (e != kEntities.end()) {
                    out += e->second;
                    blank = false;
                    i = semi + 1;
                    continue;
                }
            }
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = !out.empty();
            ++i;
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ++i;
    }
    return out;
}

inline std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace orvl::test
