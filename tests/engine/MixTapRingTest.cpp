#include "engine/MixTapRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace orvl {
namespace {

constexpr std::uint64_t kSize = MixTapRing::kSize;
constexpr std::uint64_t kBlock = MixTapRing::kMaxBlock;

// Every sample is its own position, exact in a float below 2^24.
float sampleOf(std::uint64_t position) { return static_cast<float>(position); }

void writeUpTo(MixTapRing& ring, std::uint64_t end) {
    while (ring.written() < end) {
        std::uint64_t const at = ring.written();
        auto const n = static_cast<int>(std::min(end - at, kBlock));
        ring.write(n, [at](int i) { return sampleOf(at + static_cast<std::uint64_t>(i)); });
    }
}

// A read made while a block is being written, after `stored` of its frames
// went into the ring (block 0: after the last block): every copy the read
// keeps is the sample written at its position, and it keeps all of the ring
// but the one block a write may be filling.
TEST(MixTapRing, AReadKeepsOnlyWhatNoWriteCouldHaveOverwritten) {
    struct Case {
        char const* name;
        std::uint64_t written;  // before the block
        int block, stored;
        std::uint64_t back, count;  // the read: from written - back on
    } const cases[] = {
        {"the oldest slots overwritten by a whole block", 20000, 256, 255, kSize, kSize},
        {"a block that has stored nothing yet", 20000, 256, 0, kSize, kSize},
        {"a short block", 20000, 100, 99, kSize, kSize},
        {"a ring not yet full", 5000, 256, 255, 5000, 5000},
        {"a ring that fills during the block", 8000, 256, 255, 8000, 8000},
        {"just the newest samples", 20000, 256, 255, 100, 100},
        {"the oldest samples alone", 20000, 256, 128, kSize, 300},
        {"no write under way", 20000, 0, 0, kSize, kSize},
    };
    for (Case const& c : cases) {
        auto ring = std::make_unique<MixTapRing>();
        writeUpTo(*ring, c.written);
        std::uint64_t const from = c.written - c.back;
        std::vector<float> copy(c.count);
        std::uint64_t kept = 0;
        bool read = false;
        auto readNow = [&] {
            kept = ring->read(from, copy.data(), copy.size());
            read = true;
        };
        ring->write(c.block, [&](int i) {
            if (i == c.stored)
                readNow();
            return sampleOf(c.written + static_cast<std::uint64_t>(i));
        });
        if (!read)
            readNow();
        ASSERT_GE(kept, from) << c.name;
        ASSERT_LE(kept, from + c.count) << c.name;
        for (std::uint64_t p = kept; p < from + c.count; ++p)
            ASSERT_EQ(copy[p - from], sampleOf(p)) << c.name << ": position " << p;
        std::uint64_t const ringButABlock = c.written + kBlock > kSize ? c.written + kBlock - kSize : 0;
        EXPECT_LE(kept, std::max(from, ringButABlock)) << c.name;
    }
}

// A reader that reads all the ring kept at 20000 written, over which the
// writer adds `lag` samples once the first sample was kept: what it keeps is
// in order, each the sample written at its position, and it goes on to the
// newest; the pieces that were overwritten meanwhile drop out.
TEST(MixTapRing, AReaderFallingBehindDropsWhatWasOverwrittenAndGoesOn) {
    constexpr std::uint64_t kWritten = 20000;
    constexpr std::uint64_t kFrom = kWritten - (kSize - kBlock);
    struct Case {
        char const* name;
        std::uint64_t lag;
        std::uint64_t kept;
    } const cases[] = {
        {"no lag", 0, kSize - kBlock},
        {"a lag the next piece is clear of", 100, kSize - kBlock},
        {"a lag into the next piece", 300, kSize - kBlock - 44},
        {"a lag of half a ring", 4000, kBlock + (kWritten - 16064)},
        {"a lag of two rings", 2 * kSize, kBlock},
    };
    for (Case const& c : cases) {
        auto ring = std::make_unique<MixTapRing>();
        writeUpTo(*ring, kWritten);
        std::vector<std::uint64_t> positions;
        ring->readEach(kFrom, ring->written(), [&](std::uint64_t p, float x) {
            if (positions.empty())
                writeUpTo(*ring, kWritten + c.lag);
            ASSERT_EQ(x, sampleOf(p)) << c.name << ": position " << p;
            ASSERT_TRUE(positions.empty() || p > positions.back()) << c.name << ": position " << p;
            positions.push_back(p);
        });
        EXPECT_EQ(positions.size(), c.kept) << c.name;
        ASSERT_FALSE(positions.empty()) << c.name;
        EXPECT_EQ(positions.front(), kFrom) << c.name;
        if (c.lag < kSize) {
            EXPECT_EQ(positions.back(), kWritten - 1) << c.name;
        }
    }
}

}  // namespace
}  // namespace orvl
