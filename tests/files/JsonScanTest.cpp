// The byte scanners the JSON readers share, against the JSON library: a number
// or a UTF-8 sequence counts where the library takes it; and the compact check
// built on them says yes only to the library's own compact print.

#include <algorithm>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "files/JsonScan.h"
#include "files/ProjectJsonText.h"

namespace orvl::test {
namespace {

using Json = nlohmann::json;

bool libraryTakes(std::string_view text) { return !Json::parse(text, nullptr, false).is_discarded(); }

TEST(JsonScan, NumbersEndWhereTheGrammarDoes) {
    struct Case {
        std::string_view text;
        int end;  // -1: refused, the pointer left where it was
        bool whole;
    };
    Case const cases[] = {
        {"0", 1, true},      {"-0", 2, true},      {"907,", 3, true},    {"-12]", 3, true},   {"3x", 1, true},
        {"0.5", 3, false},   {"1e5", 3, false},    {"2.5E-3}", 6, false}, {"1e+07", 5, false}, {"-0.0e0", 6, false},
        {"1.5.2", 3, false}, {"", -1, false},      {"-", -1, false},     {"01", -1, false},   {"-00", -1, false},
        {".5", -1, false},   {"+1", -1, false},    {"1.", -1, false},    {"1.e5", -1, false}, {"1e", -1, false},
        {"1e+", -1, false},  {"2E-x", -1, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        char const* p = c.text.data();
        bool whole = !c.whole;
        bool const ok = jsonread::skipNumber(p, c.text.data() + c.text.size(), whole);
        EXPECT_EQ(ok, c.end >= 0);
        EXPECT_EQ(p - c.text.data(), std::max(c.end, 0));
        if (ok) {
            EXPECT_EQ(whole, c.whole);
        }
        if (!ok || c.end == static_cast<int>(c.text.size())) {
            EXPECT_EQ(libraryTakes(c.text), ok);
        }
    }
}

TEST(JsonScan, Utf8SequencesAsTheLibraryTakesThem) {
    struct Case {
        std::string_view bytes;
        int length;  // 0: refused
    };
    Case const cases[] = {
        {"\xc3\xa9", 2}, {"\xdf\xbf", 2}, {"\xe0\xa0\x80", 3}, {"\xed\x9f\xbf", 3}, {"\xef\xbf\xbf", 3},
        {"\xf0\x90\x80\x80", 4}, {"\xf4\x8f\xbf\xbf", 4},
        // A continuation byte first; overlong forms; surrogates; above U+10FFFF.
        {"\x80", 0}, {"\xc0\x80", 0}, {"\xc1\xbf", 0}, {"\xe0\x9f\xbf", 0}, {"\xf0\x8f\xbf\xbf", 0},
        {"\xed\xa0\x80", 0}, {"\xf4\x90\x80\x80", 0}, {"\xf5\x80\x80\x80", 0}, {"\xff", 0},
        // Cut short, or broken by a plain byte.
        {"\xc3", 0}, {"\xe2\x82", 0}, {"\xf0\x9f\x8e", 0}, {"\xc3" "A", 0}, {"\xe2(\xa1", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        char const* p = c.bytes.data();
        EXPECT_EQ(jsonread::skipUtf8(p, c.bytes.data() + c.bytes.size()), c.length > 0);
        EXPECT_EQ(p - c.bytes.data(), c.length);
        std::string quoted(1, '"');
        quoted.append(c.bytes).push_back('"');
        EXPECT_EQ(libraryTakes(quoted), c.length == static_cast<int>(c.bytes.size()));
    }
}

TEST(CompactJsonObject, OnlyTheLibrarysOwnCompactPrintCounts) {
    struct Case {
        std::string_view text;
        bool compact;
    };
    Case const cases[] = {
        {"{}", true},
        {R"({"a":1,"b":[-2,0.5,1e+20,true,false,null,{}],"c":{"d":"x\ny\u0001"}})", true},
        {"{\"k\":\"\xc3\xa9\xf0\x9f\x8e\xb9\"}", true},
        {R"({"a":-9223372036854775808,"b":18446744073709551615})", true},
        // Not the library's print: key order, white space, number and string forms.
        {R"({"b":1,"a":2})", false}, {R"({"a":1,"a":1})", false}, {R"({ "a":1})", false},
        {R"({"a":-0})", false}, {R"({"a":1.50})", false}, {R"({"a":1E5})", false}, {R"({"a":"\/"})", false},
        // Not JSON.
        {R"({"a":01})", false}, {R"({"a":1.})", false}, {R"({"a":1e})", false}, {"{\"a\":\"\xc0\x80\"}", false},
        {"{\"a\":\"\xed\xa0\x80\"}", false}, {R"({"a":1)", false}, {R"({"a":1}})", false}, {"[1]", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(isCompactJsonObject(c.text, 8), c.compact);
        if (c.compact) {
            EXPECT_EQ(Json::parse(c.text).dump(), c.text);
        }
    }
    EXPECT_TRUE(isCompactJsonObject(R"({"a":{"b":[]}})", 3));
    EXPECT_FALSE(isCompactJsonObject(R"({"a":{"b":[]}})", 2));
}

}  // namespace
}  // namespace orvl::test
