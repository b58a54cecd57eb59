/*
 * Runs pads, envelopes, pad colours and sample layers through import and export and checks the
 * values on both sides. Reading limits or ignores bad input and falls back to defaults. Writing a
 * pad or envelope changes the JSON in place, keeps its number types and "value0" wrappers, and
 * leaves absent keys absent. The layer tests share a fixture whose lookup, project, pool and stems
 * agree on one sample, id 7, so a layer read from JSON can be written back.
 */
#include "files/xpj/XpjPad.h"

#include <gtest/gtest.h>

#include "files/PadColorsStock.h"
#include "files/xpj/XpjTemplates.h"
#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {
namespace {

using Json = nlohmann::json;

// Starts from a default Pad, so a missing or unusable key shows up as its default.
Pad readOf(Json const& element) {
    Pad p;
    xpjpad::readPad(element, p);
    return p;
}

// Times are exponential from 0.001 to 30 seconds: 0.001 x 30000^0.5 = 0.173205. Position 0 is an
// exception and means 0 seconds. TimeScaling 1.0 multiplies by 4, giving 0.69282; without the key
// the time stays as it is. Text is not parsed as a number.
TEST(XpjPadEnvelope, TimeLawScaleAndWrappedForms) {
    struct Case {
        Json env;
        float attack;
    } const cases[] = {
        {{{"Attack", 0.5}}, 0.173205f},
        {{{"Attack", {{"value0", 0.5}}}, {"TimeScaling", 1.0}}, 0.69282f},
        {{{"Attack", 1.0}}, 30.0f},
        {{{"Attack", 0.0}}, 0.0f},
        {{{"Attack", -1.0}}, 0.0f},
        {{{"Attack", "0.5"}}, 0.0f},
    };
    for (auto const& c : cases)
        EXPECT_NEAR(xpjpad::envFrom(c.env, Envelope{}).attack, c.attack, 1e-4) << c.env.dump();

    Envelope const e = xpjpad::envFrom(Json{{"Sustain", {{"value0", 0.5}}}, {"AD", {{"value0", true}}}}, Envelope{});
    EXPECT_EQ(e.sustain, 0.5f);
    EXPECT_EQ(e.ad, 1);
    EXPECT_EQ(e.attackCurve, 0.375f);
    // Input that isn't an object returns the passed envelope; the attack of 9 tells it from a
    // default one.
    Envelope odd;
    odd.attack = 9;
    EXPECT_EQ(xpjpad::envFrom(Json(3), odd), odd);

    // The inverse law, limited to 0..1: 60 seconds stops at 1.0, and 0.001 or less lands on 0,
    // which reads back as 0 seconds.
    struct Out {
        float seconds;
        double x;
    } const outs[] = {{0.173205f, 0.5}, {60.0f, 1.0}, {0.0009f, 0.0}, {0.001f, 0.0}};
    for (auto const& o : outs) {
        Envelope in;
        in.attack = o.seconds;
        Json env = {{"Attack", {{"value0", 0.3}}}, {"TimeScaling", 2}, {"Sustain", 0.25}};
        xpjpad::envTo(env, in);
        EXPECT_NEAR(env["Attack"]["value0"].get<double>(), o.x, 1e-5) << o.seconds;
        // The old scaling would stretch the new time on the next read, so export resets it to the
        // neutral 0.5.
        EXPECT_EQ(env["TimeScaling"], 0.5);
        EXPECT_EQ(env["Sustain"], 1.0);
        EXPECT_FALSE(env.contains("Hold"));
    }
}

TEST(XpjPadRead, LawsAndEdgeValues) {
    Pad const d = readOf(Json(5));  // not an object: the defaults
    EXPECT_EQ(d.trig, 0);
    EXPECT_TRUE(d.loopLock);
    EXPECT_EQ(d.lplay, 0);
    EXPECT_FALSE(d.warp);
    EXPECT_TRUE(d.warpSync);
    EXPECT_EQ(d.warpAlgo, 8);
    EXPECT_EQ(d.sampleBpm, 120.0);

    auto filter = [](Json v0) { return Json{{"synthSection", {{"filterData", {{"value0", std::move(v0)}}}}}}; };
    auto mix = [](Json m) { return Json{{"mixable", std::move(m)}}; };
    EXPECT_NEAR(readOf(filter({{"filterCutoff", 0}})).fc, 20.0f, 1e-3);
    // Exponential from 20 to 20000: 20 x 1000^0.5 = 632.456.
    EXPECT_NEAR(readOf(filter({{"filterCutoff", 0.5}})).fc, 632.456f, 1e-2);
    EXPECT_NEAR(readOf(filter({{"filterCutoff", 1}})).fc, 20000.0f, 1e-1);
    EXPECT_EQ(readOf(filter({{"filterType", 30}})).ft, 29);
    // The fraction is cut off here, whereas the stretch percentage below is rounded, 49.6 to 50.
    EXPECT_EQ(readOf(filter({{"filterType", 7.9}})).ft, 7);
    EXPECT_NEAR(readOf(mix({{"volume", 0.70795}})).level, 1.0f, 1e-4);
    EXPECT_EQ(readOf(mix({{"volume", 0}})).level, 0.0f);
    EXPECT_EQ(readOf(mix({{"pan", 1.5}})).pan, 1.0f);
    // Flags must be JSON booleans, so a 1 is ignored.
    EXPECT_EQ(readOf(mix({{"mute", 1}})).mute, false);
    // 4 has neither low bit set, so both are turned on; 6 & 3 leaves 2.
    EXPECT_EQ(readOf(mix({{"audioRoute", {{"channelBitmap", {{"data", 4}}}}}})).outBits, 3);
    EXPECT_EQ(readOf(mix({{"audioRoute", {{"channelBitmap", {{"data", 6}}}}}})).outBits, 2);
    // A bad entry becomes 0 without shifting those after it, and a fifth send is dropped.
    EXPECT_EQ(readOf(mix({{"sends", {0.5, "x", 0.25, 1, 1}}})).sends, (std::array<float, 4>{0.5f, 0, 0.25f, 1}));
    // Codes 0 and 1 trade places between the JSON and lplay; 2 is the same in both.
    EXPECT_EQ(readOf({{"zonePlayTime", 1}}).lplay, 0);
    EXPECT_EQ(readOf({{"zonePlayTime", 0}}).lplay, 1);
    EXPECT_EQ(readOf({{"zonePlayTime", 2}}).lplay, 2);
    EXPECT_EQ(readOf({{"stretchPercentage", 300}}).stretch, 200.0f);
    EXPECT_EQ(readOf({{"stretchPercentage", 49.6}}).stretch, 50.0f);
    EXPECT_EQ(readOf({{"userSelectableWarpPoolIndex", 12}}).warpAlgo, 8);
    EXPECT_EQ(readOf({{"userSelectableWarpPoolIndex", 13}}).warpAlgo, 13);
    EXPECT_EQ(readOf({{"tempo", 1e300}}).sampleBpm, 999.0);
    // Such numbers must be limited before the conversion to an integer, because converting an
    // out-of-range double to int is undefined in C++.
    EXPECT_EQ(readOf({{"polyphony", 1e30}}).polyphony, 64);
    EXPECT_EQ(readOf({{"triggerMode", -1e300}}).trig, 0);
    // Targets count from 1 in the JSON and from 0 in cuts: 5 becomes 4 and 128 becomes 127. Both 0
    // and the out-of-range 129 give -1, no target.
    EXPECT_EQ(readOf({{"muteTargets", {{"value0", 5}, {"value1", 0}, {"value2", 129}, {"value3", 128}}}}).cuts,
              (std::array<std::int16_t, 4>{4, -1, -1, 127}));
    EXPECT_EQ(readOf({{"bpmLock", "yes"}}).warpSync, true);
}

TEST(XpjPadWrite, KeepsTheFormAndAddsNothing) {
    Json element = {
        {"triggerMode", 2.0},
        {"whichMuteGroup", 3},
        {"zonePlayTime", 1},
        {"monophonic", false},
        {"muteTargets", {{"value0", 5}, {"value1", 0}}},
        {"stretchPercentage", 100},
        {"synthSection",
         {{"filterData", {{"value0", {{"filterType", 0}, {"filterCutoff", 1}, {"filterResonance", 0.5}}}}},
          {"ampEnvelope", {{"Sustain", {{"value0", 0.5}}}}}}},
        {"mixable", {{"volume", 0.5}, {"sends", {0, 0}}, {"audioRoute", {{"destination", 2}}}}},
    };
    Pad p = readOf(element);
    EXPECT_EQ(p.cuts, (std::array<std::int16_t, 4>{4, -1, -1, -1}));
    p.trig = 1;
    p.mg = 4;
    p.polyphony = 1;
    // Reading stops at 29. The 30 set here goes out as filterType 4 with resonance 0.0, although
    // the element held 0.5.
    p.ft = 30;
    p.fc = 10.0f;
    p.stretch = 49.6f;
    p.amp.sustain = 0.25f;
    p.level = 1.0f;
    p.sends = {0.5f, 0.75f, 1, 1};
    Json out = element;
    xpjpad::writePad(out, p);
    // The new value takes the number type found in the element. Equality ignores that type, so it
    // is checked separately.
    EXPECT_TRUE(out["triggerMode"].is_number_float());
    EXPECT_EQ(out["triggerMode"], 1.0);
    EXPECT_TRUE(out["whichMuteGroup"].is_number_integer());
    EXPECT_EQ(out["whichMuteGroup"], 4);
    EXPECT_EQ(out["zonePlayTime"], 1);
    // Polyphony 1 is expressed through this flag; the element has no "polyphony" key, and none is
    // added.
    EXPECT_EQ(out["monophonic"], true);
    EXPECT_EQ(out["muteTargets"], (Json{{"value0", 5}, {"value1", 0}}));
    EXPECT_EQ(out["stretchPercentage"], 50);
    Json const& f = out["synthSection"]["filterData"]["value0"];
    EXPECT_EQ(f["filterType"], 4);
    EXPECT_EQ(f["filterCutoff"], 0);
    EXPECT_EQ(f["filterResonance"], 0.0);
    EXPECT_EQ(out["synthSection"]["ampEnvelope"]["Sustain"]["value0"], 0.25);
    EXPECT_NEAR(out["mixable"]["volume"].get<double>(), 0.70795, 1e-5);
    EXPECT_EQ(out["mixable"]["sends"], (Json{0.5, 0.75}));
    for (char const* absent : {"polyphony", "loopLock", "tempo", "warpEnable", "simultPlayTargets"})
        EXPECT_FALSE(out.contains(absent)) << absent;
    EXPECT_FALSE(out["mixable"].contains("pan"));
    EXPECT_FALSE(out["mixable"]["audioRoute"].contains("channelBitmap"));

    // An element that isn't an object is left as it is.
    Json number = 7;
    xpjpad::writePad(number, p);
    EXPECT_EQ(number, 7);
}

TEST(XpjPadColours, ReadAndWriteTheColourObject) {
    Program p;
    // A pads list alone doesn't switch the colours on.
    padColorsFromStock(Json{{"pads", {{"value3", 255}}}}, p);
    EXPECT_FALSE(p.padColorsOn);

    // Colours keep their low 24 bits: 0x7F123456 gives 0x123456, and 16777217.7 is cut to
    // 0x1000001, then to 1. Text in place of a colour gives 0. Type 9 stops at 5 and UnusedPads 7
    // at 2.
    padColorsFromStock(Json{{"universalPad", 0x7F123456},
                            {"Universal", false},
                            {"Type", {{"value0", 9}}},
                            {"UnusedPads", {{"value0", 7}}},
                            {"PadsFollowTrackColour", {{"value0", true}}},
                            {"pads", {{"value3", 255}, {"value4", "red"}, {"value5", 16777217.7}}}},
                       p);
    EXPECT_TRUE(p.padColorsOn);
    EXPECT_TRUE(p.universal);  // an unwrapped flag is not taken
    EXPECT_EQ(p.color, 0x123456u);
    EXPECT_EQ(p.hit, 5);
    EXPECT_EQ(p.unused, 2);
    EXPECT_TRUE(p.follow);
    EXPECT_EQ(p.padColor[3], 0x0000FFu);
    EXPECT_EQ(p.padColor[4], 0u);
    EXPECT_EQ(p.padColor[5], 1u);
    EXPECT_EQ(p.padColor[0], 0u);
    // Reads into the same Program, yet the bad colour and the missing UnusedPads go to defaults,
    // not to the values of the read before.
    padColorsFromStock(Json{{"universalPad", "x"}, {"Type", {{"value0", -2}}}}, p);
    EXPECT_EQ(p.color, 0x00FF00u);
    EXPECT_EQ(p.hit, 0);
    EXPECT_EQ(p.unused, 1);

    // The object as the maker writes it, also inside .xpm files.
    p.universal = false;
    p.color = 0xABCDEF;
    p.hit = 3;
    p.unused = 0;
    p.follow = false;
    p.padColor.fill(0);
    p.padColor[1] = 0x010203;
    // Export replaces whatever was there, here a string, with a complete object that lists 128
    // pads, unset ones as 0.
    Json written = "a string";
    padColorsToStock(p, written);
    Json pads = Json::object();
    for (int i = 0; i < 128; ++i)
        pads["value" + std::to_string(i)] = i == 1 ? 0x010203u : 0u;
    Json const expected = Json::parse(R"({"PadsFollowTrackColour":{"value0":false},"Type":{"value0":3},
        "Universal":{"value0":false},"UnusedPads":{"value0":0},"universalPad":11259375})");
    Json want = expected;
    want["pads"] = pads;
    EXPECT_EQ(written, want);
    EXPECT_TRUE(written["universalPad"].is_number_unsigned());
    Program back;
    padColorsFromStock(written, back);
    EXPECT_EQ(back.padColor, p.padColor);
    EXPECT_EQ(back.color, p.color);
    EXPECT_EQ(back.hit, p.hit);
    EXPECT_EQ(back.unused, p.unused);
    EXPECT_EQ(back.universal, p.universal);
}

