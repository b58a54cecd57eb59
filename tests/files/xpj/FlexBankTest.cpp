/*
 * Checks how a Flex Beat bank is read, first from plain text and then out of a whole project file.
 * Envelope points are packed into binary and written as hex, wrapped in numbered slots and joined
 * to a bank, so a case can spoil one part and leave the rest valid. The parser tests take that
 * text directly. The last test encodes it as a plugin state in a gzipped project and loads it by
 * path.
 */
#include "files/xpj/FlexBank.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TempRoots.h"
#include "files/FileKinds.h"
#include "files/xpj/XpjTestUtil.h"

namespace orvl {
namespace {

// Bytes are taken as unsigned char because a negative char would index before the digits: 0xA7
// gives 10 and 7, so "A7".
std::string hexOf(std::string const& bytes) {
    static char const* digits = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : bytes) {
        h.push_back(digits[c >> 4]);
        h.push_back(digits[c & 15]);
    }
    return h;
}

// Copies the bytes in memory order, which is little-endian only on a little-endian machine: there
// the 32-bit value 1 becomes 01 00 00 00.
template <class T>
std::string le(T v) {
    std::string s(sizeof v, '\0');
    std::memcpy(s.data(), &v, sizeof v);
    return s;
}

// The step is the distance from the point before, not a position. Just the low byte of shape is
// written.
struct Pt {
    double step, value;
    float curve;
    int shape;
};

// Lies outside the 32-bit range, so a case can ask for any count the field can hold, negative ones
// included.
constexpr std::int64_t kPointsGiven = -(1ll << 40);

// Eight zero bytes, a 32-bit count, then 24 bytes a point (8 + 8 + 4 + 1 and 3 of padding).
// Without points that is 12 bytes, or 24 hex digits. A count given by the caller is written as it
// is, whatever the number of points.
std::string envData(std::vector<Pt> const& pts, std::int64_t count = kPointsGiven) {
    std::string b(8, '\0');
    b += le<std::int32_t>(static_cast<std::int32_t>(count == kPointsGiven ? static_cast<std::int64_t>(pts.size()) : count));
    for (Pt const& p : pts)
        b += le(p.step) + le(p.value) + le(p.curve) + std::string(1, static_cast<char>(p.shape)) + std::string(3, '\0');
    return hexOf(b);
}

// The inner text starts inside the opening tag and must close it itself: ">" alone makes a slot
// with no name and no envelopes.
std::string slot(int n, std::string const& inner) {
    return "<GBSLOT slot=\"" + std::to_string(n) + "\" " + inner + "</GBSLOT>";
}

std::string bank(int slots, std::string const& extra = "") {
    std::string x = "<?xml?><FLEXBEAT>";
    for (int i = 0; i < slots; ++i)
        x += slot(i, "name=\"P" + std::to_string(i) + "\"><Env data=\"" + envData({}) + "\"/>");
    return x + extra + "</FLEXBEAT>";
}

TEST(FlexBank, SlotCountsDecideTheResult) {
    struct Case {
        char const* what;
        std::string text;
        bool ok;
    } const cases[] = {
        {"16 slots", bank(16), true},
        {"15 slots", bank(15), false},
        {"one slot twice", bank(16, slot(3, ">")), false},
        {"slots 16 and -1 not counted", bank(16, slot(16, ">") + slot(-1, ">")), true},
        {"a G in one value", bank(16, slot(2, "><Env data=\"00G0\"/>")), false},
        {"a count past the block", bank(15) + slot(15, "><Env data=\"" + envData({}, 1) + "\"/>"), false},
        {"a count near 2^31", bank(15) + slot(15, "><Env data=\"" + envData({}, 0x7FFFFFFF) + "\"/>"), false},
        {"a negative count", bank(15) + slot(15, "><Env data=\"" + envData({}, -2) + "\"/>"), false},
        {"an infinite value", bank(15) + slot(15, "><Env data=\"" + envData({{0, 1.0 / 0.0, 0, 0}}) + "\"/>"), false},
        {"short", "<GBSLOT", false},
    };
    for (auto const& c : cases) {
        FlexBank b;
        EXPECT_EQ(flex::parseBank(c.text, b), c.ok) << c.what;
    }
}

TEST(FlexBank, PointsNamesAndEnabledFlags) {
    std::string const env = envData({{0.5, 0.2, 0.5f, 3}, {0.5, 1.2, -3.0f, 10}, {1.0, -1.0, 0.0f, 255}});
    // The last two slots are appended behind the closing FLEXBEAT tag, and the parser still has to
    // find them.
    std::string text = bank(14);
    text += slot(14, "name=\"Gate\"><Env data=\"" + env + "\" enabled=\"false\"/><Env data=\"" + env +
                         "\"/> enabled=\"false\"");
    text += slot(15, ">");
    FlexBank b;
    ASSERT_TRUE(flex::parseBank(text, b));
    flex::Preset const& p = b[14];
    EXPECT_EQ(p.name, "Gate");
    ASSERT_EQ(p.time.points.size(), 3u);
    // Steps add up: 0.5 + 0.5 = 1.0, and 1.0 more gives 2.0 for the third point.
    EXPECT_EQ(p.time.points[1].x, 1.0);
    EXPECT_EQ(p.time.points[2].x, 2.0);
    // Values are held to 0..1 and curves to -1..1, so 1.2 becomes 1.0, -1.0 becomes 0.0 and a
    // curve of -3 becomes -1.
    EXPECT_EQ(p.time.points[1].y, 1.0);
    EXPECT_EQ(p.time.points[2].y, 0.0);
    EXPECT_EQ(p.time.points[1].curve, -1.0f);
    EXPECT_EQ(p.time.points[2].shape, 255);
    EXPECT_FALSE(p.time.on);
    EXPECT_TRUE(p.gain.on);  // the text past its "/>" does not count
    EXPECT_EQ(b[15].name, "");
    EXPECT_TRUE(b[15].time.points.empty());
    EXPECT_TRUE(b[15].time.on && b[15].gain.on);
}

TEST(FlexBank, FoundAnywhereInTheProjectFile) {
    test::TempDir dir;
    std::string const state = juceBase64Encode("junk" + bank(16));
    std::string const path = (dir / "Flex.xpj").string();
    // The first object has a number as its description and must be passed over without ending the
    // search. The bank sits deeper, in an array, and its state has other bytes before the first
    // tag.
    ASSERT_TRUE(test::writeGz(path, "HEAD\n{\"a\":{\"description\":7,\"state\":\"x\"},\"z\":[{\"description\":{\"name\":"
                                    "\"Flex Beat Player\"},\"state\":\"" + state + "\"}]}"));
    FlexBank b;
    EXPECT_TRUE(loadFlexBank(path, b));
    EXPECT_EQ(b[9].name, "P9");
    FlexBank none;
    EXPECT_FALSE(loadFlexBank((dir / "missing.xpj").string(), none));
    ASSERT_TRUE(test::writeGz(path, "{\"plugins\":[{\"description\":{\"name\":\"Flex Beat Player\"},\"state\":\"0.\"}]}"));
    EXPECT_FALSE(loadFlexBank(path, none));
    // The program's own skeleton carries a whole bank.
    EXPECT_TRUE(loadFlexBank(ORVL_SKELETON_FILE, none));
}

}  // namespace
}  // namespace orvl
