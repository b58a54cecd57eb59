// The reader's own parser against the JSON library: on random documents and
// damaged copies of them both give the same project or the same kind of
// failure; and the parser's own cases (number kinds, strings, duplicate keys,
// key order, record lists).

#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DeepCompare.h"
#include "Fixtures.h"
#include "ProjectJsonTestUtil.h"
#include "files/JsonTree.h"
#include "files/ProjectJson.h"

namespace orvl::test {
namespace {

using jsonread::JsonDoc;
using Kind = jsonread::Json::Kind;

// "ok", "json: " or "damaged project data: ", and the project when it reads.
struct Outcome {
    std::string kind;
    Project project;
};

Outcome ownRead(std::string const& text) {
    Outcome o;
    std::string error;
    if (projectFromJsonText(text, o.project, &error))
        o.kind = "ok";
    else
        o.kind = error.substr(0, error.find(' ') + 1) == "json: " ? "json: " : error.substr(0, 22);
    return o;
}

Outcome libraryRead(std::string const& text) {
    Outcome o;
    Json root;
    try {
        root = Json::parse(text.begin(), text.end(), nullptr, true, false);
    } catch (std::exception const&) {
        o.kind = "json: ";
        return o;
    }
    try {
        projectFromJson(root, o.project);
        o.kind = "ok";
    } catch (std::exception const&) {
        o.kind = "damaged project data: ";
    }
    return o;
}

// Damage of the kinds a broken file or a hand edit gives.
std::string damaged(std::string text, std::mt19937& rng) {
    static char const kBytes[] = "{}[],:\"\\0123456789-+.eE tfnul\n\x01\x7f\xc3\xa9\xff\xed\xa0";
    static char const* const kNumbers[] = {"1e999", "-0", "1e-400", "18446744073709551616", "-9223372036854775809",
                                           "0.1e1", "1E+2", "01", "-", "1.", ".5", "2e-324", "4.9e-324"};
    static char const* const kStrings[] = {"\"\\u00e9\"", "\"\\ud83d\\ude00\"", "\"\\ud800\"", "\"\\udc00x\"",
                                           "\"\\x\"", "\"\xc3\"", "\"\xe0\x80\x80\"", "\"a\\/b\\\"\"", "\"\t\""};
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    std::size_t const at = text.empty() ? 0 : pick(text.size());
    switch (pick(8)) {
    case 0:
        if (!text.empty())
            text[at] = kBytes[pick(sizeof kBytes - 1)];
        break;
    case 1: text.erase(at, pick(16) + 1); break;
    case 2: text.insert(at, text.substr(pick(text.size()), pick(40))); break;
    case 3: text.resize(at); break;
    case 4: {
        // A number replaced by an edge case.
        std::size_t const d = text.find_first_of("0123456789", at);
        if (d != std::string::npos) {
            std::size_t const e = text.find_first_not_of("0123456789.eE+-", d);
            text.replace(d, (e == std::string::npos ? text.size() : e) - d, kNumbers[pick(std::size(kNumbers))]);
        }
        break;
    }
    case 5: {
        // A string value replaced by one with escapes or bad bytes.
        std::size_t const q = text.find(":\"", at);
        if (q != std::string::npos) {
            std::size_t const e = text.find('"', q + 2);
            if (e != std::string::npos)
                text.replace(q + 1, e - q, kStrings[pick(std::size(kStrings))]);
        }
        break;
    }
    case 6: {
        // A number where it stands replaced by a value of another kind.
        static char const* const kOthers[] = {"\"7\"", "[]", "{}", "true", "null", "[1]"};
        std::size_t const d = text.find_first_of("0123456789", at);
        if (d != std::string::npos && d > 0 && text[d - 1] == ':') {
            std::size_t const e = text.find_first_not_of("0123456789.eE+-", d);
            text.replace(d, (e == std::string::npos ? text.size() : e) - d, kOthers[pick(std::size(kOthers))]);
        }
        break;
    }
    default: {
        // A member repeated with another value, so the last one must count.
        std::size_t const k = text.find(",\"", at);
        if (k != std::string::npos) {
            std::size_t const colon = text.find(':', k);
            if (colon != std::string::npos)
                text.insert(k, text.substr(k, colon - k + 1) + "0");
        }
        break;
    }
    }
    return text;
}

TEST(ProjectDocumentParser, AgreesWithTheLibraryOnRandomAndDamagedDocuments) {
    std::mt19937 rng(20261226);
    int reads = 0, parseErrors = 0, damagedData = 0;
    for (int seed = 0; seed < 24; ++seed) {
        std::string const text = projectToJsonText(randomProject(rng, {2, 2, 2, 3, 6}));
        for (int k = 0; k < 30; ++k) {
            std::string doc = text;
            for (int n = k % 3; n >= 0; --n)
                doc = damaged(doc, rng);
            Outcome const own = ownRead(doc);
            Outcome const lib = libraryRead(doc);
            ASSERT_EQ(own.kind, lib.kind) << doc;
            if (own.kind == "ok") {
                ASSERT_TRUE(sameProject(own.project, lib.project)) << doc;
                ++reads;
            } else {
                (own.kind == "json: " ? parseErrors : damagedData) += 1;
            }
        }
    }
    // The damage must reach every outcome for the comparison to mean anything.
    EXPECT_GT(reads, 50);
    EXPECT_GT(parseErrors, 50);
    EXPECT_GT(damagedData, 5);
}

TEST(ProjectDocumentParser, ValueKindsAsTheLibraryHasThem) {
    struct Case {
        char const* text;
        Kind kind;
        double value;  // the number, where one is expected
    };
    Case const cases[] = {
        {"0", Kind::Unsigned, 0},
        {"-0", Kind::Integer, 0},
        {"18446744073709551615", Kind::Unsigned, 18446744073709551615.0},
        {"18446744073709551616", Kind::Float, 18446744073709551616.0},
        {"-9223372036854775808", Kind::Integer, -9223372036854775808.0},
        {"-9223372036854775809", Kind::Float, -9223372036854775809.0},
        {"1.5", Kind::Float, 1.5},
        {"1E2", Kind::Float, 100},
        {"0.1", Kind::Float, 0.1},
        {"123456789012345678901234567890", Kind::Float, 1.2345678901234568e29},
        {"4.9e-324", Kind::Float, 4.9e-324},
        {"1e-400", Kind::Float, 0},
        {"true", Kind::Bool, 1},
        {"null", Kind::Null, 0},
        {"\"a\"", Kind::String, 0},
        {" [ ] ", Kind::Array, 0},
        {"{}", Kind::Object, 0},
    };
    for (Case const& c : cases) {
        JsonDoc doc(c.text);
        jsonread::Json const& v = doc.root();
        EXPECT_EQ(v.kind(), c.kind) << c.text;
        Json const lib = Json::parse(c.text);
        if (v.isFloat()) {
            EXPECT_EQ(v.floatValue(), lib.get<double>()) << c.text;
        } else if (v.isUnsigned()) {
            EXPECT_EQ(static_cast<double>(v.unsignedValue()), c.value) << c.text;
        } else if (v.isInteger()) {
            EXPECT_EQ(static_cast<double>(v.intValue()), c.value) << c.text;
        }
    }
    // Every decimal the fast path takes rounds as the library's does.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string const text = std::to_string(rng() % 100000) + "." + std::to_string(rng() % 1000000) + "e" +
                                 std::to_string(static_cast<int>(rng() % 40) - 20);
        EXPECT_EQ(JsonDoc(text).root().floatValue(), Json::parse(text).get<double>()) << text;
    }
}

TEST(ProjectDocumentParser, StringsKeysAndDuplicates) {
    std::string const text = "{\"b\":1,\"a\":\"x\\u00e9\\ud83d\\ude00\\n\",\"b\":2,\"c\":[1,[2,3],{\"d\":4}]}";
    JsonDoc const doc(text);
    jsonread::Json const& root = doc.root();
    EXPECT_EQ(root.size(), 4u);  // every member, as the text holds them
    EXPECT_EQ(root.member("a")->str(), "x\xc3\xa9\xf0\x9f\x98\x80\n");
    EXPECT_EQ(root.member("b")->unsignedValue(), 2u);  // the last one counts
    EXPECT_EQ(root.member("z"), nullptr);
    jsonread::Json const& c = *root.member("c");
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[1][1].unsignedValue(), 3u);
    EXPECT_EQ(c[2].member("d")->unsignedValue(), 4u);
    // The library's walk of an object: by key, each once.
    std::string keys;
    for (jsonread::Json const* m : root.sortedMembers())
        keys += m->key();
    EXPECT_EQ(keys, "abc");
    EXPECT_EQ(root.sortedMembers()[1]->unsignedValue(), 2u);
    // Look-ups in any order in an object large enough to be halved, and in a small one.
    std::string big = "{";
    for (char k = 'a'; k <= 'p'; ++k)
        big += std::string(big.size() > 1 ? "," : "") + "\"" + k + "\":" + std::to_string(k - 'a');
    big += "}";
    JsonDoc const many(big);
    for (char k : std::string("pahbgcfdeonmlkji"))
        EXPECT_EQ(many.root().member(std::string(1, k))->unsignedValue(), static_cast<unsigned>(k - 'a')) << k;
    EXPECT_EQ(many.root().member("q"), nullptr);
    JsonDoc const few("{\"a\":1,\"c\":3,\"e\":5}");
    for (char k : std::string("ecabdfa"))
        EXPECT_EQ(few.root().member(std::string(1, k)) != nullptr, k == 'a' || k == 'c' || k == 'e') << k;
}