// Layers: a lookup of one sample, "Kick", id 7.
struct XpjLayers : ::testing::Test {
    // Import finds a sample by name or by file name, so both keys lead to id 7.
    XpjSampleLookup lookup{{"Kick", 7}, {"Kick.wav", 7}};
    Project project;
    AudioPool pool;
    std::map<std::uint32_t, std::string> stems{{7, "Kick"}};
    XpjTemplates templates;

    XpjLayers() {
        Sample s;
        s.id = 7;
        s.name = "Kick";
        s.frames = 10000;
        project.samples.push_back(s);
        SampleAudio a;
        a.data.assign(10000, 0.0f);
        pool.put(7, std::make_shared<SampleAudio const>(std::move(a)));
        templates.sampledLayer = Json{{"active", true}, {"sampleName", "T"}, {"sliceInfo", Json::object()},
                                      {"volume", {{"law", 0}}}};
        templates.emptyLayer = Json{{"active", false}, {"sampleName", ""}};
    }

    // Wraps one layer in a pad element; extra carries pad-level keys such as ignoreBaseNote. With
    // no layer read, the check fails but a default Layer comes back, so an empty vector isn't
    // indexed.
    Layer read(Json layer, Json extra = Json::object()) {
        Pad pad;
        extra["layersv"] = Json::array({std::move(layer)});
        readXpjLayers(lookup, extra, pad);
        EXPECT_EQ(pad.layers.size(), 1u);
        return pad.layers.empty() ? Layer{} : pad.layers[0];
    }

