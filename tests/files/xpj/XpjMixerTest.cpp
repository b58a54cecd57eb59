/*
 * Imports hand-made mixer JSON, checks the resulting channel values, then changes them and exports
 * into JSON of the same shape. Import turns stock volumes, pans and routes into levels, signed
 * pans and output fields; export writes into keys the document already has. A track's level comes
 * from both the track and its "mixable" strip, so export must divide out the part it leaves alone.
 */
#include "files/xpj/XpjMixer.h"

#include <gtest/gtest.h>

namespace orvl {
namespace {

using Json = nlohmann::json;

Json track(double tv, double tp, Json strip) { return {{"volume", tv}, {"pan", tp}, {"program", {{"mixable", strip}}}}; }

TEST(XpjMixerChannel, LevelPanAndRouteLaws) {
    struct Case {
        Json track;
        float level, pan;
        int dest, sub, bits;
    } const cases[] = {
        {track(0.70795, 0.5, {{"volume", 0.70795}}), 1.0f, 0.0f, 2, 0, 3},
        {track(0.70795, 0.5, {{"volume", 1}}), 1.99526f, 0.0f, 2, 0, 3},
        {track(0.70795, 0.5, {{"volume", 0}}), 0.0f, 0.0f, 2, 0, 3},
        {track(1, 0.75, {{"volume", 0.70795}, {"pan", 0.75}}), 1.99526f, 1.0f, 2, 0, 3},
        {track(1, 1, {{"pan", 1}}), 1.99526f, 1.0f, 2, 0, 3},
        {track(0.70795, 0.5, {{"audioRoute", {{"destination", 0}, {"audioRouteSubIndex", 12}}}}), 1, 0, 1, 7, 3},
        {track(0.70795, 0.5, {{"audioRoute", {{"destination", 5}, {"audioRouteSubIndex", 12}}}}), 1, 0, 2, 8, 3},
        {track(0.70795, 0.5, {{"audioRoute", {{"channelBitmap", {{"data", 0}}}}}}), 1, 0, 2, 0, 3},
        {track(0.70795, 0.5, {{"audioRoute", {{"channelBitmap", {{"data", 6}}}}}}), 1, 0, 2, 0, 2},
        {Json{{"volume", 0.70795}}, 1.0f, 0.0f, 2, 0, 3},
    };
    for (auto const& c : cases) {
        MixChannel ch;
        trackChannelFromStock(c.track, ch);
        EXPECT_NEAR(ch.level, c.level, 1e-4) << c.track.dump();
        EXPECT_NEAR(ch.pan, c.pan, 1e-6) << c.track.dump();
        EXPECT_EQ(ch.outDest, c.dest) << c.track.dump();
        EXPECT_EQ(ch.outSub, c.sub) << c.track.dump();
        EXPECT_EQ(ch.outBits, c.bits) << c.track.dump();
    }
}

TEST(XpjMixerChannel, ExportKeepsTheTrackOwnValues) {
    Json t = track(1, 0.5, {{"volume", 0.3}, {"pan", 0.5}, {"sends", {0, 0}}, {"audioRoute", {{"destination", 2}}}});
    MixChannel ch;
    trackChannelFromStock(t, ch);
    ch.sends = {0.5f, 0.25f, 1, 1};
    // The track volume of 1 already gives 1.99526, which leaves 1.0 for the strip, written as
    // 0.70795.
    ch.level = 1.99526f;
    ch.outDest = 1;
    ch.outSub = 3;
    trackChannelToStock(t, ch);
    EXPECT_EQ(t["volume"], 1);
    EXPECT_NEAR(t["program"]["mixable"]["volume"].get<double>(), 0.70795, 1e-5);
    EXPECT_EQ(t["program"]["mixable"]["sends"], (Json{0.5, 0.25}));
    EXPECT_EQ(t["program"]["mixable"]["audioRoute"], (Json{{"destination", 1}}));
    // Json compares 1 and 1.0 as equal, so the integer form needs its own check.
    EXPECT_TRUE(t["program"]["mixable"]["audioRoute"]["destination"].is_number_integer());

    Json bare = {{"program", {{"mixable", Json::object()}}}};
    trackChannelToStock(bare, ch);
    EXPECT_EQ(bare, (Json{{"program", {{"mixable", Json::object()}}}}));
}

TEST(XpjMixer, ReturnsSubmixesOutputs) {
    Json strip = {{"volume", 1.0}, {"pan", 0.5}, {"mute", true}, {"audioRoute", {{"destination", 2}, {"audioRouteSubIndex", 3}}}};
    Json outputs = Json::array();
    for (int i = 0; i < 12; ++i)
        outputs.push_back({{"mixable", {{"volume", 0.5}, {"pan", 0.5 + i * 0.01}}}});
    Json doc = {{"mixer",
                 {{"volume", 1.0},
                  {"sends", {{{"name", "Return 1"}, {"mixable", strip}}, {{"name", "Verb Bus"}, {"mixable", strip}}}},
                  {"submixes", {{{"name", "Submix 1"}, {"mixable", strip}}, {{"name", "Drums"}, {"mixable", strip}}}},
                  {"outputs", outputs}}}};
    Project p;
    p.returns[0].name = "Mine";
    mixerFromStock(doc, p);
    EXPECT_EQ(p.returns[0].name, "Mine");  // the default name of its position
    EXPECT_EQ(p.returns[1].name, "Verb Bus");
    EXPECT_NEAR(p.returns[0].level, 1.99526f, 1e-5);
    EXPECT_EQ(p.returns[0].outSub, 3);
    EXPECT_EQ(p.buses[0].name, "");
    EXPECT_EQ(p.buses[1].name, "Drums");
    EXPECT_TRUE(p.buses[1].mute);
    // Follows the mixer's own volume of 1.0, not the 0.5 of outputs[0].
    EXPECT_NEAR(p.mainLevel, 1.99526f, 1e-5);
    EXPECT_NEAR(p.mainPan, 0.0f, 1e-6);
    // Shifted by one: this is outputs[8], whose pan 0.58 gives 2 x 0.58 - 1 = 0.16.
    EXPECT_NEAR(p.usbOuts[7].pan, 0.16f, 1e-5);

    p.returns[0].name.clear();
    p.returns[0].level = 1.0f;
    p.buses[1].mute = false;
    // Level 4 would need a volume of 2 x 0.70795 = 1.4159, so export stops at 1.0.
    p.usbOuts[0].level = 4.0f;
    p.mainLevel = 1.0f;
    Json out = doc;
    mixerToStock(out, p);
    EXPECT_EQ(out["mixer"]["sends"][0]["name"], "Return 1");
    EXPECT_NEAR(out["mixer"]["sends"][0]["mixable"]["volume"].get<double>(), 0.70795, 1e-5);
    EXPECT_EQ(out["mixer"]["submixes"][1]["mixable"]["mute"], false);
    EXPECT_EQ(out["mixer"]["submixes"][0]["name"], "Submix 1");
    EXPECT_EQ(out["mixer"]["outputs"][1]["mixable"]["volume"], 1.0);
    EXPECT_NEAR(out["mixer"]["volume"].get<double>(), 0.70795, 1e-5);
    for (int i = 9; i < 12; ++i)
        EXPECT_EQ(out["mixer"]["outputs"][i], doc["mixer"]["outputs"][i]);
}

}  // namespace
}  // namespace orvl
