/*
 * Checks how the eighty QLink slots are written as JSON and read back, with a bit mask telling
 * which banks are in use. Ten banks hold eight slots each, so slot i is in bank i / 8. Tests read
 * small arrays over defaultQLinks() and compare single slots. Reading a parsed value throws on a
 * wrong type, while the text readers return false and leave their outputs unchanged.
 */
#include <gtest/gtest.h>

#include "ProjectJsonTestUtil.h"
#include "files/QLinkJson.h"

namespace orvl::test {
namespace {

std::string objects(int n, std::string const& each) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            s += ',';
        s += each;
    }
    return s + "]";
}

TEST(QLinkJson, NewProjectSlotsWriteOnlyWhatDiffers) {
    Json const a = qlinksToJson(defaultQLinks());
    ASSERT_EQ(a.size(), 80u);
    EXPECT_EQ(a[0], Json::parse("{\"t\":1}"));
    EXPECT_EQ(a[1], Json::parse("{\"t\":13}"));
    EXPECT_EQ(a[2], Json::parse("{\"set\":1,\"t\":13}"));
    EXPECT_EQ(a[9], Json::parse("{\"t\":0}"));
    QLinkSlot q{3, true, 4, 5, 6, 2, 77, 0.25f, 0.75f};
    // Only the first slot is given; the rest are blank, not the new-project layout, so the second
    // writes t 0 instead of 13.
    EXPECT_EQ(qlinksToJsonText({q}).substr(0, 86),
              "[{\"fx\":2,\"hi\":0.75,\"idx\":6,\"lo\":0.25,\"on\":true,\"pad\":4,\"set\":77,\"t\":3,\"trk\":5},{\"t\":0}");
}

TEST(QLinkJson, SlotValuesAreLimited) {
    struct Case {
        char const* slot;
        QLinkSlot want;
    };
    // Members run t, on, pad, trk, idx, fx, set, lo, hi. Values out of range move to the nearest
    // end, as pad 300 to 127. A key left out becomes blank and does not keep the slot's former
    // value: the second case turns t from 1 to 0.
    Case const cases[] = {
        {"{\"t\":99,\"pad\":300,\"hi\":2}", {30, false, 127, -1, 0, 0, 0, 0.0f, 1.0f}},
        {"{\"pad\":-5}", {0, false, -1, -1, 0, 0, 0, 0.0f, 1.0f}},
        {"{\"t\":-4,\"trk\":200,\"idx\":999,\"fx\":7,\"set\":9999,\"lo\":-1,\"on\":true}", {0, true, -1, 127, 127, 3, 4095, 0.0f, 1.0f}},
    };
    for (Case const& c : cases) {
        QLinkSlots slots = defaultQLinks();
        qlinksFromJson(Parsed(std::string("[") + c.slot + "]"), slots);
        EXPECT_EQ(slots[0], c.want) << c.slot;
        EXPECT_EQ(slots[1], defaultQLinks()[1]);
    }
}

TEST(QLinkJson, OlderOneBankForms) {
    QLinkSlots slots = defaultQLinks();
    qlinksFromJson(Parsed(objects(8, "{\"t\":5}")), slots);
    for (int bank = 0; bank < 10; ++bank) {
        EXPECT_EQ(slots[static_cast<std::size_t>(bank * 8)].t, 5) << bank;
        EXPECT_EQ(slots[static_cast<std::size_t>(bank * 8 + 4)].t, 5) << bank;
        if (bank > 0) {
            EXPECT_EQ(slots[static_cast<std::size_t>(bank * 8 + 1)].t, 0) << bank;
        }
    }
    slots = defaultQLinks();
    // Nine elements are not a one-bank form, so nothing is copied to later banks and slot 16 keeps
    // its default.
    qlinksFromJson(Parsed(objects(9, "{\"t\":5}")), slots);
    EXPECT_EQ(slots[16].t, 1);

    // Elements 0 to 7 fill bank 0; the other eighteen go to banks 1 to 3, passing over places 0
    // and 4, which hold copies. So element 8 lands in slot 9, element 11 in slot 13 and element 25
    // in slot 31.
    std::string form26 = "[";
    for (int i = 0; i < 26; ++i)
        form26 += (i > 0 ? ",{\"idx\":" : "{\"idx\":") + std::to_string(i) + ",\"t\":2}";
    form26 += "]";
    slots = defaultQLinks();
    qlinksFromJson(Parsed(form26), slots);
    EXPECT_EQ(slots[9].idx, 8);
    EXPECT_EQ(slots[13].idx, 11);
    EXPECT_EQ(slots[31].idx, 25);
    EXPECT_EQ(slots[8].idx, 0);  // a copy of slot 0
    EXPECT_EQ(slots[72].t, 2);
}

