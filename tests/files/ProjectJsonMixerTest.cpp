/*
 * Checks the mixer part of a project document: channels, returns, buses, USB outputs and the main
 * compressor. Channels are sparse and carry their index in "i", while the other lists go by
 * position. Reading starts from the contents of a new project, so records that a document does not
 * mention keep those values. Documents without a "channels" key take their channel levels and pans
 * from the tracks of their sequences.
 */
#include <gtest/gtest.h>

#include "ProjectJsonTestUtil.h"
#include "plugins/NewProject.h"

namespace orvl::test {
namespace {

TEST(MixerJson, OnlyChangedChannelsAreWritten) {
    Project p;
    p.channels[5].pan = 0.5f;
    // An effect slot counts by its id, so a name alone does not make channel 9 a changed channel.
    p.channels[9].fx[1].name = "no id, so not an effect";
    p.channels[12].sends[2] = 0.25f;
    Json const doc = projectToJson(p);
    ASSERT_EQ(doc["channels"].size(), 2u);
    EXPECT_EQ(doc["channels"][0]["i"], 5);
    EXPECT_EQ(doc["channels"][1]["i"], 12);
    // One changed send brings out all four, as the array has no way to say which one is meant.
    EXPECT_EQ(doc["channels"][1]["sends"], Json::parse("[0.0,0.0,0.25,0.0]"));
    EXPECT_EQ(doc["returns"].size(), 4u);
    EXPECT_EQ(doc["buses"].size(), 8u);
    EXPECT_EQ(doc["usbOuts"].size(), 8u);
    EXPECT_FALSE(doc["buses"][0].contains("name"));
    EXPECT_FALSE(doc["buses"][0].contains("outDest"));
}

// A missing "i" means channel 0. An index outside 0 to 127 is skipped, not clamped; otherwise 200
// would overwrite channel 127. When an index comes twice, the later entry wins.
TEST(MixerJson, ChannelsAreFoundByIndex) {
    struct Case {
        char const* channels;
        int channel;  // the channel whose level became 0.5, -1 for none
    };
    Case const cases[] = {
        {"[{\"level\":0.5}]", 0},
        {"[{\"i\":127,\"level\":0.5}]", 127},
        {"[{\"i\":200,\"level\":0.5}]", -1},
        {"[{\"i\":-1,\"level\":0.5}]", -1},
        {"[{\"i\":3,\"level\":0.9},{\"i\":3,\"level\":0.5}]", 3},
    };
    for (Case const& c : cases) {
        Project const p = readDocument(std::string("{\"channels\":") + c.channels + "}");
        // Looks at all 128 channels, so a level that lands on the wrong one is caught as well.
        for (int i = 0; i < 128; ++i)
            EXPECT_EQ(p.channels[static_cast<std::size_t>(i)].level, i == c.channel ? 0.5f : 1.0f) << c.channels << " " << i;
    }
}

// A return cannot go to destination 0, which is raised to 1, and a missing "outDest" means 2. The
// sub-output is then limited by the repaired destination: 9 and 9 become 2 and 8, while 1 and 8
// become 1 and 7.
TEST(MixerJson, ReturnRoutesAreClamped) {
    struct Case {
        char const* ret;
        int dest;
        int sub;
    };
    Case const cases[] = {
        {"{\"outDest\":0}", 1, 0},
        {"{\"outDest\":9,\"outSub\":9}", 2, 8},
        {"{\"outDest\":1,\"outSub\":8}", 1, 7},
        {"{\"outSub\":-3}", 2, 0},
    };
    for (Case const& c : cases) {
        Project const p = readDocument(std::string("{\"returns\":[") + c.ret + "]}");
        EXPECT_EQ(p.returns[0].outDest, c.dest) << c.ret;
        EXPECT_EQ(p.returns[0].outSub, c.sub) << c.ret;
    }
}

TEST(MixerJson, ShortArraysKeepANewProjectsRecords) {
    Project const fresh = newProject();
    Project const none = readDocument("{\"returns\":[]}");
    EXPECT_EQ(none.returns, fresh.returns);
    Project const one = readDocument("{\"returns\":[{}]}");
    // An empty object is still an entry, so it replaces the first return and removes the effect of
    // a new project; the second return, which has no entry, keeps its delay.
    EXPECT_TRUE(one.returns[0].fx[0].empty());
    EXPECT_EQ(one.returns[1], fresh.returns[1]);
    EXPECT_EQ(one.returns[1].fx[0].id, "orvelin.delay");
    // Values are clamped to 0 to 1, so 2 reads as 1 and -1 as 0. The "x" is skipped and the
    // missing tail is left alone, so those fields show their defaults.
    Project const comp = readDocument("{\"mainComp\":[2,-1,\"x\",0.5]}");
    EXPECT_EQ(comp.mainComp.attack, 1.0f);
    EXPECT_EQ(comp.mainComp.release, 0.0f);
    EXPECT_EQ(comp.mainComp.amount, 0.11f);
    EXPECT_EQ(comp.mainComp.inBoost, 0.5f);
    EXPECT_EQ(comp.mainComp.color, 0.0f);
    EXPECT_EQ(comp.mainComp.bypass, 1.0f);
    Project const buses = readDocument("{\"buses\":[{\"name\":\"Drums\",\"fx\":[null,{\"id\":\"a\"}]},{}],\"usbOuts\":[{\"pan\":-1}]}");
    EXPECT_EQ(buses.buses[0].name, "Drums");
    EXPECT_EQ(buses.buses[0].fx[1].id, "a");
    EXPECT_EQ(buses.buses[2], fresh.buses[2]);
    EXPECT_EQ(buses.usbOuts[0].pan, -1.0f);
}

TEST(MixerJson, OlderDocumentsMoveTrackLevelsIntoChannels) {
    std::string const seqs =
        "\"sequences\":[{\"tracks\":[{},{},{},{\"level\":0.8}]},{\"tracks\":[{},{\"pan\":0.25},{},{\"level\":0.6}]}]";
    Project const old = readDocument("{" + seqs + "}");
    // The track index is the channel index. Track 3 has 0.8 in the first sequence and 0.6 in the
    // second, and the later one wins.
    EXPECT_EQ(old.channels[3].level, 0.6f);
    EXPECT_EQ(old.channels[1].pan, 0.25f);
    EXPECT_EQ(old.channels[0].level, 1.0f);
    // The mere presence of the key marks a current document, even when its value is null or of the
    // wrong kind, and nothing is moved.
    for (char const* channels : {"[]", "{}", "null"}) {
        Project const current = readDocument("{" + seqs + ",\"channels\":" + channels + "}");
        EXPECT_EQ(current.channels[3].level, 1.0f) << channels;
    }
}

// A wrong kind inside a record refuses the whole document with an error, unlike a bad entry in
// "mainComp".
TEST(MixerJson, WrongKindsFailTheRead) {
    for (char const* doc : {"{\"returns\":[{\"level\":\"x\"}]}", "{\"returns\":[{\"name\":3}]}", "{\"channels\":[{\"sends\":[\"a\"]}]}",
                            "{\"buses\":[5]}", "{\"channels\":[true]}", "{\"usbOuts\":[{\"pan\":null}]}"})
        EXPECT_TRUE(startsWith(readError(doc), "damaged project data: ")) << doc;
}

}  // namespace
}  // namespace orvl::test