TEST(ProjectDocumentParser, RecordListsReadOneRecordAtATime) {
    // A damaged record anywhere in a list is a parse error, also after the
    // reading stopped early or found damaged data first.
    std::mt19937 rng(3);
    std::string const base = projectToJsonText(randomProject(rng, {1, 1, 2, 1, 2}));
    struct Case {
        std::string doc;
        std::string error;
    };
    Case const cases[] = {
        {"{\"sequences\":[{},{\"bpm\":tru}]}", "json: "},
        {"{\"bpm\":\"x\",\"sequences\":[{},{\"bpm\":tru}]}", "json: "},
        {"{\"programs\":[{}],\"programs\":[{\"name\":1]}", "json: "},
        {"{\"samples\":[{\"id\":1}{}]}", "json: "},
        {"{\"samples\":[{\"id\":1},]}", "json: "},
        {"{\"samples\":[{\"id\":1}}", "json: "},
        {"{\"samples\":[\"]\"]}", "damaged project data: "},
        {"{\"samples\":[ ]}", "ok"},
        {"{\"programs\":[{\"name\":1}]}", "damaged project data: "},
    };
    for (Case const& c : cases) {
        Outcome const own = ownRead(c.doc);
        EXPECT_EQ(own.kind, c.error) << c.doc;
        EXPECT_EQ(libraryRead(c.doc).kind, c.error) << c.doc;
    }
    // A zero byte ends the text as it does for the library, wherever it ends it.
    using namespace std::string_literals;
    for (std::string const& doc : {"{}\0\0garbage"s, "{\"name\":\"A\"} \0x"s, "{\0}"s, "\0{}"s, "{\"n\0\":1}"s}) {
        EXPECT_EQ(ownRead(doc).kind, libraryRead(doc).kind) << doc;
    }
    EXPECT_EQ(ownRead("{}\0\0garbage"s).kind, "ok");
    // More sequences than a project holds: the rest is still checked.
    std::string many = "{\"sequences\":[";
    for (int i = 0; i < 200; ++i)
        many += "{},";
    EXPECT_EQ(ownRead(many + "{x}]}").kind, "json: ");
    EXPECT_EQ(ownRead(many + "{}]}").kind, "ok");
    EXPECT_EQ(ownRead(base).kind, "ok");
}

}  // namespace
}  // namespace orvl::test
