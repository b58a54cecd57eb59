/*
 * Checks the conversion of one program to JSON and back with no project around it. Input text goes
 * through read, which wraps it with Parsed and hands it to programFromJson; the writer tests build
 * a Program, call programToJson and look at the keys that come out. Together they pin down which
 * keys are left out, how numbers are pulled into range and which wrong kinds of value make the
 * read throw.
 */
#include <gtest/gtest.h>

#include "ProjectJsonTestUtil.h"
#include "files/ProjectJsonPrograms.h"

namespace orvl::test {
namespace {

Program read(std::string const& text) { return programFromJson(Parsed(text)); }

TEST(ProgramJson, DefaultProgramWritesOnlyItsFixedKeys) {
    Json const o = programToJson(Program{});
    EXPECT_EQ(o, Json::parse("{\"id\":0,\"name\":\"\",\"type\":0,\"pads\":[],\"keygroups\":[],\"midi\":{\"port\":1,\"channel\":1}}"));
}

TEST(ProgramJson, PadsAreWrittenWhenTheyDifferFromADefaultPad) {
    Program p;
    p.pads[5].mute = true;
    p.pads[3].layers.emplace_back();
    p.pads[9].fx[2].name = "no id";  // an empty slot does not show in the document
    // Written pads are packed together, so an entry must carry its real index in "i": pads 3 and 5
    // land at array positions 0 and 1.
    Json const o = programToJson(p);
    ASSERT_EQ(o["pads"].size(), 2u);
    EXPECT_EQ(o["pads"][0]["i"], 3);
    EXPECT_EQ(o["pads"][1]["i"], 5);
}

TEST(ProgramJson, ConditionalKeys) {
    Program p;
    // Default notes count up from 36 and wrap at 128: index 91 gives 127 and index 92 gives 0.
    // Storing those values changes nothing, so the key stays out.
    p.padNotes[92] = 0;    // the defaults at the wrap
    p.padNotes[91] = 127;
    EXPECT_FALSE(programToJson(p).contains("padNotes"));
    p.padNotes[0] = 40;
    EXPECT_EQ(programToJson(p)["padNotes"].size(), 128u);

    Program kg;
    kg.type = ProgramType::Keygroup;
    EXPECT_EQ(programToJson(kg)["kg"].size(), 5u);
    // The reader takes "kg" whatever the program type and clamps its numbers, but a drum program
    // does not write it back, so these values last only until the next save.
    Program drum = read("{\"kg\":{\"mono\":true,\"glide\":-2,\"transpose\":50,\"bend\":3}}");
    EXPECT_TRUE(drum.mono);
    EXPECT_EQ(drum.glide, 0.0f);
    EXPECT_EQ(drum.transpose, 36);
    EXPECT_EQ(drum.bend, 1.0f);
    EXPECT_FALSE(programToJson(drum).contains("kg"));

    Program colours = read("{\"padColors\":{}}");
    EXPECT_TRUE(colours.padColorsOn);
    EXPECT_TRUE(colours.universal);
    EXPECT_EQ(colours.color, 0x005AFFu);
    EXPECT_EQ(colours.hit, 5);
    Json const c = programToJson(colours)["padColors"];
    EXPECT_EQ(c.size(), 5u);
    EXPECT_FALSE(c.contains("pads"));
    // Colours keep their low 24 bits: 4294967295 becomes 0xFFFFFF, and 16777217, which is
    // 0x1000001, becomes 1.
    EXPECT_EQ(read("{\"padColors\":{\"color\":4294967295,\"hit\":9,\"unused\":-1,\"pads\":[16777217]}}").color, 0xFFFFFFu);
    EXPECT_EQ(read("{\"padColors\":{\"pads\":[16777217]}}").padColor[0], 1u);

    Program s;
    // A negative send alone does not bring the key out. Once another send is above zero the four
    // are written together, the negative one unchanged.
    s.sends[3] = -0.5f;
    EXPECT_FALSE(programToJson(s).contains("sends"));
    s.sends[1] = 0.25f;
    EXPECT_EQ(programToJson(s)["sends"], Json::parse("[0.0,0.25,0.0,-0.5]"));
}

TEST(ProgramJson, ReaderClampsAndSkips) {
    Program const p = read(
        "{\"padNotes\":[60,\"x\",300],\"midi\":{\"port\":7,\"channel\":40},\"sends\":[0.5,2,null],\"tune\":-40,"
        "\"fine\":120,\"voices\":33,\"pan\":-3,\"level\":1.5,"
        "\"pads\":[{\"i\":128,\"mute\":true},{\"i\":-1,\"mute\":true},{\"mute\":true},{\"i\":127,\"solo\":true}],"
        "\"keygroups\":[{},{\"lo\":200,\"hi\":-5}]}");
    EXPECT_EQ(p.padNotes[0], 60);
    // Text inside the note list is skipped, so index 1 keeps its default of 36 + 1.
    EXPECT_EQ(p.padNotes[1], 37);
    EXPECT_EQ(p.padNotes[2], 127);
    EXPECT_EQ(p.port, 3);
    EXPECT_EQ(p.channel, 16);
    EXPECT_EQ(p.sends, (std::array<float, 4>{0.5f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(p.tune, -36);
    EXPECT_EQ(p.fine, 99);
    EXPECT_EQ(p.voices, 32);
    EXPECT_EQ(p.pan, -1.0f);
    EXPECT_EQ(p.level, 1.5f);
    // Entries with "i" of 128, -1 or missing are dropped; a missing index does not fall back to
    // pad 0.
    for (int i = 0; i < 127; ++i)
        EXPECT_FALSE(p.pads[static_cast<std::size_t>(i)].mute) << i;
    EXPECT_TRUE(p.pads[127].solo);
    ASSERT_EQ(p.keygroups.size(), 2u);
    EXPECT_EQ(p.keygroups[0].lo, 0);
    EXPECT_EQ(p.keygroups[0].hi, 127);
    // The two ends are clamped separately and not put in order, so lo may end up above hi.
    EXPECT_EQ(p.keygroups[1].lo, 127);
    EXPECT_EQ(p.keygroups[1].hi, 0);
    Program const low = read("{\"midi\":{\"port\":0,\"channel\":0}}");
    EXPECT_EQ(low.port, 1);
    EXPECT_EQ(low.channel, 1);
}

TEST(ProgramJson, WrongKindsFailTheRead) {
    for (char const* doc : {"{\"tune\":\"12\"}", "{\"name\":null}", "{\"midi\":5}", "{\"pads\":[3]}", "{\"mute\":1}",
                            "{\"instrument\":{\"id\":3}}", "{\"kg\":{\"mono\":0}}"})
        EXPECT_THROW(read(doc), nlohmann::json::type_error) << doc;
    EXPECT_TRUE(startsWith(readError("{\"programs\":[{\"tune\":\"12\"}]}"), "damaged project data: "));
}

TEST(ProgramJson, KeygroupsAndInstrumentComeBack) {
    Program p;
    p.type = ProgramType::Plugin;
    p.instrument.id = "orvelin.fm";
    p.instrument.name = "FM";
    Keygroup k;
    k.lo = 10;
    k.hi = 20;
    k.layers.emplace_back();
    p.keygroups = {k, Keygroup{}};
    p.fx[3].id = "fx";
    Json const o = programToJson(p);
    EXPECT_EQ(o["keygroups"][1]["i"], 1);
    // Empty effect slots are written as null to hold their places; otherwise the effect in slot 3
    // would come back in slot 0.
    EXPECT_EQ(o["fx"][0], nullptr);
    EXPECT_EQ(programFromJson(Parsed(o)), p);
}

}  // namespace
}  // namespace orvl::test
