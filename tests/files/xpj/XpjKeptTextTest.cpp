// Kept maker records copied into the own document: a record already in the
// library's compact form goes through as it is, any other one is read and
// printed, and both roads must give the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "files/ProjectJson.h"
#include "files/ProjectJsonText.h"

namespace orvl {
namespace {

using Json = nlohmann::json;

// The "x" member the document should hold for a record: the library's
// compact print of it, or nothing for a record that is not a JSON object.
std::string expectedMember(std::string const& x) {
    Json j = Json::parse(x, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return {};
    return "\"x\":" + j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string documentWithNoteRecord(std::string const& x) {
    Project p;
    p.sequences.resize(1);
    p.sequences[0].tracks.resize(1);
    NoteEvent n;
    n.x = SharedText(x);
    p.sequences[0].tracks[0].events.push_back(n);
    return projectToJsonText(p);
}

std::string nested(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i)
        s += i == 0 ? "{\"a\":" : "[";
    s += "1";
    for (int i = depth - 1; i >= 0; --i)
        s += i == 0 ? "}" : "]";
    return s;
}

struct Case {
    std::string text;
    bool compact;  // copied through unread
};

TEST(XpjKeptText, CompactRecordsPassThroughAndOthersAreReprinted) {
    Case const cases[] = {
        // The library's own forms.
        {R"({"note":{"length":96,"modifierValue0":0.5,"velocity":0.7874015748031497},"time":0})", true},
        {R"({"a":[],"b":{},"c":null,"d":true,"e":false,"f":-5,"g":18446744073709551615})", true},
        {R"({"big":1e+20,"neg":-0.25,"tiny":1e-07,"x":1.0})", true},
        {"{\"s\":\"tab\\tquote\\\"slash\\\\ctl\\u001f del\x7f \xc3\xa9 \xf0\x9f\x8e\xb9 /\"}", true},
        {"{\"A\":1,\"a\":2,\"\xc3\xa9\":3}", true},
        {"{}", true},
        {nested(64), true},
        // Readable, but printed otherwise by the library.
        {R"({ "a": 1 })", false},
        {R"({"b":1,"a":2})", false},
        {R"({"a":1,"a":2})", false},
        {R"({"a":-0})", false},
        {R"({"a":1.50})", false},
        {R"({"a":1E5})", false},
        {R"({"a":0.1e1})", false},
        {R"({"a":18446744073709551616})", false},
        {R"({"a":-9223372036854775809})", false},
        {R"({"a":1e400})", false},
        {R"({"a":"\u0041"})", false},
        {R"({"a":"\u000a"})", false},
        {R"({"a":"\/"})", false},
        {R"({"k\"ey":1})", false},
        // Not kept at all.
        {nested(65), false},
        {R"([1,2])", false},
        {R"({"a":)", false},
        {"{\"a\":\"\xc3\"}", false},
        {"{\"a\":\"\xed\xa0\x80\"}", false},
        {"{\"a\":\"\xc0\xaf\"}", false},
        {R"({"a":1}x)", false},
        {R"({"a":01})", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isCompactJsonObject(c.text, 64), c.compact);
        std::string const doc = documentWithNoteRecord(c.text);
        std::string const member = expectedMember(c.text);
        bool const tooDeep = c.text == nested(65);
        if (member.empty() || tooDeep) {
            EXPECT_EQ(doc.find("\"x\":"), std::string::npos);
        } else {
            EXPECT_NE(doc.find(member), std::string::npos) << doc;
            if (c.compact) {
                EXPECT_EQ(member, "\"x\":" + c.text);
            }
        }
    }
}

}  // namespace
}  // namespace orvl
