/*
 * Turns the "samples" list of a document into project samples and back into entries, and checks
 * the lookup, key names and file stems used on the way. Import gives out ids and fills a lookup
 * from names and paths to those ids. Export needs a distinct stem for each sample, because the
 * stem becomes both the entry's name and, with ".wav", its path.
 */
#include "files/xpj/XpjSamples.h"

#include <gtest/gtest.h>

namespace orvl {
namespace {

using Json = nlohmann::json;

TEST(XpjSamples, EntriesBecomeSamplesWithTheirMetadata) {
    Json const o = Json::parse(R"({"samples":[
        {"name":"Kick","path":"Kick.wav","metadata":{"rootNote":48,"tempo":20,"key":"A Natural Minor"}},
        {"name":"Hat","metadata":{"rootNote":"x","tempo":20.5,"key":"Bb Major"}},
        {"name":"Low","metadata":{"key":"c major"}},
        7,
        {"name":"Kick","path":"Other.wav"}]})");
    Project p;
    p.lastId = 10;
    XpjSampleLookup const lookup = importXpjSamples(o, p);
    ASSERT_EQ(p.samples.size(), 5u);
    struct Want {
        char const* name;
        char const* file;
        int root;
        double bpm;
        int key;
    };
    // A tempo of 20 counts as unset and gives 0, while 20.5 is kept. Keys must match a stock name
    // exactly: "A Natural Minor" is 12 + 9 = 21, but "Bb Major" and "c major" give -1. The bare 7
    // still takes a place and an id, with default values.
    Want const want[] = {{"Kick", "Kick.wav", 48, 0.0, 21}, {"Hat", "", 60, 20.5, -1}, {"Low", "", 60, 0.0, -1},
                         {"", "", 60, 0.0, -1},              {"Kick", "Other.wav", 60, 0.0, -1}};
    for (std::size_t i = 0; i < 5; ++i) {
        Sample const& s = p.samples[i];
        EXPECT_EQ(s.id, 11 + i);
        EXPECT_EQ(s.name, want[i].name) << i;
        EXPECT_EQ(s.file, want[i].file) << i;
        EXPECT_EQ(s.root, want[i].root) << i;
        EXPECT_EQ(s.bpm, want[i].bpm) << i;
        EXPECT_EQ(s.key, want[i].key) << i;
    }
    EXPECT_EQ(p.lastId, 15u);
    EXPECT_EQ(lookup.at("Kick"), 15u);  // the later entry wins
    EXPECT_EQ(lookup.at("Kick.wav"), 11u);
    EXPECT_EQ(lookup.at("Other.wav"), 15u);
    EXPECT_EQ(lookup.count(""), 0u);
}

TEST(XpjSamples, TheListMayBeAnObjectNullOrOneValue) {
    struct Case {
        char const* json;
        std::size_t samples;
    };
    // A null or missing list gives no samples, a single value counts as one entry, and a root that
    // isn't an object gives none.
    Case const cases[] = {{R"({"samples":{"b":{"name":"B"},"a":{"name":"A"}}})", 2},
                          {R"({"samples":null})", 0},
                          {R"({"samples":"one"})", 1},
                          {R"({})", 0},
                          {R"([1])", 0}};
    for (Case const& c : cases) {
        Project p;
        importXpjSamples(Json::parse(c.json), p);
        EXPECT_EQ(p.samples.size(), c.samples) << c.json;
    }
    Project p;
    importXpjSamples(Json::parse(cases[0].json), p);
    EXPECT_EQ(p.samples[0].name, "A");  // keys in order
}

TEST(XpjSamples, KeyNames) {
    EXPECT_EQ(detect::stockKeyName(0), "C Major");
    EXPECT_EQ(detect::stockKeyName(9), "A Major");
    // 0 to 11 are the major keys from C up and 12 to 23 the natural minors, so 13 is 12 + 1, C#.
    // Numbers outside give an empty name.
    EXPECT_EQ(detect::stockKeyName(13), "C# Natural Minor");
    EXPECT_EQ(detect::stockKeyName(23), "B Natural Minor");
    EXPECT_EQ(detect::stockKeyName(24), "");
    EXPECT_EQ(detect::stockKeyName(-1), "");
}

