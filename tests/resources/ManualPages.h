#pragma once
// The manual as it is built into the program, read through its own tables,
// and its pages as a reader sees them: the text without its markup.

#include <cctype>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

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
// run of blanks one space. With `at`, also where in the markup each character
// of the text comes from.
inline std::string readerText(std::string const& html, std::vector<std::size_t>* at = nullptr) {
    static std::map<std::string, std::string> const kEntities = {
        {"&hellip;", "..."}, {"&gt;", ">"},     {"&lt;", "<"},     {"&amp;", "&"},      {"&minus;", "-"},
        {"&times;", "x"},    {"&rarr;", "->"},  {"&larr;", "<-"},  {"&nbsp;", " "},
    };
    std::string out;
    bool blank = false;
    auto from = [&](std::size_t i, std::size_t count) {
        if (at)
            at->insert(at->end(), count, i);
    };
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
                    from(i, e->second.size());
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
        if (blank) {
            out += ' ';
            from(i, 1);
        }
        blank = false;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        from(i, 1);
        ++i;
    }
    return out;
}

// The target of the first link after `words` (as a reader sees them, once on
// the page) in the same sentence: "" when the words are not there, are there
// twice, or no link follows them before the sentence ends.
inline std::string linkAfter(std::string const& html, std::string const& words) {
    std::vector<std::size_t> at;
    std::string const text = readerText(html, &at);
    std::size_t const found = text.find(words);
    if (words.empty() || found == std::string::npos || text.find(words, found + 1) != std::string::npos)
        return {};
    std::size_t const end = found + words.size();
    std::string const open = "<a href=\"";
    std::size_t const link = html.find(open, at[end - 1]);
    std::size_t const stop = text.find(". ", end);
    if (link == std::string::npos || (stop != std::string::npos && at[stop] < link))
        return {};
    std::size_t const target = link + open.size();
    return html.substr(target, html.find('"', target) - target);
}

inline std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace orvl::test