    // Puts the context together on each call, so a change a test makes to project takes effect in
    // the next write. The slots are the layers already in the element, which export updates or
    // replaces.
    Json write(Pad const& pad, Json slots, bool keygroup = false) {
        Json element = {{"layersv", std::move(slots)}};
        writeXpjLayers({project, pool, stems, templates}, element, &pad, keygroup);
        return element["layersv"];
    }
};

TEST_F(XpjLayers, SliceInfoAndSliceIndex) {
    Json const kick = {{"active", true}, {"sampleName", "Kick"}, {"sampleStart", 0}, {"sampleEnd", 0},
                       {"sliceInfo", {{"Start", 100}, {"End", 999}}}};
    Layer l = read(kick);
    EXPECT_EQ(l.sample, 7u);
    EXPECT_EQ(l.sliceStart, 100u);
    // End in sliceInfo is the last frame itself, while sliceEnd is one past it, so 999 becomes
    // 1000.
    EXPECT_EQ(l.sliceEnd, 1000u);
    // -2 marks a region of the layer's own, -1 the whole sample, and 0 or more a slice number. A
    // sliceIndex of 3 wins over the region, and 128 selects the whole sample.
    EXPECT_EQ(l.sliceN, -2);
    Json kick3 = kick;
    kick3["sliceIndex"] = 3;
    EXPECT_EQ(read(kick3).sliceN, 3);
    kick3["sliceIndex"] = 128;
    EXPECT_EQ(read(kick3).sliceN, -1);
    Json backwards = kick;
    // A start past the end is no region, so the layer falls back to the whole sample. LoopMode
    // stops at 3 and TailLoopPosition at 1.
    backwards["sliceInfo"] = {{"Start", 999}, {"End", 100}, {"LoopMode", 9}, {"TailLoopPosition", 2}};
    l = read(backwards);
    EXPECT_EQ(l.sliceN, -1);
    EXPECT_EQ(l.sliceStart, 0u);
    EXPECT_EQ(l.lm, 3);
    EXPECT_EQ(l.shape.ts, 1.0f);
    // A sampleStart above 0 wins over sliceInfo, so 5 and 9 are ignored.
    l = read({{"active", true}, {"sampleFile", "Kick.wav"}, {"sampleStart", 50}, {"sliceInfo", {{"Start", 5}, {"End", 9}}}});
    EXPECT_EQ(l.sliceN, -2);
    EXPECT_EQ(l.sliceStart, 50u);
    EXPECT_EQ(l.sliceEnd, 0u);

    // Root notes are stored plus one: 61 means 60, 0 or less means none, and 200 stops at 127.
    struct Root {
        Json value;
        int root;
    } const roots[] = {{61, 60}, {0, -1}, {-3, -1}, {200, 127}};
    for (auto const& r : roots)
        EXPECT_EQ(read({{"active", true}, {"sampleName", "Kick"}, {"rootNote", r.value}}).root, r.root);
    // An unknown name still gives a layer, with sample 0. Pan is limited to 1 and then doubled, as
    // layers use 0..2.
    l = read({{"active", true}, {"sampleName", "Nobody"}, {"pan", 1.5}, {"loop", true}, {"loopStart", -4}},
             {{"ignoreBaseNote", true}});
    EXPECT_EQ(l.sample, 0u);
    EXPECT_EQ(l.pan, 2.0f);
    EXPECT_EQ(l.lm, 1);
    EXPECT_EQ(l.sliceLoopStart, 0u);
    EXPECT_FALSE(l.ktrk);

    Pad none;
    // An inactive layer and an active one without a sample name are both dropped.
    readXpjLayers(lookup, Json{{"layersv", {{{"active", false}, {"sampleName", "Kick"}}, {{"active", true}}}}}, none);
    EXPECT_TRUE(none.layers.empty());
}