// Stems are compared without regard to case, and a later clash gets " 2", " 3" and so on, so
// sample order matters. Names with nothing usable become "sample" and join the same count. The
// limit is 251 bytes, 255 with ".wav", and a suffix must fit inside it: 249 + 2.
TEST(XpjSamples, FileStemsAreSafeDistinctAndShort) {
    // 150 characters of two bytes each. A cut at 251 would split one, so the stem ends at 250.
    std::string twoByte;
    for (int i = 0; i < 150; ++i)
        twoByte += "\xc3\xa9";
    std::string const longAscii(260, 'x');
    struct Case {
        std::string name;
        std::string stem;
    };
    // Stems written by hand.
    Case const cases[] = {
        {"Snare", "Snare"},
        {"snare", "snare 2"},
        {"SNARE", "SNARE 3"},
        {"a/b:c?", "a_b_c_"},
        {"q\"*<>\\|\x01", "q_______"},
        {"...", "sample"},
        {"", "sample 2"},
        {"sample", "sample 3"},
        {"Pad . ", "Pad"},
        {".ORVL-stage-1", "_ORVL-stage-1"},
        {".orvl", ".orvl"},
        {twoByte, twoByte.substr(0, 250)},
        {longAscii, std::string(251, 'x')},
        {longAscii + "y", std::string(249, 'x') + " 2"},
        {"Caf\xc3\xa9", "Caf\xc3\xa9"},
    };
    Project p;
    for (Case const& c : cases) {
        Sample& s = p.samples.emplace_back();
        s.id = p.newId();
        s.name = c.name;
    }
    auto const stems = xpjFileStems(p);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(stems.at(p.samples[i].id), cases[i].stem) << i;
}

TEST(XpjSamples, EntriesFromTheTemplateAndFromTheKeptDocument) {
    Json const tmpl = Json::parse(R"({"name":"T","path":"T.wav","x":1,
                                      "metadata":{"tempo":99.0,"rootNote":1,"key":"D Major","tune":3.5}})");
    Json const kept = Json::parse(R"({"name":"K","path":"K.wav","y":2,
                                      "metadata":{"tempo":123.0,"rootNote":1,"key":"E Major","tune":3.5}})");
    struct Case {
        bool kept;
        double bpm;
        int key;
        char const* expected;  // written by hand
    };
    // A fresh entry from the template gets neutral values for what the sample doesn't know: tempo
    // 20.0, "C Major", tune 0.0. A kept entry holds on to its own tempo, key and tune when bpm is
    // 0 and key is -1. A bpm of -1.0 is written as 20.0. Unknown keys such as x and y survive in
    // both.
    Case const cases[] = {
        {false, 0.0, -1,
         R"({"metadata":{"key":"C Major","rootNote":50,"tempo":20.0,"tune":0.0},"name":"S","path":"S.wav","x":1})"},
        {false, 140.0, 21,
         R"({"metadata":{"key":"A Natural Minor","rootNote":50,"tempo":140.0,"tune":0.0},"name":"S","path":"S.wav","x":1})"},
        {true, 0.0, -1,
         R"({"metadata":{"key":"E Major","rootNote":50,"tempo":123.0,"tune":3.5},"name":"S","path":"S.wav","y":2})"},
        {true, -1.0, 2,
         R"({"metadata":{"key":"D Major","rootNote":50,"tempo":20.0,"tune":3.5},"name":"S","path":"S.wav","y":2})"},
    };
    for (Case const& c : cases) {
        Sample s;
        s.root = 50;
        s.bpm = c.bpm;
        s.key = c.key;
        Json const entry = xpjSampleEntry(c.kept ? kept : tmpl, c.kept, s, "S");
        // Comparing the text also catches a number type that changed, such as 20 for 20.0.
        EXPECT_EQ(entry.dump(), c.expected);
    }
    // Metadata that isn't an object is left alone, while name and path are still set.
    Sample s;
    EXPECT_EQ(xpjSampleEntry(Json::parse(R"({"metadata":3})"), false, s, "N").dump(),
              R"({"metadata":3,"name":"N","path":"N.wav"})");
}

}  // namespace
}  // namespace orvl
