/*
 * Checks the exchange of insert effects between the JSON of a mixer strip and the program's FxSlot
 * list, in both directions. effect() and strip() build the JSON, insertsFromStock fills slots from
 * it and insertsToStock writes slots back onto a strip that may already hold entries. The import
 * tests look at which slot an entry reaches and which effect it becomes. The export tests look at
 * what survives from the old strip, what is added and what is dropped, with TestCatalog supplying
 * defaults for parameters a slot leaves unset.
 */
#include "files/xpj/XpjInserts.h"

#include <gtest/gtest.h>

#include "files/FileKinds.h"
#include "plugins/FxCatalog.h"

namespace orvl {
namespace {

using Json = nlohmann::json;

// The index is a Json so that tests can also pass a string or a boolean. Null leaves the member
// out, and the entry then takes the running position. `enable` is the opposite of a slot's bypass.
Json effect(std::string const& name, Json index = nullptr, bool enable = true, std::string const& state = "") {
    Json e = {{"enable", enable}, {"plugin", {{"description", {{"name", name}}}, {"state", state}}}};
    if (!index.is_null())
        e["index"] = index;
    return e;
}

Json strip(Json effects) { return {{"inserts", {{"insertsEnabled", true}, {"effects", std::move(effects)}}}}; }

// Only the parameter at index 5 varies. The import test uses 0.4 and 0.6 to get two different
// effects from the same name.
std::string utilityState(double p5) {
    return juceBase64Encode("VC2!\x01{\"params\":[0,0,0,0,0," + std::to_string(p5) + "]}\x00tail");
}

// An entry without an index goes one past the entry before it. In the first case A takes 2, B
// follows at 3 and C takes 0, which leaves slot 1 untouched.
TEST(XpjInsertsImport, EntriesTakeTheirIndexOrTheRunningPosition) {
    struct Case {
        char const* what;
        Json effects;
        int slots;
        std::vector<std::string> names;  // per slot, "" = left as prepared
    } const cases[] = {
        {"index, none, index", Json::array({effect("A", 2), effect("B"), effect("C", 0)}), 4, {"C", "", "A", "B"}},
        {"beyond two slots", Json::array({effect("A"), effect("B"), effect("C")}), 2, {"A", "B"}},
        {"an index past the end", Json::array({effect("A", 7)}), 2, {"A", ""}},
        {"a reserved entry takes no place",
         Json::array({effect("A"), effect("Color Compressor"), effect("Flex Beat Player"), effect("B")}), 4,
         {"A", "B", "", ""}},
        {"entries without a plug-in", Json::array({Json{{"index", 0}}, 5, effect("A")}), 2, {"A", ""}},
    };
    for (auto const& c : cases) {
        // Fresh slots have an empty id and name, so a slot no entry reached compares equal to "".
        // Each case must list one name per slot.
        std::vector<FxSlot> slots(static_cast<std::size_t>(c.slots));
        insertsFromStock(strip(c.effects), slots);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            EXPECT_EQ(slots[i].name, c.names[i]) << c.what << " slot " << i;
            EXPECT_EQ(slots[i].id, c.names[i].empty() ? "" : "stock") << c.what << " slot " << i;
        }
    }
    // Strips without a list leave the slots as they were.
    for (Json const& s : {Json(3), Json::object(), Json{{"inserts", 1}}, Json{{"inserts", {{"effects", 1}}}}}) {
        std::vector<FxSlot> slots(2);
        // The marker tells a slot that was left alone from one that was cleared.
        slots[0].id = "kept";
        insertsFromStock(s, slots);
        EXPECT_EQ(slots[0].id, "kept");
    }
}

TEST(XpjInsertsImport, NamesBecomeOwnEffectsOrPlaceholders) {
    // byStockName gives a pointer that is followed unchecked, so the name must be one it knows.
    stockfx::Copy const& lp = *stockfx::byStockName("LP Filter");
    Json const effects = Json::array({
        effect("SP1200 ring"),
        effect("AIR Utility", nullptr, true, utilityState(0.4)),
        effect("AIR Utility", nullptr, true, utilityState(0.6)),
        effect("XYZ Comp", nullptr, false),
        effect("LP Filter", nullptr, true, juceBase64Encode(stockfx::make(lp, {0.25f, 0.75f}))),
        effect("LP Filter", nullptr, true, "12.garbage"),
        effect(""),
    });
    // No entry has an index, so slot numbers below match the order of the list.
    std::vector<FxSlot> slots(7);
    insertsFromStock(strip(effects), slots);
    EXPECT_EQ(slots[0].id, "orvelin.vintage");
    ASSERT_FALSE(slots[0].values.empty());
    EXPECT_EQ(slots[0].values[0], (std::pair<std::uint32_t, double>{0, 3.0}));
    EXPECT_EQ(slots[1].id, "stock");
    EXPECT_EQ(slots[1].name, "AIR Utility");
    // The name alone does not decide: with 0.4 the utility stayed a placeholder, with 0.6 it
    // becomes the mono effect.
    EXPECT_EQ(slots[2].id, "orvelin.stereo-to-mono");
    EXPECT_EQ(slots[3].id, "stock");
    EXPECT_EQ(slots[3].name, "XYZ Comp");
    EXPECT_TRUE(slots[3].bypass);
    EXPECT_EQ(slots[4].id, "orvelin.stock.lpf");
    // 0.25 and 0.75 are exact in binary, so the floats in the state compare equal to these
    // doubles.
    EXPECT_EQ(slots[4].values, (std::vector<std::pair<std::uint32_t, double>>{{0, 0.25}, {1, 0.75}}));
    EXPECT_FALSE(slots[4].bypass);
    // A state that can't be read leaves a placeholder under the entry's name, although this effect
    // has a counterpart of its own.
    EXPECT_EQ(slots[5].id, "stock");
    EXPECT_EQ(slots[5].name, "LP Filter");
    EXPECT_EQ(slots[6].name, "Stock");
}

// A catalogue that lists the low-pass copy with defaults, as the stock
// copies will be once they are registered.
struct TestCatalog {
    // Starts empty, so the low-pass added below is the only effect the catalogue knows.
    FxCatalog cat{FxCatalog::Empty{}};
    TestCatalog() {
        auto p = std::make_unique<FxPlugin>();
        p->id = "orvelin.stock.lpf";
        p->params.push_back(FxParam{0, "Freq", "", 0, 1, 0.9});
        // The last value is the default, 0.125, which the export must write when a slot leaves
        // parameter 1 unset.
        p->params.push_back(FxParam{1, "Res", "", 0, 1, 0.125});
        cat.effects.push_back(std::move(p));
    }
};

// Decodes the state of a written entry back to its parameter values. The entry must hold plugin
// and state, because looking up a missing key in a const Json is undefined.
std::vector<float> lpValues(Json const& entry) {
    std::vector<float> v;
    EXPECT_TRUE(stockfx::read(juceBase64Decode(entry["plugin"]["state"].get<std::string>()),
                              *stockfx::byStockName("LP Filter"), v));
    return v;
}

// Of four old entries two survive. Slot 0 still holds its placeholder, so that entry stays; the
// reserved one belongs to no slot and stays too. Slot 1 has an effect with no counterpart and slot
// 3 is empty, so their entries go. Slot 2 adds a new one, which makes three.
TEST(XpjInsertsExport, KeptEntriesNewEntriesAndDroppedOnes) {
    TestCatalog tc;
    Json const keep = effect("XYZ Comp", 0, true, "9.keepthis");
    Json const doomed = effect("Some Synth FX", 1);
    Json const reserved = effect("Colour Compressor");
    Json s = strip(Json::array({keep, reserved, doomed, effect("MPC60", 3)}));
    s["other"] = 1;

    std::vector<FxSlot> slots(4);
    slots[0].id = "stock";
    slots[0].name = "XYZ Comp";
    slots[0].bypass = true;
    slots[1].id = "orvelin.some-own-effect";  // no maker counterpart
    slots[2].id = "orvelin.stock.lpf";
    slots[2].set(0, 0.5);  // parameter 1 left to the default
    slots[3] = FxSlot{};   // emptied
    insertsToStock(s, slots, &tc.cat);

    Json const& out = s["inserts"]["effects"];
    ASSERT_EQ(out.size(), 3u) << out.dump();
    // Only the enable flag may follow the slot's bypass; the state text, unreadable here, has to
    // come through unchanged.
    Json carried = keep;
    carried["enable"] = false;
    EXPECT_EQ(out[0], carried);
    EXPECT_EQ(out[1], reserved);
    Json const& added = out[2];
    EXPECT_EQ(added["index"], 2);
    // The comparison above would also accept 2.0, so the stored type is checked by itself.
    EXPECT_TRUE(added["index"].is_number_integer());
    EXPECT_EQ(added["enable"], true);
    Json const& d = added["plugin"]["description"];
    EXPECT_EQ(d["name"], "LP Filter");
    EXPECT_EQ(d["manufacturerName"], "Akai Professional");
    EXPECT_EQ(d["fileOrIdentifier"], "LP Filter");
    EXPECT_EQ(d["uid"], 0x41435662u);
    EXPECT_EQ(lpValues(added), (std::vector<float>{0.5f, 0.125f}));
    EXPECT_EQ(s["other"], 1);
    EXPECT_EQ(s["inserts"]["insertsEnabled"], true);

    // Without a catalogue entry an unset parameter is written as 0.
    FxCatalog none{FxCatalog::Empty{}};
    Json t = Json::object();
    insertsToStock(t, slots, &none);
    // The low-pass comes first here: the placeholder in slot 0 has no old entry in this empty
    // strip to carry over, so nothing is written for it.
    EXPECT_EQ(lpValues(t["inserts"]["effects"][0]), (std::vector<float>{0.5f, 0.0f}));
}

TEST(XpjInsertsExport, AnExistingStockStateIsPatchedInPlace) {
    stockfx::Copy const& lp = *stockfx::byStockName("LP Filter");
    // The extra bytes after the parameters show whether the export changes the old block or builds
    // a new one.
    std::string const block = stockfx::make(lp, {0.1f, 0.2f}) + "extra";
    Json s = strip(Json::array({effect("LP Filter", nullptr, true, juceBase64Encode(block))}));
    s["inserts"]["effects"][0]["plugin"]["presetName"] = "Mine";
    std::vector<FxSlot> slots(4);
    // The slots must come from the same strip, so that slot 0 matches the entry that is then
    // written back.
    insertsFromStock(s, slots);
    slots[0].set(1, 0.75);
    slots[0].bypass = true;
    TestCatalog tc;
    insertsToStock(s, slots, &tc.cat);
    Json const& e = s["inserts"]["effects"][0];
    std::string const now = juceBase64Decode(e["plugin"]["state"].get<std::string>());
    // Parameter 0 keeps its 0.1, parameter 1 changes from 0.2 to 0.75, and the trailing bytes are
    // still there.
    EXPECT_EQ(now, stockfx::make(lp, {0.1f, 0.75f}) + "extra");
    EXPECT_EQ(e["plugin"]["presetName"], "Mine");
    EXPECT_EQ(e["enable"], false);
    // The entry had no index before; the export writes the position it took.
    EXPECT_EQ(e["index"], 0);
}

TEST(XpjInsertsExport, StripsWithoutInsertsAndMalformedOnes) {
    std::vector<FxSlot> nothing(4);
    Json plain = {{"volume", 0.5}};
    insertsToStock(plain, nothing);
    // With nothing to write, no empty "inserts" member may be added, and a null strip below stays
    // null.
    EXPECT_EQ(plain, (Json{{"volume", 0.5}}));
    Json null;
    insertsToStock(null, nothing);
    EXPECT_TRUE(null.is_null());

    std::vector<FxSlot> one(2);
    one[1] = stockfx::slotFor(*stockfx::byStockName("AIR Delay"), std::vector<float>(10, 0.5f));
    FxCatalog none{FxCatalog::Empty{}};
    // Now there is an effect to write, so the null strip becomes an object with its inserts
    // enabled.
    insertsToStock(null, one, &none);
    EXPECT_EQ(null["inserts"]["insertsEnabled"], true);
    ASSERT_EQ(null["inserts"]["effects"].size(), 1u);
    EXPECT_EQ(null["inserts"]["effects"][0]["plugin"]["description"]["fileOrIdentifier"], "MPC:AIR Delay");

    Json const bad[] = {
        Json("a string strip"),
        strip(Json::array({effect("A", "two")})),
        strip(Json::array({Json{{"plugin", {{"description", 7}}}}})),
        strip(Json::array({Json{{"plugin", {{"description", {{"name", 7}}}}}}})),
    };
    for (Json const& b : bad) {
        // The call changes its argument and b is const, so each run works on a copy. The cases put
        // a wrong type in turn at the strip, the index, the description and the name.
        Json copy = b;
        EXPECT_THROW(insertsToStock(copy, one, &none), nlohmann::json::exception) << b.dump();
    }
    // A boolean index counts as 1.
    Json boolIndex = strip(Json::array({effect("AIR Delay", true)}));
    insertsToStock(boolIndex, one, &none);
    // The old entry counts as slot 1's, so it is reused and no second one is added. Its index must
    // now be a number, since a boolean does not compare equal to 1 in this library.
    ASSERT_EQ(boolIndex["inserts"]["effects"].size(), 1u);
    EXPECT_EQ(boolIndex["inserts"]["effects"][0]["index"], 1);
}

}  // namespace
}  // namespace orvl