TEST_F(XpjLayers, ExportRegionsAndSlots) {
    Json const kick = {{"active", true}, {"sampleName", "Kick"}, {"sampleStart", 0}, {"sampleEnd", 0},
                       {"sliceInfo", {{"Start", 100}, {"End", 999}}}};
    Pad pad;
    pad.layers.push_back(read(kick));
    Json out = write(pad, Json::array({kick}));
    EXPECT_EQ(out[0]["sampleStart"], 0);
    EXPECT_EQ(out[0]["sampleEnd"], 0);
    // 129 stands for a region held in sliceInfo, 128 for the whole sample.
    EXPECT_EQ(out[0]["sliceIndex"], 129);
    EXPECT_EQ(out[0]["sliceInfo"]["Start"], 100);
    EXPECT_EQ(out[0]["sliceInfo"]["End"], 999);
    EXPECT_EQ(out[0]["sampleFile"], "Kick.wav");
    EXPECT_FALSE(out[0]["sliceInfo"].contains("TailLength"));
    EXPECT_FALSE(out[0]["sliceInfo"].contains("TailLoopPosition"));
    EXPECT_FALSE(out[0].contains("rootNote"));

    // Whole-sample layers take the sample's trim.
    Pad whole;
    whole.layers.resize(1);
    whole.layers[0].sample = 7;
    whole.layers[0].pan = 2.0f;
    whole.layers[0].root = 60;
    out = write(whole, Json::array({kick}), true);
    EXPECT_EQ(out[0]["sliceIndex"], 128);
    EXPECT_EQ(out[0]["sliceInfo"]["End"], 9999);
    EXPECT_EQ(out[0]["pan"], 1.0);
    EXPECT_EQ(out[0]["rootNote"], 61);
    // A trimmed sample has to go out as a region, so the index changes from 128 to 129, and End is
    // 5000 - 1.
    project.samples[0].start = 1000;
    project.samples[0].end = 5000;
    out = write(whole, Json::array({kick}));
    EXPECT_EQ(out[0]["sliceIndex"], 129);
    EXPECT_EQ(out[0]["sliceInfo"]["Start"], 1000);
    EXPECT_EQ(out[0]["sliceInfo"]["End"], 4999);

    // Five layers into four slots; missing and empty slices take no slot.
    Pad five;
    for (int i = 0; i < 5; ++i) {
        Layer l;
        l.sample = 7;
        // Numbers the layers, so coarseTune shows which one landed in which slot.
        l.semitone = i;
        five.layers.push_back(l);
    }
    five.layers[1].sliceN = 4;  // the sample has no slices
    Json named = kick;
    out = write(five, Json::array({named, named, named, named}));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0]["coarseTune"], 0);
    EXPECT_EQ(out[1]["coarseTune"], 2);
    EXPECT_EQ(out[3]["coarseTune"], 4);

    Pad one;
    one.layers.push_back(five.layers[0]);
    // Leftover slots that named a sample become the empty template, so no old sample name stays
    // behind. A slot that was already empty keeps its content.
    out = write(one, Json::array({named, named, named, Json{{"sampleName", ""}, {"keep", 1}}}));
    EXPECT_EQ(out[0]["sampleName"], "Kick");
    EXPECT_EQ(out[1], templates.emptyLayer);
    EXPECT_EQ(out[2], templates.emptyLayer);
    EXPECT_EQ(out[3], (Json{{"sampleName", ""}, {"keep", 1}}));

    // A slot without a sample starts from the template.
    out = write(one, Json::array({Json{{"sampleName", ""}}}));
    EXPECT_EQ(out[0]["volume"], (Json{{"controlValue", 1.0}, {"gainCoefficient", 1.0}, {"law", 1}}));
    EXPECT_EQ(out[0]["loopStart"], 0);
}

}  // namespace
}  // namespace orvl