TEST(QLinkJson, ElementsThatAreNotObjectsKeepTheirSlots) {
    QLinkSlots slots = defaultQLinks();
    qlinksFromJson(Parsed("[5,{\"t\":3},null]"), slots);
    EXPECT_EQ(slots[0], defaultQLinks()[0]);
    EXPECT_EQ(slots[1].t, 3);
    EXPECT_EQ(slots[2], defaultQLinks()[2]);
    EXPECT_THROW(qlinksFromJson(Parsed("[{\"t\":\"1\"}]"), slots), nlohmann::json::type_error);
}

TEST(QLinkJson, TextForms) {
    QLinkSlots slots = defaultQLinks();
    EXPECT_FALSE(qlinksFromJsonText("{\"t\":1}", slots));
    EXPECT_FALSE(qlinksFromJsonText("[{\"t\":1},{\"on\":1}]", slots));
    EXPECT_FALSE(qlinksFromJsonText("[", slots));
    EXPECT_EQ(slots, defaultQLinks());
    EXPECT_TRUE(qlinksFromJsonText("[{\"t\":7}]", slots));
    EXPECT_EQ(slots[0].t, 7);
}

TEST(QLinkJson, DefaultFile) {
    QLinkSlots const fresh = defaultQLinks();
    EXPECT_EQ(qlinkDefaultToJsonText(fresh, 0).substr(0, 22), "{\"banksOn\":1,\"qlinks\":");
    EXPECT_EQ(qlinkDefaultToJsonText(fresh, 0xFFFF).substr(0, 25), "{\"banksOn\":1023,\"qlinks\":");

    struct Case {
        std::string text;
        bool ok;
        int mask;
    };
    std::string const changed = "[{\"t\":1},{},{},{},{},{},{},{},{},{\"t\":3}]";
    // Bank 0 always counts, so 6 reads as 7. Without an integer banksOn the mask comes from the
    // slots: slot 9 differs, giving 1 + 2 = 3. A refused text leaves the 99.
    Case const cases[] = {
        {"{\"banksOn\":6,\"qlinks\":[]}", true, 7},
        {"{\"banksOn\":6.0,\"qlinks\":" + changed + "}", true, 3},
        {"{\"banksOn\":\"6\",\"qlinks\":[]}", true, 1},
        {"{\"qlinks\":" + changed + "}", true, 3},
        {changed, true, 3},
        {"{\"banksOn\":6}", false, 99},
        {"{\"banksOn\":6,\"qlinks\":{}}", false, 99},
        {"{\"qlinks\":[{\"t\":[]}]}", false, 99},
        {"7", false, 99},
        {"not json", false, 99},
    };
    for (Case const& c : cases) {
        QLinkSlots slots = fresh;
        std::uint16_t mask = 99;
        EXPECT_EQ(qlinkDefaultFromJsonText(c.text, slots, mask), c.ok) << c.text;
        EXPECT_EQ(mask, c.mask) << c.text;
        if (!c.ok) {
            EXPECT_EQ(slots, fresh) << c.text;
        }
    }
    QLinkSlots slots = fresh;
    std::uint16_t mask = 0;
    slots[79].on = true;
    // 0x0205 names banks 0, 2 and 9. Bank 2 has no changed slot, so its bit can only come from the
    // stored mask.
    ASSERT_TRUE(qlinkDefaultFromJsonText(qlinkDefaultToJsonText(slots, 0x0205), slots, mask));
    EXPECT_EQ(mask, 0x0205);
    EXPECT_TRUE(slots[79].on);
}

// Bit 0 is set even when nothing differs. Slot 44 is in bank 5, which adds 32.
TEST(QLinkJson, BanksInUse) {
    QLinkSlots slots = defaultQLinks();
    EXPECT_EQ(qlinkBanksInUse(slots), 1);
    slots[2].t = 0;
    EXPECT_EQ(qlinkBanksInUse(slots), 1);
    slots[9].t = 3;
    EXPECT_EQ(qlinkBanksInUse(slots), 3);
    slots[79].on = true;
    EXPECT_EQ(qlinkBanksInUse(slots), 3 + 512);
    slots = defaultQLinks();
    slots[44].hi = 0.5f;
    EXPECT_EQ(qlinkBanksInUse(slots), 1 + 32);
}

}  // namespace
}  // namespace orvl::test
