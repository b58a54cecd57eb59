/*
 * Checks how effect slots and chains of slots turn into JSON and back. A slot is written as an
 * object, or as null when it is empty, with its binary state as base64 text. The reader also takes
 * an older array form, whose effect number is mapped to an id by fxid::fromLegacy. Chain readers
 * write into slots that already exist, so what the array does not reach keeps its contents.
 */
#include <gtest/gtest.h>

#include "ProjectJsonTestUtil.h"
#include "files/ProjectJsonFx.h"
#include "plugins/FxSlots.h"

namespace orvl::test {
namespace {

FxSlot read(char const* text) { return fxSlotFromJson(Parsed(text)); }

// The first slot shows that "values" is written even when empty, while bypass, scBus, settings,
// preset and state appear only once they are set.
TEST(FxSlotJson, SlotsAndChainsAsWritten) {
    EXPECT_EQ(fxSlotToJson(FxSlot{}), nullptr);
    FxSlot s;
    s.id = "orvelin.delay";
    s.name = "Delay";
    EXPECT_EQ(fxSlotToJson(s), Json::parse("{\"id\":\"orvelin.delay\",\"name\":\"Delay\",\"values\":[]}"));
    s.bypass = true;
    s.scBus = 2;
    s.settings = true;
    s.preset = "Wide";
    // Values are written in the order they were set, not by number, so 4 comes before 1.
    s.set(4, 0.5);
    s.set(1, -2.0);
    // The length is given because the first byte is zero and a plain C string would end there. The
    // bytes 00 ff 10 split into the six-bit groups 0, 15, 60 and 16, which are the letters "AP8Q".
    s.state = std::string("\x00\xff\x10", 3);
    EXPECT_EQ(fxSlotToJson(s), Json::parse("{\"id\":\"orvelin.delay\",\"name\":\"Delay\",\"bypass\":true,\"scBus\":2,"
                                           "\"settings\":true,\"preset\":\"Wide\",\"values\":[[4,0.5],[1,-2.0]],\"state\":\"AP8Q\"}"));
    EXPECT_EQ(fxSlotFromJson(Parsed(fxSlotToJson(s))), s);

    std::array<FxSlot, 4> chain;
    // Empty slots are written as null rather than skipped, since the place in the array is the
    // only record of a slot's position.
    chain[3] = s;
    Json const a = fxChainToJson(chain);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], nullptr);
    EXPECT_EQ(a[3]["id"], "orvelin.delay");
}

TEST(FxSlotJson, ReaderClampsAndSkips) {
    EXPECT_EQ(read("{\"id\":\"a\",\"scBus\":9}").scBus, 4);
    EXPECT_EQ(read("{\"id\":\"a\",\"scBus\":-3}").scBus, 0);
    // A repeated number keeps a single entry and the last value wins.
    EXPECT_EQ(read("{\"id\":\"a\",\"values\":[[3,0.5],[3,0.7]]}").values, (decltype(FxSlot::values){{3, 0.7}}));
    // An entry counts only as a pair of two numbers; others are skipped without failing the slot.
    EXPECT_TRUE(read("{\"id\":\"a\",\"values\":[[1,2,3],[\"1\",2],5,[1]]}").values.empty());
    EXPECT_TRUE(read("{\"id\":\"a\",\"state\":5}").state.empty());
    for (char const* v : {"null", "5", "\"x\"", "true"})
        EXPECT_EQ(read(v), FxSlot{}) << v;
    // A wrong kind in one of these keys throws, unlike a bad "values" entry or "state", which is
    // ignored.
    for (char const* doc : {"{\"id\":5}", "{\"name\":[]}", "{\"preset\":1}", "{\"bypass\":1}", "{\"settings\":\"y\"}", "{\"scBus\":\"1\"}"})
        EXPECT_THROW(read(doc), nlohmann::json::type_error) << doc;
}

TEST(FxSlotJson, StateBase64) {
    struct Case {
        std::string bytes;
        char const* text;
    };
    Case const cases[] = {{"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
                          {std::string("\0\0\0", 3), "AAAA"}};
    for (Case const& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes);
    }
    // Line breaks, spaces and "=" are skipped wherever they stand, so "=" does not end the data.
    EXPECT_EQ(base64Decode("Y W\nJj"), "abc");
    EXPECT_EQ(base64Decode("Y=W=J=j"), "abc");
    EXPECT_EQ(base64Decode("YWJjZ"), "abc");  // bits left at the end are dropped
}

TEST(FxSlotJson, LegacyArrayForm) {
    // The catalogue is empty here, so make() gives the id as the name and no values.
    FxSlot const reverb = read("[10,true,[0.5,\"x\",0.25]]");
    FxSlot want = fxp::make("orvelin.reverb", false);
    want.bypass = true;
    want.set(0, 0.5);
    want.set(2, 0.25);
    EXPECT_EQ(reverb, want);
    // Only a real true sets bypass in this form; the number 1 is ignored instead of throwing.
    EXPECT_EQ(read("[10,1,[]]").bypass, false);
    // An unknown number, a missing values array or a number given as text leaves the slot empty.
    for (char const* empty : {"[0,false,[]]", "[22,false,[]]", "[-1,false,[]]", "[10,false]", "[\"10\",false,[]]"})
        EXPECT_EQ(read(empty), FxSlot{}) << empty;
    // The fourth element is used only for number 21, and only when it is a string.
    EXPECT_EQ(read("[21,false,[],\"Tape Echo\"]").name, "Tape Echo");
    EXPECT_EQ(read("[21,false,[],5]").name, fxp::make("stock", false).name);
    EXPECT_EQ(read("[11,false,[],\"ignored\"]").name, fxp::make("orvelin.delay", false).name);
}

// Numbers 1 to 21 are the known range; those tested outside it give an empty id, which reads as an
// empty slot.
TEST(FxSlotJson, LegacyEffectNumbers) {
    EXPECT_EQ(fxid::fromLegacy(0), "");
    EXPECT_EQ(fxid::fromLegacy(1), "orvelin.stereo-to-mono");
    EXPECT_EQ(fxid::fromLegacy(8), "orvelin.compressor");
    EXPECT_EQ(fxid::fromLegacy(16), "orvelin.bit-crusher");
    EXPECT_EQ(fxid::fromLegacy(20), "orvelin.tape");
    EXPECT_EQ(fxid::fromLegacy(21), "stock");
    EXPECT_EQ(fxid::fromLegacy(22), "");
    EXPECT_EQ(fxid::fromLegacy(-5), "");
}

TEST(FxSlotJson, ChainsReplaceOnlyWhatTheArrayReaches) {
    std::array<FxSlot, 4> slots;
    for (FxSlot& s : slots)
        s.id = "old";
    // null empties slot 1, while slots 2 and 3 lie past the end of the array and are left alone.
    fxChainFromJson(Parsed("[{\"id\":\"a\"},null]"), slots);
    EXPECT_EQ(slots[0].id, "a");
    EXPECT_TRUE(slots[1].empty());
    EXPECT_EQ(slots[2].id, "old");
    fxChainFromJson(Parsed("[{\"id\":\"1\"},{\"id\":\"2\"},{\"id\":\"3\"},{\"id\":\"4\"},{\"id\":\"5\"},{\"id\":\"6\"}]"), slots);
    EXPECT_EQ(slots[3].id, "4");
    std::array<FxSlot, 2> pair{slots[0], slots[1]};
    // An object in place of the array changes neither slot.
    fxPairFromJson(Parsed("{\"id\":\"x\"}"), pair);
    EXPECT_EQ(pair[0].id, "1");
}

}  // namespace
}  // namespace orvl::test
