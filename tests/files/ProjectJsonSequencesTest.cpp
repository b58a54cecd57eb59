/*
 * Checks sequences, with their tracks, notes, automation and tempo lists, in both directions.
 * Texts go through read into sequenceFromJson, where the tests look for clamping, sorting and
 * dropped entries; built sequences go through sequenceToJson or sequenceToJsonText, where they
 * look at the keys and the exact text. One test also switches tCompareText, a flag outside the
 * sequence that changes what the writer puts out.
 */
#include <gtest/gtest.h>

#include "ProjectJsonTestUtil.h"
#include "files/ProjectJsonSequences.h"

namespace orvl::test {
namespace {

Sequence read(std::string const& text) { return sequenceFromJson(Parsed(text)); }

TEST(SequenceJson, EmptyObjectIsAFourBarSequence) {
    Sequence const s = read("{}");
    EXPECT_EQ(s.id, 0u);
    EXPECT_EQ(s.bars, 4);
    EXPECT_EQ(s.num, 4);
    EXPECT_EQ(s.den, 4);
    EXPECT_EQ(s.bpm, 0.0);
    EXPECT_TRUE(s.loop);
    EXPECT_EQ(s.loopStart, 0u);
    EXPECT_EQ(s.loopEnd, 4u);
    EXPECT_TRUE(s.tracks.empty());
    // Reading a lone sequence leaves the position at -1; a project read numbers its sequences from
    // 0.
    EXPECT_EQ(s.loadIndex, -1);
}

TEST(SequenceJson, BarsLoopsAndSignaturesAreLimited) {
    struct Case {
        char const* doc;
        int bars;
        unsigned loopStart;
        unsigned loopEnd;
    };
    // Bars are limited to 1..999 before the value is narrowed: 65537 gives 999, whereas cutting it
    // to 16 bits first would give 1. The loop end is held to at least 1 and at most the bar count,
    // and the start is kept below it, so 8 to 8 becomes 7 to 8.
    Case const cases[] = {
        {"{\"bars\":0}", 1, 0, 1},
        {"{\"bars\":1200}", 999, 0, 999},
        {"{\"bars\":16,\"loopStart\":8,\"loopEnd\":8}", 16, 7, 8},
        {"{\"bars\":65537}", 999, 0, 999},
        {"{\"bars\":-5}", 1, 0, 1},
        {"{\"bars\":-1e300}", 1, 0, 1},
        {"{\"bars\":8,\"loopEnd\":0}", 8, 0, 1},
    };
    for (Case const& c : cases) {
        Sequence const s = read(c.doc);
        EXPECT_EQ(s.bars, c.bars) << c.doc;
        EXPECT_EQ(s.loopStart, c.loopStart) << c.doc;
        EXPECT_EQ(s.loopEnd, c.loopEnd) << c.doc;
    }
    Sequence const sig = read(
        "{\"bars\":16,\"num\":0,\"den\":300,\"tsig\":[{\"bar\":0},{\"bar\":5,\"num\":3,\"den\":8},{\"bar\":5,\"num\":7},{\"bar\":20}]}");
    EXPECT_EQ(sig.num, 4);
    EXPECT_EQ(sig.den, 64) << "every denominator above 64 is 64";
    // Bar 0 and bar 20 of a 16-bar sequence are dropped, and for the repeated bar 5 the first
    // entry wins.
    EXPECT_EQ(sig.tsig, (std::vector<SigChange>{{5, 3, 8}}));
}

TEST(SequenceJson, TempoAndSequenceEvents) {
    Sequence const s = read(
        "{\"tempo\":[{\"t\":960,\"bpm\":2000},{\"t\":0,\"bpm\":5,\"stock\":\"kept\"},{\"t\":960,\"stock\":\"\"}],"
        "\"seqAuto\":[{\"t\":50,\"p\":61697,\"v\":0.5},{\"p\":7},{\"t\":10,\"p\":61696,\"inv\":true}]}");
    // Tempo entries are sorted by time and equal times keep document order, so the entry clamped
    // from 2000 to 999 comes before the one at the same t that has no bpm and gets 120.
    ASSERT_EQ(s.tempo.size(), 3u);
    EXPECT_EQ(s.tempo[0].bpm, 20.0);
    EXPECT_EQ(s.tempo[0].stock.str(), "kept");
    EXPECT_EQ(s.tempo[1].bpm, 999.0);
    EXPECT_EQ(s.tempo[2].bpm, 120.0);
    EXPECT_TRUE(s.tempo[2].stock.isNull());
    // The entry with p 7 is dropped; the other two are kept and sorted by t.
    ASSERT_EQ(s.seqAuto.size(), 2u);
    EXPECT_EQ(s.seqAuto[0].t, 10u);
    EXPECT_TRUE(s.seqAuto[0].inv);
    EXPECT_EQ(s.seqAuto[1].p, 61697u);
    EXPECT_EQ(s.seqAuto[1].ty, 0);
    EXPECT_EQ(s.seqAuto[1].tg, -1);
    EXPECT_THROW(read("{\"tempo\":[{\"stock\":5}]}"), nlohmann::json::type_error);
}

TEST(SequenceJson, NotesKeepTheirOrderAndAutomationIsSorted) {
    Sequence const s = read(
        "{\"tracks\":[{\"events\":[{\"t\":480,\"pr\":150,\"ra\":0},{\"t\":0,\"v\":300}],"
        "\"auto\":[{\"t\":480,\"v\":0.5},{\"t\":0,\"tg\":3}]}]}");
    Track const& t = s.tracks[0];
    EXPECT_EQ(t.id, 0u);
    // Notes stay in document order, 480 before 0, while the automation below is sorted by t. Code
    // walking the events cannot assume rising times.
    ASSERT_EQ(t.events.size(), 2u);
    EXPECT_EQ(t.events[0].t, 480u);
    EXPECT_EQ(t.events[0].pr, 100);
    EXPECT_EQ(t.events[0].ra, 1);
    EXPECT_EQ(t.events[1].v, 127);
    ASSERT_EQ(t.automation.size(), 2u);
    EXPECT_EQ(t.automation[0].t, 0u);
    EXPECT_EQ(t.automation[0].tg, 3);
    EXPECT_EQ(t.automation[0].ty, 1);
    EXPECT_EQ(t.automation[1].v, 0.5f);
    Json const back = sequenceToJson(s)["tracks"][0]["events"][0];
    // After clamping, pr is 100 and ra is 1. Those are the defaults, so the writer leaves both
    // keys out.
    EXPECT_EQ(back, Json::parse("{\"t\":480,\"n\":0,\"v\":100,\"d\":0}"));
}

TEST(SequenceJson, TrackDefaultsAndOptionalKeys) {
    Track const t = read("{\"tracks\":[{}]}").tracks[0];
    EXPECT_TRUE(t.lenFollows);
    EXPECT_EQ(t.colour, 0xFF000000u);
    EXPECT_EQ(t.midiCh, 1);
    EXPECT_EQ(t.level, 1.0f);
    Sequence s;
    s.tracks.emplace_back();
    EXPECT_FALSE(sequenceToJson(s)["tracks"][0].contains("midiLastPad"));
    EXPECT_EQ(sequenceToJson(s)["tracks"][0].size(), 16u);
    s.tracks[0].midiLastPad = true;
    EXPECT_EQ(sequenceToJson(s)["tracks"][0]["midiLastPad"], true);
    EXPECT_FALSE(sequenceToJson(s).contains("tempo"));
    EXPECT_EQ(sequenceToJson(s).size(), 10u);
}

TEST(SequenceJson, KeptRecordsOfEvents) {
    NoteEvent n;
    // The kept text is parsed and embedded as JSON, so it comes back with its keys sorted and its
    // spaces gone.
    n.x = SharedText("{\"b\": 1, \"a\": [true]}");
    AutoEvent e;
    e.x = SharedText("[1,2]");
    Sequence s;
    s.tracks.emplace_back();
    s.tracks[0].events = {n};
    s.tracks[0].automation = {e};
    Json const o = sequenceToJson(s);
    EXPECT_EQ(o["tracks"][0]["events"][0]["x"], Json::parse("{\"a\":[true],\"b\":1}"));
    // An automation event keeps no array in x: the writer leaves it out here and the reader drops
    // it below. An empty object on a note does survive, as "{}".
    EXPECT_FALSE(o["tracks"][0]["auto"][0].contains("x"));
    Sequence const back = sequenceFromJson(Parsed(o));
    EXPECT_EQ(back.tracks[0].events[0].x.str(), "{\"a\":[true],\"b\":1}");
    EXPECT_TRUE(read("{\"tracks\":[{\"auto\":[{\"x\":[1]}],\"events\":[{\"x\":{}}]}]}").tracks[0].automation[0].x.isNull());
    EXPECT_EQ(read("{\"tracks\":[{\"events\":[{\"x\":{}}]}]}").tracks[0].events[0].x.str(), "{}");
}

TEST(SequenceJson, CompareModeWritesEventCounts) {
    Sequence s;
    s.tracks.emplace_back();
    s.tracks[0].events.resize(3);
    s.seqAuto.push_back({});
    tCompareText = true;
    Json const o = sequenceToJson(s);
    // The flag outlives the call, so it is put back before the checks; left on, it would turn the
    // event lists of later writes into counts, and the last check here would fail.
    tCompareText = false;
    EXPECT_EQ(o["tracks"][0]["events"], 3);
    EXPECT_EQ(o["tracks"][0]["auto"], 0);
    EXPECT_EQ(o["seqAuto"].size(), 1u);
    EXPECT_TRUE(sequenceToJson(s)["tracks"][0]["events"].is_array());
}

TEST(SequenceJson, TextIsCompactAndSorted) {
    // The lone byte 0xFF is not valid UTF-8. The writer puts the replacement character U+FFFD,
    // bytes EF BF BD, in its place instead of failing.
    Sequence s(3, std::string("S\xff", 2));
    EXPECT_EQ(sequenceToJsonText(s),
              "{\"bars\":4,\"bpm\":0.0,\"den\":4,\"id\":3,\"loop\":true,\"loopEnd\":4,\"loopStart\":0,\"name\":\"S\xEF\xBF\xBD\","
              "\"num\":4,\"tracks\":[]}");
}

TEST(SequenceJson, WrongKindsFailTheRead) {
    for (char const* doc : {"5", "{\"tracks\":[3]}", "{\"tracks\":[{\"events\":[null]}]}", "{\"tracks\":[{\"auto\":[[1]]}]}",
                            "{\"tsig\":[\"x\"]}", "{\"tracks\":[{\"flex\":1}]}", "{\"tracks\":[{\"midiAll\":\"y\"}]}",
                            "{\"seqAuto\":[{\"v\":\"1\"}]}", "{\"tracks\":[{\"events\":[{\"t\":\"0\"}]}]}"})
        EXPECT_THROW(read(doc), nlohmann::json::type_error) << doc;
    // A null record is not treated as an empty one: looking up a key with a default needs an
    // object, and the library's error reaches the caller behind the project prefix.
    EXPECT_EQ(readError("{\"sequences\":[{\"tracks\":[{\"events\":[null]}]}]}"),
              "damaged project data: [json.exception.type_error.306] cannot use value() with null");
}

}  // namespace
}  // namespace orvl::test
