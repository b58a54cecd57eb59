/*
 * Checks the conversion between an effect's list of values and the binary state that stores it.
 * There are two layouts: a map of named entries, and an 80-byte header followed by bare float
 * slots. A row of the copies() table, found by name or id, tells make, read and patch which layout
 * and names apply, and slotFor turns the values read into numbered parameters. Where the format
 * itself is tested, the small helpers spell out the expected bytes, so a mistake in make can't
 * confirm itself.
 */
#include "fx/stock/StockFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace orvl {
namespace {

using namespace stockfx;

// Little-endian pieces for states written out by hand.
std::string u64(std::uint64_t v) {
    // Shifting the value puts the low byte first whatever the byte order of the host.
    std::string s;
    for (int b = 0; b < 8; ++b)
        s.push_back(static_cast<char>(v >> (8 * b)));
    return s;
}
std::string u32(std::uint32_t v) { return u64(v).substr(0, 4); }
std::string f32(float f) {
    // Copies the bits instead of converting the number, so NaN and infinity can be written into a
    // state too.
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return u32(bits);
}
// A map entry is an 8-byte name length, the name without a terminator, and a 4-byte value.
std::string entry(std::string const& name, float v) { return u64(name.size()) + name + f32(v); }
// The length is given because the text holds zero bytes, at which a plain C string would end.
std::string const kTrailer = std::string("Init\0PRESETNAME\5\0\0\0", 19);
// The head takes 9 + 8 = 17 bytes, so the first entry starts at offset 17.
std::string mapHead(std::uint64_t n) { return std::string("ACVS\0\0\0\0\1", 9) + u64(n); }

Copy const& row(char const* name) {
    Copy const* c = byStockName(name);
    EXPECT_NE(c, nullptr) << name;
    return *c;
}

TEST(StockFxTable, RowsAreUniqueAndFoundByEitherColumn) {
    auto const& t = copies();
    ASSERT_EQ(t.size(), 84u);
    std::set<std::string> names, ids;
    for (Copy const& c : t) {
        EXPECT_TRUE(names.insert(c.stockName).second) << c.stockName;
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
        EXPECT_EQ(std::string(c.id).rfind("orvelin.stock.", 0), 0u) << c.id;
        // Compares addresses: both lookups must return the table's own row, not a copy of it.
        EXPECT_EQ(byStockName(c.stockName), &c);
        EXPECT_EQ(byId(c.id), &c);
    }
    EXPECT_EQ(t[29].stockName, std::string("AIR Soft Clipper"));
    EXPECT_EQ(t[30].stockName, std::string("LP Filter"));
    EXPECT_EQ(byStockName(""), nullptr);
    EXPECT_EQ(byStockName("lp filter"), nullptr);
    EXPECT_EQ(row("Reverb Out Gate").names.back(), std::string("OutGate"));
    EXPECT_EQ(row("AIR Limiter").valueCount(), 5u);
    EXPECT_EQ(row("AIR Channel Strip").valueCount(), 42u);
    EXPECT_EQ(row("AIR Compressor").uid, 0x61464370u);
}

TEST(StockFxMake, MapAndSlotStatesByteForByte) {
    // Two values make three entries, because an empty name with value 0 comes first. The size adds
    // up as 17 + 12 + 16 + 15 + 19 = 79.
    std::string const lp = std::string("ACVS\0\0\0\0", 8) + '\1' + u64(3) + entry("", 0) + entry("Freq", 0.25f) +
                           entry("Res", 0.75f) + kTrailer;
    ASSERT_EQ(lp.size(), 79u);
    EXPECT_EQ(make(row("LP Filter"), {0.25f, 0.75f}), lp);

    std::string delay(80, '\0');
    delay.replace(0, 4, "ACVS");
    delay.replace(8, 9, "AIR Delay");
    // The last header field, at offset 76, is the number of float slots, here 10. The total is 80
    // + 40 + 19 = 139 bytes.
    delay.replace(72, 8, u32(1) + u32(10));
    std::string values, zeros;
    std::vector<float> ten;
    for (int i = 0; i < 10; ++i) {
        ten.push_back(0.1f * static_cast<float>(i));
        values += f32(ten.back());
        zeros += f32(0);
    }
    ASSERT_EQ((delay + values + kTrailer).size(), 139u);
    EXPECT_EQ(make(row("AIR Delay"), ten), delay + values + kTrailer);
    // A list of the wrong length is not cut or padded: make ignores it whole and writes zeros.
    std::vector<float> nine(ten.begin(), ten.end() - 1), eleven = ten;
    eleven.push_back(1);
    EXPECT_EQ(make(row("AIR Delay"), nine), delay + zeros + kTrailer);
    EXPECT_EQ(make(row("AIR Delay"), eleven), delay + zeros + kTrailer);
    EXPECT_EQ(trailer(), kTrailer);
}

TEST(StockFxMake, EntriesSortByNameAndOnlySpacyLacksTheEmptyOne) {
    auto namesOf = [](std::string const& state) {
        std::vector<MapEntry> e;
        EXPECT_TRUE(parseMap(state, e));
        std::vector<std::string> n;
        for (auto const& x : e)
            n.push_back(x.name);
        return n;
    };
    EXPECT_EQ(namesOf(make(row("Reverb Spacy"), {})),
              (std::vector<std::string>{"Decay", "Diffus", "Dnsity", "DryWet", "Early", "Hi Cut", "Lo Cut", "PreDel"}));
    EXPECT_EQ(namesOf(make(row("PEQ 4-Band"), {})),
              (std::vector<std::string>{"", "Freq1", "Freq2", "Freq3", "Freq4", "Gain1", "Gain2", "Gain3", "Gain4",
                                        "Q1", "Q2", "Q3", "Q4"}));
    // The limiter's fifth value fills its last two slots.
    std::string const lim = make(row("AIR Limiter"), {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
    // Offset 76 holds the slot count, 6 for only five values, and the floats follow at 80.
    EXPECT_EQ(lim.substr(76, 4 + 24), u32(6) + f32(0.1f) + f32(0.2f) + f32(0.3f) + f32(0.4f) + f32(0.5f) + f32(0.5f));
}

TEST(StockFxParseMap, BoundsOfCountsAndNames) {
    std::string bigName(256, 'n');
    // The limits are 256 bytes for a name and 4096 entries, each tried at the limit and one past
    // it. The truncated states miss a single byte, of the 17-byte head or of the last value.
    struct Case {
        char const* what;
        std::string state;
        bool ok;
    } const cases[] = {
        {"empty map", mapHead(0), true},
        {"a 256-byte name", mapHead(1) + entry(bigName, 1), true},
        {"a 257-byte name", mapHead(1) + entry(bigName + "n", 1), false},
        {"4097 entries", mapHead(4097), false},
        {"16 bytes", mapHead(0).substr(0, 16), false},
        {"last value cut short", (mapHead(1) + entry("Freq", 1)).substr(0, 17 + 8 + 4 + 3), false},
        {"fewer entries than announced", mapHead(2) + entry("Freq", 1), false},
        {"not a map", std::string("ACVS\0\0\0\0\2", 9) + u64(0), false},
        {"a count near 2^64", mapHead(~0ull), false},
    };
    for (auto const& c : cases) {
        std::vector<MapEntry> e;
        EXPECT_EQ(parseMap(c.state, e), c.ok) << c.what;
    }
    std::string thousands = mapHead(4096);
    for (int i = 0; i < 4096; ++i)
        thousands += entry("", 0);
    std::vector<MapEntry> e{{"kept", 0}};
    EXPECT_TRUE(parseMap(thousands, e));
    EXPECT_EQ(e.size(), 4097u);  // appended, not cleared
    // The offset points at the value, not at the entry: past the 17-byte head, the 8-byte length
    // and an empty name.
    EXPECT_EQ(e[1].offset, 17u + 8u);
}

TEST(StockFxRead, ValuesAreClampedAndTheLastEntryOfANameWins) {
    float const inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> v;
    // Values come back in the row's order, Freq before Res, and names the row doesn't have are
    // skipped. The later Res wins, and its infinity reads as 0, where the earlier 1.5 would have
    // been clamped to 1.
    ASSERT_TRUE(read(mapHead(5) + entry("Res", 1.5f) + entry("Odd", 0.3f) + entry("Freq", -0.2f) + entry("Res", inf) +
                         entry("", 0.9f) + kTrailer,
                     row("LP Filter"), v));
    EXPECT_EQ(v, (std::vector<float>{0.0f, 0.0f}));
    ASSERT_TRUE(read(mapHead(1) + entry("Freq", 1.5f), row("HP Filter"), v));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], 1.0f);
    // A name missing from the map reads as NaN, which keeps it apart from a stored 0.
    EXPECT_TRUE(std::isnan(v[1]));

    ASSERT_TRUE(read(mapHead(0), row("LP Filter"), v));
    EXPECT_TRUE(slotFor(row("LP Filter"), v).values.empty());

    // Slot states: header checks, exact length, the limiter's map.
    std::string lim = make(row("AIR Limiter"), {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
    // Spoils only the sixth slot. The fifth value then reads as 0, so it is taken from the last of
    // its two slots.
    lim.replace(80 + 20, 4, f32(nan));
    ASSERT_TRUE(read(lim.substr(0, 80 + 24), row("AIR Limiter"), v));
    EXPECT_EQ(v, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.0f}));
    EXPECT_FALSE(read(lim.substr(0, 80 + 23), row("AIR Limiter"), v));

    std::string comp = make(row("AIR Compressor"), std::vector<float>(7, 0.5f));
    EXPECT_TRUE(read(comp, row("AIR Compressor"), v));
    // The field at 72 must match the row: the delay's state has 1 there, but the compressor's is
    // refused with it.
    comp.replace(72, 4, u32(1));
    EXPECT_FALSE(read(comp, row("AIR Compressor"), v));
    EXPECT_FALSE(read(make(row("AIR Delay"), {}), row("AIR Reverb"), v));
    EXPECT_FALSE(read("", row("AIR Delay"), v));
}

TEST(StockFxSlot, FiniteValuesBecomeParameters) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    // A parameter's number is its place in the list, so the NaN leaves a gap and 0.25 keeps number
    // 2. The fourth value is finite, yet yields no parameter.
    FxSlot const s = slotFor(row("Delay Analog"), {0.5f, nan, 0.25f, 0.75f});
    EXPECT_EQ(s.id, "orvelin.stock.delay-analog");
    EXPECT_EQ(s.name, "Delay Analog");
    EXPECT_FALSE(s.bypass);
    EXPECT_EQ(s.values, (std::vector<std::pair<std::uint32_t, double>>{{0, 0.5}, {2, 0.25}}));
}

