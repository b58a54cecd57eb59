/*
 * Feeds raw MIDI bytes one at a time to the parser and compares the messages it hands out. The
 * cases cover running status, real-time bytes inside another message, and SysEx that is complete,
 * interrupted or too long. Each message is copied out of the callback at once.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/MidiInParser.h"

namespace orvl::test {
namespace {

using Bytes = std::vector<int>;

std::vector<Bytes> parse(Bytes const& in) {
    MidiInParser p;
    std::vector<Bytes> out;
    for (int b : in)
        p.feed(static_cast<std::uint8_t>(b), [&](std::uint8_t const* m, int n) { out.emplace_back(m, m + n); });
    return out;
}

TEST(MidiInParser, MessagesFromTheByteStream) {
    struct Case {
        char const* name;
        Bytes in;
        std::vector<Bytes> out;
    };
    // In the last case 0xFE comes out on arrival, between 7 and 100, and 0xB0 still serves for
    // both that message and the pair 8, 9.
    Case const cases[] = {
        {"running status", {0x90, 0x3C, 0x64, 0x3E, 0x64}, {{0x90, 0x3C, 0x64}, {0x90, 0x3E, 0x64}}},
        {"one data byte", {0xC2, 5, 6}, {{0xC2, 5}, {0xC2, 6}}},
        {"clock inside a SysEx", {0xF0, 1, 0xF8, 2, 0xF7}, {{0xF8}, {0xF0, 1, 2, 0xF7}}},
        {"song position clears the status", {0xF2, 1, 2, 3}, {{0xF2, 1, 2}}},
        {"system common clears running status", {0x90, 1, 2, 0xF3, 4, 5}, {{0x90, 1, 2}, {0xF3, 4}}},
        {"a status cuts a SysEx short", {0xF0, 1, 2, 0x80, 1, 2}, {{0x80, 1, 2}}},
        {"a lone end of SysEx", {0xF7, 1}, {{0xF7}}},
        {"tune request at once", {0x90, 1, 0xF6, 2}, {{0xF6}}},
        {"data without status", {1, 2, 3}, {}},
        {"real time keeps running status", {0xB0, 7, 0xFE, 100, 8, 9}, {{0xFE}, {0xB0, 7, 100}, {0xB0, 8, 9}}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(parse(c.in), c.out) << c.name;
}

TEST(MidiInParser, LongSysExIsCutAtSixtyFourBytes) {
    Bytes in{0xF0};
    for (int i = 0; i < 100; ++i)
        in.push_back(i & 0x7F);
    in.push_back(0xF7);
    auto const out = parse(in);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), 64u);  // 240 and 63 data bytes: no room for the end byte
    // 0xF0 takes index 0, so index 63 holds the 63rd data byte, whose value is 62.
    EXPECT_EQ(out[0][63], 62);

    Bytes shortOne{0xF0};
    // 62 data bytes plus start and end make exactly 64, the longest SysEx that keeps its end byte.
    for (int i = 0; i < 62; ++i)
        shortOne.push_back(1);
    shortOne.push_back(0xF7);
    auto const fits = parse(shortOne);
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_EQ(fits[0].size(), 64u);
    EXPECT_EQ(fits[0].back(), 0xF7);
}

}  // namespace
}  // namespace orvl::test
