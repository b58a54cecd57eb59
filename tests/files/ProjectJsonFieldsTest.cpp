/*
 * Checks the rules by which single JSON fields are read and written, then that empty JSON objects
 * read back as default-constructed records. Small FieldSpec constants, holding a default and
 * optionally a low and high end, are run through the jsonread functions and memberUnlessDefault.
 * The last test goes one level up and feeds "{}" to the pad, sample, program, sequence, Q-Link and
 * mixer readers. Each result is compared with a fresh struct, so the fallbacks in the readers and
 * the member defaults in the structs have to agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ProjectJsonTestUtil.h"
#include "files/ProjectJsonFields.h"
#include "files/ProjectJsonMixer.h"
#include "files/ProjectJsonPads.h"
#include "files/ProjectJsonPrograms.h"
#include "files/ProjectJsonSamples.h"
#include "files/ProjectJsonSequences.h"
#include "files/QLinkJson.h"

namespace orvl::test {
namespace {

constexpr FieldSpec<std::uint8_t> kRanged{127, 0, 127};
// With only a default given, the limits are those of the type, so 127 to 255 are still valid here
// but 256 is not.
constexpr FieldSpec<std::uint8_t> kOpen{3};
constexpr FieldSpec<std::uint8_t> kChoice{0, 0, 2};
constexpr FieldSpec<float> kPercent{100.0f, 50.0f, 200.0f};

// Runs each document through three specs to show three answers to one bad number. For 300, kRanged
// gives its upper end 127, kOpen throws because a byte stops at 255, and kChoice falls back to its
// default 0.
TEST(FieldSpecJson, ReadClampsToTheRangeFailsPastTheTypeAndGivesAChoiceItsDefault) {
    struct Case {
        char const* doc;
        int ranged;  // read() of kRanged: the nearest end
        int open;    // read() of kOpen: -1 when the byte cannot hold it (the read fails)
        int choice;  // readChoice() of kChoice: the default for anything but a code
    };
    // The value 258 would become 2 if it were cut to a byte before the check, and 2 is a valid
    // choice, so the expected 0 proves the check comes first. Fractions are truncated (2.9 reads
    // as 2), true counts as 1, and 18446744073709551616 is 2^64, one more than a 64-bit unsigned
    // integer can hold.
    Case const cases[] = {
        {"{}", 127, 3, 0},
        {"{\"v\":1}", 1, 1, 1},
        {"{\"v\":true}", 1, 1, 1},
        {"{\"v\":300}", 127, -1, 0},
        {"{\"v\":-5}", 0, -1, 0},
        {"{\"v\":258}", 127, -1, 0},
        {"{\"v\":2.9}", 2, 2, 2},
        {"{\"v\":-1e300}", 0, -1, 0},
        {"{\"v\":1e300}", 127, -1, 0},
        {"{\"v\":18446744073709551616}", 127, -1, 0},
    };
    for (Case const& c : cases) {
        Parsed const o(c.doc);
        EXPECT_EQ(jsonread::read(o, "v", kRanged), c.ranged) << c.doc;
        // A negative expectation marks a throw. It cannot clash with a real result, because a
        // std::uint8_t is never below zero.
        if (c.open < 0)
            EXPECT_THROW(jsonread::read(o, "v", kOpen), jsonread::OutOfRange) << c.doc;
        else
            EXPECT_EQ(jsonread::read(o, "v", kOpen), c.open) << c.doc;
        EXPECT_EQ(jsonread::readChoice(o, "v", kChoice), c.choice) << c.doc;
    }
}

// A float differs from a ranged integer when the number is too large for the type: 1e300 gives the
// fallback 100, not the upper end 200. The fallback passes through the same clamp, so a fallback
// of 500 comes out as 200.
TEST(FieldSpecJson, FloatsClampAndTheFallbackIsClampedToo) {
    struct Case {
        char const* doc;
        float fallback;
        float expected;
    };
    Case const cases[] = {
        {"{}", 100.0f, 100.0f},     {"{\"v\":10}", 100.0f, 50.0f}, {"{\"v\":150.5}", 100.0f, 150.5f},
        {"{\"v\":1e300}", 100.0f, 100.0f},  // past the float range: the fallback
        {"{}", 500.0f, 200.0f},
    };
    for (Case const& c : cases)
        EXPECT_EQ(jsonread::read(Parsed(c.doc), "v", kPercent, c.fallback), c.expected) << c.doc;
    EXPECT_THROW(jsonread::read(Parsed("{\"v\":\"x\"}"), "v", kPercent), nlohmann::json::type_error);
    // A bool field takes no number, although an integer field takes true as 1.
    EXPECT_THROW(jsonread::read(Parsed("{\"v\":1}"), "v", FieldSpec<bool>{true}), nlohmann::json::type_error);
}

TEST(FieldSpecJson, MemberUnlessDefaultLeavesTheDefaultOut) {
    std::string text;
    {
        // The inner block ends the writer's life before the text is compared.
        JsonText w(text, JsonText::NonFinite::Zero);
        w.beginObject();
        memberUnlessDefault(w, "a", 100.0f, kPercent);
        memberUnlessDefault(w, "b", 120.0f, kPercent);
        memberUnlessDefault(w, "c", std::uint8_t{3}, kOpen);
        memberUnlessDefault(w, "d", std::uint8_t{1}, kOpen);
        w.endObject();
    }
    // "a" and "c" equal the defaults of their specs (100 and 3) and are left out, which is
    // lossless only while the reader uses the same specs.
    EXPECT_EQ(text, "{\"b\":120.0,\"d\":1}");
}

// A key the document leaves out must read as the field's default of a new
// record: a reader fallback that disagrees with the struct shows here.
TEST(FieldSpecJson, EmptyObjectsReadAsNewRecords) {
    Pad pad;
    padFromJson(Parsed("{\"layers\":[{}]}"), pad);
    Pad expected;
    // The document holds one empty layer, so the expected pad needs one default layer too.
    expected.layers.emplace_back();
    EXPECT_EQ(pad, expected);

    Pad bare;
    padFromJson(Parsed("{}"), bare);
    EXPECT_EQ(bare, Pad{});
    EXPECT_EQ(loopTailFromJson(Parsed("{}")), LoopShape{});
    EXPECT_EQ(sampleFromJson(Parsed("{}")), Sample{});
    EXPECT_EQ(sampleFromJson(Parsed("{\"sliceLoops\":[{}],\"slices\":[5]}")).sliceLoops[0], SliceLoop{});
    EXPECT_EQ(programFromJson(Parsed("{}")), Program{});
    Program withSections;
    withSections.padColorsOn = true;  // an object under "padColors" turns them on
    EXPECT_EQ(programFromJson(Parsed("{\"kg\":{},\"midi\":{},\"padColors\":{}}")), withSections);

    Sequence const seq = sequenceFromJson(Parsed("{\"tracks\":[{\"events\":[{}],\"auto\":[{}]}],\"tempo\":[{}]}"));
    ASSERT_EQ(seq.tracks.size(), 1u);
    // A copy, because seq is const and the two lists are emptied below so that the remaining
    // fields can be compared with Track{}.
    Track track = seq.tracks[0];
    ASSERT_EQ(track.events.size(), 1u);
    ASSERT_EQ(track.automation.size(), 1u);
    EXPECT_EQ(track.events[0], NoteEvent{});
    EXPECT_EQ(track.automation[0], AutoEvent{});
    track.events.clear();
    track.automation.clear();
    EXPECT_EQ(track, Track{});
    ASSERT_EQ(seq.tempo.size(), 1u);
    EXPECT_EQ(seq.tempo[0], TempoChange{});

    QLinkSlots slots = defaultQLinks();
    qlinksFromJson(Parsed("[{}]"), slots);
    EXPECT_EQ(slots[0], QLinkSlot{});

    Project project;
    // These values differ from the defaults on purpose: if the reader skipped an empty entry, the
    // old value would stay and the comparison would fail.
    project.returns[0].level = 0.5f;
    project.channels[0].outDest = 1;
    project.buses[0].outBits = 1;
    project.usbOuts[0].pan = 0.5f;
    mixerFromJson(Parsed("{\"returns\":[{}],\"channels\":[{\"i\":0}],\"buses\":[{}],\"usbOuts\":[{}]}"), project);
    EXPECT_EQ(project.returns[0], FxReturn{});
    EXPECT_EQ(project.channels[0], MixChannel{});
    EXPECT_EQ(project.buses[0], MixBus{});
    EXPECT_EQ(project.usbOuts[0], MixOut{});
}

}  // namespace
}  // namespace orvl::test
