/*
 * Checks how pad-perform settings are written to JSON and read back. Settings go through ppToJson
 * and ppFromJson for the round trip, while hand-written documents test the reader alone: its
 * clamps, its fallbacks and the values it refuses. The last test holds the names stored in files
 * apart from the names shown to the user, since the two sets overlap with different meanings.
 */
#include <gtest/gtest.h>

#include "ProjectJsonTestUtil.h"
#include "files/PadPerformJson.h"
#include "pads/PadPerformNames.h"

namespace orvl::test {
namespace {

PadPerformSettings read(std::string const& text) { return ppFromJson(Parsed(text)); }

TEST(PadPerformJson, SettingsInRangeComeBack) {
    // The factors spread the values while keeping them in range: for type 8, scale is 56 % 19 =
    // 18, the last one, and root is 40 % 12 = 4.
    for (int type = 0; type < 10; ++type) {
        PadPerformSettings s;
        s.type = static_cast<PPType>(type);
        s.scale = (type * 7) % 19;
        s.root = (type * 5) % 12;
        s.octave = type;
        s.scaleChord = type % 5;
        s.chromaticChord = type + 1;  // up to 10, the custom chord
        // Bit 0 is set in each round because the reader turns an empty mask into 1, so a mask of 0
        // would not come back. For type 2 the mask is 1 | 16 = 17.
        s.customMask = static_cast<std::uint16_t>(1 | (type << 3));
        s.customInversion = type;
        s.progressionName = "Prog " + std::to_string(type);
        s.banks = static_cast<PPBanks>(type % 6);
        s.order = static_cast<PPOrder>(type % 4);
        s.rollVelocity = static_cast<PPRollVel>(type % 3);
        s.roll = type * 10;
        // This and the next fraction are exact in binary, so they survive the trip through text
        // and compare equal.
        s.rollRandom = 0.25f;
        s.velocityRandom = 0.5f;
        s.aftertouch = type % 2 == 0;
        EXPECT_EQ(ppFromJson(Parsed(ppToJson(s, Json::object()))), s) << type;
    }
}

TEST(PadPerformJson, WrittenNames) {
    PadPerformSettings s;
    s.chromaticChord = 10;
    // The second argument is the object to write into: a key the settings do not know stays, and a
    // "type" already there is overwritten. Chord 10 lies past the ten stored names, so it is
    // written as "Major" and the "on" flag marks it as custom.
    Json const o = ppToJson(s, Json{{"kept", 1}, {"type", "x"}});
    EXPECT_EQ(o, Json::parse("{\"kept\":1,\"version\":3,\"type\":\"Scales\",\"scaleType\":\"Major\",\"baseNote\":\"C\","
                             "\"startOctave\":2,\"scaleBasedChord\":\"1-3-5\",\"chromaticChord\":\"Major\","
                             "\"orvlCustomChord\":{\"on\":true,\"mask\":145,\"inversion\":0},\"progressionName\":\"\","
                             "\"bankBehaviour\":\"Start on root note\",\"order\":\"AsPlayed\",\"adjustRollWithVelocity\":\"None\","
                             "\"rollPulses\":0,\"rollRandom\":0.0,\"velocityRandom\":0.0,\"doAfterTouch\":true}"));
    s.chromaticChord = 14;
    // The root wraps, so -1 becomes 11, "B". The scale is held to the last index instead: 40 gives
    // 18, "Whole Tone".
    s.root = -1;
    s.scale = 40;
    s.type = static_cast<PPType>(12);
    // A base that is not an object is no obstacle; the result is still an object with the settings
    // in it.
    Json const far = ppToJson(s, Json(5));
    EXPECT_EQ(far["chromaticChord"], "Diminished");
    EXPECT_EQ(far["baseNote"], "B");
    EXPECT_EQ(far["scaleType"], "Whole Tone");
    EXPECT_EQ(far["type"], "Custom");
}

TEST(PadPerformJson, NotesInTheMakersNumberingAndByName) {
    struct Case {
        char const* value;
        int pitchClass;
    };
    // Whole numbers map by (n + 9) mod 12: 3 gives 0, 14 gives 11, -1 gives 8. Names must match
    // exactly, and what is not understood gives 0. As a whole number 4 would give 1, so the 0 for
    // 4.0 shows that fractional types are not taken.
    Case const cases[] = {{"3", 0},     {"0", 9},     {"14", 11},   {"-1", 8},   {"\"Eb\"", 3}, {"\"D#\"", 3}, {"\"Bb\"", 10},
                          {"\"H\"", 0}, {"\"\"", 0}, {"\"c\"", 0}, {"4.0", 0}, {"null", 0},   {"[1]", 0}};
    for (Case const& c : cases)
        EXPECT_EQ(ppParseNote(Parsed(c.value)), c.pitchClass) << c.value;
}

TEST(PadPerformJson, ReaderLimitsAndFallbacks) {
    EXPECT_EQ(read("{\"orvlCustomChord\":{\"mask\":0}}").customMask, 1);
    EXPECT_EQ(read("{\"startOctave\":99}").octave, 10);
    EXPECT_EQ(read("{\"startOctave\":-4}").octave, 0);
    EXPECT_EQ(read("{\"rollRandom\":1.7}").rollRandom, 1.0f);
    EXPECT_EQ(read("{\"rollPulses\":-3}").roll, 0);
    EXPECT_EQ(read("{\"rollPulses\":100000}").roll, 100000);
    // Type names are case-sensitive, and an unknown one falls back to Notes without an error.
    EXPECT_EQ(read("{\"type\":\"piano\"}").type, PPType::Notes);
    EXPECT_EQ(read("{\"type\":\"Piano\"}").type, PPType::Piano);
    EXPECT_EQ(read("{\"chromaticChord\":\"Minor7\",\"orvlCustomChord\":{\"inversion\":20}}").customInversion, 15);
    // Without an "orvlCustomChord" entry the mask keeps its default of 145 and the named chord is
    // used.
    PadPerformSettings const maker = read("{\"chromaticChord\":\"Sus4\",\"bankBehaviour\":\"Start on 5th\"}");
    EXPECT_EQ(maker.customMask, 145);
    EXPECT_EQ(maker.chromaticChord, 3);
    EXPECT_EQ(maker.banks, PPBanks::Fifth);
    EXPECT_EQ(read("5"), PadPerformSettings{});
    // An unknown name or a number out of range is repaired, but a value of the wrong JSON type
    // throws. Callers of ppFromJson have to expect that.
    for (char const* doc : {"{\"type\":1}", "{\"scaleType\":null}", "{\"startOctave\":\"2\"}", "{\"doAfterTouch\":1}",
                            "{\"progressionName\":3}", "{\"orvlCustomChord\":{\"on\":1}}"})
        EXPECT_THROW(read(doc), nlohmann::json::type_error) << doc;
}

TEST(PadPerformNames, StoredNamesAreNotTheShownNames) {
    EXPECT_STREQ(ppTypeName(PPType::Notes), "Notes");
    // "Chords" is the stored key of ChromaticChords, while PPType::Chords is stored as
    // "Harmonize". Writing a shown name in place of a key would make a file load as another type.
    EXPECT_STREQ(ppTypeKey(PPType::Notes), "Scales");
    EXPECT_STREQ(ppTypeKey(PPType::Chords), "Harmonize");
    EXPECT_STREQ(ppTypeKey(PPType::ChromaticChords), "Chords");
    EXPECT_STREQ(ppTypeName(PPType::ChromaticChords), "Chromatic Chords");
    EXPECT_STREQ(ppBanksName(PPBanks::Fifth), "5th");
    EXPECT_STREQ(ppBanksKey(PPBanks::Fifth), "Start on 5th");
    EXPECT_STREQ(ppOrderName(PPOrder::AsPlayed), "As played");
    EXPECT_STREQ(ppOrderKey(PPOrder::AsPlayed), "AsPlayed");
    EXPECT_STREQ(ppRollVelName(PPRollVel::LowerSlower), "Lower slower");
    EXPECT_STREQ(ppRollVelKey(PPRollVel::HigherSlower), "HigherIsSlower");
    EXPECT_EQ(ppScaleNames().size(), 19u);
    EXPECT_STREQ(ppScaleNames()[18], "Whole Tone");
    EXPECT_EQ(ppChordNames().size(), 10u);
    EXPECT_STREQ(ppScaleChordNames()[4], "1-3-5-7b");
}

}  // namespace
}  // namespace orvl::test
