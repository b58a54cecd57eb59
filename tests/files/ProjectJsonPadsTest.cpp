/*
 * Checks how pads, with their layers, envelopes and loop tails, are written to JSON and read back.
 * padFromJson changes a pad that already exists, so the helpers start from a new one and a
 * separate test covers reading twice into the same pad. Several cases use older keys, such as
 * "playMode" and "mono", which the reader turns into the present fields. Out-of-range numbers are
 * mostly clamped, while a wrong kind usually throws.
 */
#include <gtest/gtest.h>

#include "ProjectJsonTestUtil.h"
#include "files/ProjectJsonPads.h"

namespace orvl::test {
namespace {

Pad read(std::string const& text) {
    Pad p;
    padFromJson(Parsed(text), p);
    return p;
}

Layer readLayer(std::string const& text) {
    Pad const p = read("{\"layers\":[" + text + "]}");
    // ASSERT_EQ needs a function that returns void, so this check does not stop the helper, and
    // the next line has to guard against an empty list itself.
    EXPECT_EQ(p.layers.size(), 1u);
    return p.layers.empty() ? Layer{} : p.layers[0];
}

TEST(PadJson, DefaultPadWritesTheAlwaysKeys) {
    Json const o = padToJson(Pad{}, 7);
    // The library compares numbers by value across integer and float, so this does not tell 0 from
    // 0.0 in the output. The long release value is the float 0.01 widened to a double.
    EXPECT_EQ(o, Json::parse(
                     "{\"i\":7,\"layers\":[],\"trig\":0,\"polyphony\":0,\"mg\":0,\"cuts\":[-1,-1,-1,-1],\"plays\":[-1,-1,-1,-1],"
                     "\"lplay\":0,\"velLvl\":1.0,\"amp\":[0.0,0.0,0.0,1.0,0.009999999776482582,0.375,0.375,0.375,0,0],"
                     "\"velAtk\":0.0,\"velStart\":0.0,\"ft\":0,\"fc\":20000.0,\"fq\":0.0,\"fenvAmt\":0.0,\"fkey\":0.0,"
                     "\"fvel\":0.0,\"fvelEnv\":0.0,\"fenv\":[0.0,0.0,0.25,0.0,0.25,0.375,0.375,0.375,0,0],\"outDest\":0,"
                     "\"outSub\":0,\"sends\":[0.0,0.0,0.0,0.0],\"level\":1.0,\"pan\":0.0,\"mute\":false,\"solo\":false}"));
    EXPECT_EQ(o.size(), 27u);
    // The "i" is for whoever holds the list of pads; reading one pad ignores it, so index 7 leaves
    // no trace.
    EXPECT_EQ(read(o.dump()), Pad{});
}

TEST(PadJson, DefaultLayerWritesItsBaseKeys) {
    Pad p;
    p.layers.emplace_back();
    Json const l = padToJson(p, 0)["layers"][0];
    // "sliceN" is absent because start and end are both 0, and a reader then arrives at the
    // default -1 by itself.
    EXPECT_EQ(l, Json::parse("{\"sample\":0,\"sliceStart\":0,\"sliceEnd\":0,\"semitone\":0,\"cents\":0,\"gain\":1.0,"
                             "\"pan\":0.0,\"velLow\":0,\"velHigh\":127,\"lm\":0}"));
}

TEST(PadJson, ALayerOffItsOwnRegionKeepsItsSliceNumber) {
    // Without "sliceN" a reader takes a layer with its own start or end as playing that region.
    Pad p;
    Layer l;
    l.sliceStart = 100;
    l.sliceEnd = 900;
    p.layers = {l};
    Json const o = padToJson(p, 0);
    // The default -1 has to be written here: with start 100 and end 900 and no "sliceN", the
    // reader would answer -2.
    EXPECT_EQ(o["layers"][0]["sliceN"], -1);
    Pad back;
    padFromJson(Parsed(o), back);
    EXPECT_EQ(back.layers[0].sliceN, -1);
    p.layers[0].sliceN = -2;
    EXPECT_EQ(padToJson(p, 0)["layers"][0]["sliceN"], -2);
}

TEST(PadJson, LayerReading) {
    struct Case {
        char const* doc;
        int sliceN;
        int lm;
        bool lov;
        int llm;
        int root;
    };
    // A missing "sliceN" is worked out from the region: a start or an end gives -2, neither gives
    // -1. An old "playMode" of 2 then depends on that result, setting lm to 1 for -2, but lov and
    // llm for slice 4. "loop" overrules "playMode", and the newer keys overrule both. Explicit
    // numbers are clamped: "sliceN" to -2 to 127, "root" to -1 to 127 and "llm" to at most 3.
    Case const cases[] = {
        {"{\"sample\":3,\"sliceStart\":100,\"sliceEnd\":900}", -2, 0, false, 0, -1},
        {"{\"sample\":3}", -1, 0, false, 0, -1},
        {"{\"sliceEnd\":9,\"playMode\":2}", -2, 1, false, 0, -1},
        {"{\"sliceN\":4,\"playMode\":2}", 4, 0, true, 1, -1},
        {"{\"playMode\":2,\"loop\":false}", -1, 0, false, 0, -1},
        {"{\"loop\":true}", -1, 0, true, 1, -1},
        {"{\"lm\":2,\"lov\":true,\"llm\":9,\"playMode\":2}", -1, 2, true, 3, -1},
        {"{\"sliceN\":-5}", -2, 0, false, 0, -1},
        {"{\"sliceN\":200,\"root\":-7}", 127, 0, false, 0, -1},
        {"{\"root\":130}", -1, 0, false, 0, 127},
    };
    for (Case const& c : cases) {
        Layer const l = readLayer(c.doc);
        EXPECT_EQ(l.sliceN, c.sliceN) << c.doc;
        EXPECT_EQ(l.lm, c.lm) << c.doc;
        EXPECT_EQ(l.lov, c.lov) << c.doc;
        EXPECT_EQ(l.llm, c.llm) << c.doc;
        EXPECT_EQ(l.root, c.root) << c.doc;
    }
    Layer const v = readLayer("{\"velLow\":-4,\"velHigh\":300,\"sliceLoopStart\":\"x\",\"slicePts\":[5,6]}");
    EXPECT_EQ(v.velLow, 0);
    EXPECT_EQ(v.velHigh, 127);
    // Text in "sliceLoopStart" reads as 0 and does not throw, whereas a bool in "sliceStart" does.
    EXPECT_EQ(v.sliceLoopStart, 0u);
    EXPECT_EQ(v.slicePts, (std::vector<std::uint64_t>{5, 6}));
}

TEST(PadJson, PadClampsAndLegacyDefaults) {
    Pad const a = read("{\"warpAlgo\":13,\"sampleBpm\":5,\"stretch\":10,\"ft\":45}");
    // 13 is kept as it is, while 8, 5 and 0 below all read as 8.
    EXPECT_EQ(a.warpAlgo, 13);
    EXPECT_EQ(a.sampleBpm, 20.0);
    EXPECT_EQ(a.stretch, 50.0f);
    EXPECT_EQ(a.ft, 30);
    for (char const* algo : {"8", "5", "0"})
        EXPECT_EQ(read(std::string("{\"warpAlgo\":") + algo + "}").warpAlgo, 8) << algo;
    EXPECT_EQ(read("{\"sampleBpm\":1500}").sampleBpm, 999.0);

    // Older documents hold the filter, envelope and effect send in the layer, and the reader lifts
    // them to the pad. A pad "ft" of -1 defers to the layer, whose old number is translated (2 to
    // 7, and 9 to 11 below). The layer gives no release, so the pad keeps its default 0.01.
    Pad const old = read(
        "{\"ft\":-1,\"mono\":true,\"layers\":[{\"ft\":2,\"playMode\":1,\"a\":0.1,\"s\":0.5,\"fc\":900,\"fx\":0.4}]}");
    EXPECT_EQ(old.ft, 7);
    EXPECT_EQ(old.trig, 2);
    EXPECT_EQ(old.polyphony, 1);
    EXPECT_EQ(old.amp.attack, 0.1f);
    EXPECT_EQ(old.amp.sustain, 0.5f);
    EXPECT_EQ(old.amp.release, 0.01f);
    EXPECT_EQ(old.fc, 900.0f);
    EXPECT_EQ(old.sends[0], 0.4f);
    EXPECT_EQ(read("{\"layers\":[{\"ft\":9}]}").ft, 11);
}

TEST(PadJson, EnvelopeArrays) {
    Envelope const fresh = Envelope::ampDefault();
    Envelope five = fresh;
    five.attack = 0.1f;
    five.decay = 0.2f;
    five.sustain = 0.5f;
    five.release = 0.3f;
    // The order is attack, a second time, decay, sustain and release, so 0.2 in third place is the
    // decay.
    EXPECT_EQ(envelopeFromJson(Parsed("[0.1,0,0.2,0.5,0.3]"), fresh), five);
    // Fewer than five numbers, or something other than an array, returns the fallback whole
    // instead of mixing it with the values that are there.
    EXPECT_EQ(envelopeFromJson(Parsed("[0.1,0.2]"), fresh), fresh);
    EXPECT_EQ(envelopeFromJson(Parsed("{\"a\":1}"), fresh), fresh);
    // The ninth and tenth elements are flags limited to 0 and 1, so the 2 becomes 1; the eleventh
    // is ignored.
    Envelope const flags = envelopeFromJson(Parsed("[0,0,0,1,0.01,0.375,0.375,0.375,2,0,7]"), fresh);
    EXPECT_EQ(flags.ad, 1);
    EXPECT_EQ(flags.decayFromEnd, 0);
    EXPECT_THROW(envelopeFromJson(Parsed("[0,\"x\",0,1,0]"), fresh), nlohmann::json::type_error);
}

TEST(PadJson, LoopTailKeys) {
    Json o = Json::object();
    // A default shape adds no keys, so an object without them has to read back as LoopShape{}.
    loopTailToJson(o, LoopShape{});
    EXPECT_TRUE(o.empty());
    loopTailToJson(o, LoopShape{-5, 3, 0.25f, 0.75f});
    EXPECT_EQ(o, Json::parse("{\"xf\":-5,\"xft\":3,\"tl\":0.25,\"ts\":0.75}"));
    LoopShape const s = loopTailFromJson(Parsed("{\"ts\":3,\"tl\":-1,\"xft\":300}"));
    EXPECT_EQ(s.ts, 1.0f);
    EXPECT_EQ(s.tl, 0.0f);
    EXPECT_EQ(s.xft, 255);
    // A bool is refused here, although the plain integer reader takes true as 1.
    EXPECT_THROW(loopTailFromJson(Parsed("{\"xf\":true}")), nlohmann::json::type_error);
}

// Reading into a used pad is neither a reset nor a clean merge. Layers are appended, and "cuts"
// and the sends past the given entries keep their values, but a missing "level" goes back to its
// default 1.0. Start from a new Pad when only the document should count.
TEST(PadJson, ASecondObjectAddsLayersAndKeepsUnchangedKeys) {
    Pad p;
    padFromJson(Parsed("{\"layers\":[{\"sample\":1}],\"cuts\":[4],\"level\":0.5,\"sends\":[0,0.5,0.5,0.5]}"), p);
    padFromJson(Parsed("{\"layers\":[{\"sample\":2}],\"sends\":[0.25]}"), p);
    ASSERT_EQ(p.layers.size(), 2u);
    EXPECT_EQ(p.layers[1].sample, 2u);
    EXPECT_EQ(p.cuts[0], 4);
    EXPECT_EQ(p.level, 1.0f);
    EXPECT_EQ(p.sends, (std::array<float, 4>{0.25f, 0.5f, 0.5f, 0.5f}));
}

TEST(PadJson, WrongKindsFailTheRead) {
    for (char const* doc : {"{\"mute\":1}", "{\"layers\":[3]}", "{\"layers\":5}", "{\"layers\":[{\"slicePts\":4}]}",
                            "{\"layers\":[{\"sliceStart\":true}]}", "{\"sampleBpm\":true}", "{\"cuts\":[\"a\"]}",
                            "{\"sends\":[\"a\"]}", "{\"level\":\"1\"}"})
        EXPECT_THROW(read(doc), nlohmann::json::type_error) << doc;
    // An empty object or null stands for no layers.
    EXPECT_TRUE(read("{\"layers\":{}}").layers.empty());
    EXPECT_TRUE(read("{\"layers\":null}").layers.empty());
}

}  // namespace
}  // namespace orvl::test