TEST(StockFxPatch, WritesInPlaceAndRefusesWhatItCannotHold) {
    // Two entries of one name both take the value; every other byte stays.
    std::string const before = mapHead(4) + entry("Res", 0) + entry("Zed", 0.3f) + entry("Freq", 0) + entry("Res", 0) +
                               "tail bytes";
    std::string s = before;
    ASSERT_TRUE(patch(s, row("LP Filter"), {0.25f, 0.5f}));
    EXPECT_EQ(s, mapHead(4) + entry("Res", 0.5f) + entry("Zed", 0.3f) + entry("Freq", 0.25f) + entry("Res", 0.5f) +
                     "tail bytes");
    s = before;
    EXPECT_FALSE(patch(s, row("LP Filter"), {0.25f}));
    // Thirty bytes end inside the first entry's value. A refused patch must leave the string as it
    // was.
    std::string broken = before.substr(0, 30);
    EXPECT_FALSE(patch(broken, row("LP Filter"), {0.25f, 0.5f}));
    EXPECT_EQ(broken, before.substr(0, 30));

    // Slot states: no header check, values as given, the map fills both slots.
    std::string lim(80 + 24, 'x');
    // Unlike read, patch doesn't clamp: 2 to 5 are stored as they are.
    ASSERT_TRUE(patch(lim, row("AIR Limiter"), {1, 2, 3, 4, 5}));
    EXPECT_EQ(lim.substr(0, 80), std::string(80, 'x'));
    EXPECT_EQ(lim.substr(80), f32(1) + f32(2) + f32(3) + f32(4) + f32(5) + f32(5));
    std::string shortState(80 + 23, 'x');
    EXPECT_FALSE(patch(shortState, row("AIR Limiter"), {1, 2, 3, 4, 5}));
    // Six values are refused although the state has six slots, since the count must match the
    // row's five values.
    EXPECT_FALSE(patch(lim, row("AIR Limiter"), {1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace orvl
