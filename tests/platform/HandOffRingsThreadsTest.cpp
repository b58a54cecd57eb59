/*
 * Runs the ring and the triple buffer with a real producer thread against the test's own thread.
 * Each value carries a second field computed from the first, so a half-written one shows up as a
 * mismatch. The ring must lose nothing, while the triple buffer may skip values but must never go
 * back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "platform/SpscRing.h"
#include "platform/TripleBuffer.h"

namespace orvl {
namespace {

struct Item {
    std::uint32_t serial = 0;
    std::uint32_t check = 0;  // the serial again, to catch a torn slot
};

TEST(SpscRingThreads, EveryItemArrivesWholeAndInOrder) {
    constexpr std::uint32_t kItems = 200000;
    SpscRing<Item, 64> ring;
    std::thread producer([&] {
        // n advances only after a successful push, so a full ring delays an item instead of losing
        // it.
        for (std::uint32_t n = 1; n <= kItems;)
            if (ring.push(Item{n, ~n}))
                ++n;
            else
                std::this_thread::yield();
    });
    std::uint32_t expected = 1;
    bool whole = true;
    while (expected <= kItems) {
        auto check = [&](Item const& item) {
            // check holds the complement of serial: item 1 carries 0xFFFFFFFE.
            whole = whole && item.serial == expected && item.check == ~expected;
            ++expected;
        };
        // Mixes the three ways of consuming within one run, since they release slots at different
        // moments.
        if (expected % 3 == 0)
            ring.drain(check);
        else
            ring.drainCopies([&](Item& item) { check(item); });
        Item one;
        if (expected <= kItems && ring.pop(one))
            check(one);
    }
    producer.join();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(ring.empty());
}

TEST(TripleBufferThreads, TheReaderSeesWholeValuesGrowingToTheLast) {
    constexpr std::uint64_t kValues = 100000;
    struct Value {
        std::uint64_t n = 0;
        std::uint64_t twice = 0;
    };
    TripleBuffer<Value> buffer;
    std::thread writer([&] {
        for (std::uint64_t n = 1; n <= kValues; ++n) {
            buffer.back() = Value{n, 2 * n};
            buffer.publish();
        }
    });
    Value out;
    std::uint64_t last = 0;
    bool ok = true;
    while (last < kValues) {
        if (!buffer.take(out))
            continue;
        // Gaps are allowed, so n need only grow. The final value is not overwritten, which lets
        // the loop end.
        ok = ok && out.n > last && out.twice == 2 * out.n;
        last = out.n;
    }
    writer.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(last, kValues);
}

}  // namespace
}  // namespace orvl
