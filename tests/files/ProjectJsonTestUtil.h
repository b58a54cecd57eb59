#pragma once
// Small helpers shared by the project document tests.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/JsonTree.h"
#include "files/ProjectJson.h"

namespace orvl::test {

using Json = nlohmann::json;

// A value as the document readers take it, parsed from a text or from a value
// built in the test; it lives to the end of the full expression it is made in.
class Parsed {
public:
    explicit Parsed(std::string text) : text_(std::move(text)) { doc_.parse(text_); }
    explicit Parsed(char const* text) : Parsed(std::string(text)) {}
    explicit Parsed(Json const& value) : Parsed(value.dump()) {}
    operator jsonread::Json const&() const { return doc_.root(); }

private:
    std::string text_;
    jsonread::JsonDoc doc_;
};

// Reads a document that must read; a failure shows the error text.
inline Project readDocument(std::string const& text) {
    Project p;
    std::string error;
    EXPECT_TRUE(projectFromJsonText(text, p, &error)) << text << ": " << error;
    return p;
}

// The error text of a document that must not read.
inline std::string readError(std::string const& text) {
    Project p;
    std::string error;
    EXPECT_FALSE(projectFromJsonText(text, p, &error)) << text;
    return error;
}

// What the reader gives back of a project: tracks get their ids from the App,
// the id counter covers what the document holds, and values a program type
// does not store come back at their defaults.
inline Project documentImage(Project p) {
    std::uint32_t maxId = 0;
    for (Sample const& s : p.samples)
        maxId = std::max(maxId, s.id);
    for (Program& prog : p.programs) {
        maxId = std::max(maxId, prog.id);
        Program const fresh;
        if (!prog.padColorsOn) {
            prog.universal = fresh.universal;
            prog.color = fresh.color;
            prog.padColor = fresh.padColor;
            prog.hit = fresh.hit;
            prog.unused = fresh.unused;
            prog.follow = fresh.follow;
        }
        if (prog.type != ProgramType::Keygroup) {
            prog.mono = fresh.mono;
            prog.legato = fresh.legato;
            prog.glide = fresh.glide;
            prog.transpose = fresh.transpose;
            prog.bend = fresh.bend;
        }
    }
    int position = 0;
    for (Sequence& s : p.sequences) {
        maxId = std::max(maxId, s.id);
        s.loadIndex = position++;
        for (Track& t : s.tracks)
            t.id = 0;
        for (AutoEvent& e : s.seqAuto) {
            e.ty = 0;
            e.tg = -1;
            e.x = SharedText();
        }
    }
    p.lastId = maxId;
    p.qlinksSetUp = true;
    p.xpjSource = SharedText();
    return p;
}

inline bool startsWith(std::string const& s, std::string const& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace orvl::test
