/*
 * Pins down, on a single thread, the contract of two hand-off containers. SpscRing passes items
 * through in order, refuses when full and gives slots back at a moment that depends on how the
 * consumer takes them. TripleBuffer keeps only the newest published value and hands it out once.
 * Running producer and consumer steps by turns on one thread makes each intermediate state exact
 * and repeatable.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/SpscRing.h"
#include "platform/TripleBuffer.h"

namespace orvl {
namespace {

using Ring = SpscRing<int, 8>;

TEST(SpscRing, HoldsItsSlotsInOrderAcrossManyWraps) {
    Ring ring;
    int next = 0, expected = 0;
    // Uneven batches so that the indices wrap at every offset of the slots.
    for (int round = 0; round < 40; ++round) {
        // Batches grow from 1 to 8 and start over, 36 items in eight rounds, so 40 rounds carry
        // 180 items through the ring and every eighth batch fills it.
        int const batch = 1 + round % Ring::kSlots;
        for (int i = 0; i < batch; ++i)
            ASSERT_TRUE(ring.push(next++));
        int got = 0;
        ring.drain([&](int v) {
            EXPECT_EQ(v, expected++);
            ++got;
        });
        EXPECT_EQ(got, batch);
        EXPECT_TRUE(ring.empty());
    }
}

TEST(SpscRing, AFullRingRefusesUntilTheConsumerHandsSlotsBack) {
    Ring ring;
    for (int i = 0; i < static_cast<int>(Ring::kSlots); ++i)
        ASSERT_TRUE(ring.push(i));
    EXPECT_FALSE(ring.push(99));
    EXPECT_EQ(ring.claim(), nullptr);
    EXPECT_EQ(ring.dropped(), 0u) << "only the producer's countDrop counts";
    ring.countDrop();
    EXPECT_EQ(ring.dropped(), 1u);
    int v = -1;
    ASSERT_TRUE(ring.pop(v));
    EXPECT_EQ(v, 0);
    // One pop freed one slot, so 8 fits and 9 is refused again.
    EXPECT_TRUE(ring.push(8));
    EXPECT_FALSE(ring.push(9));
}

TEST(SpscRing, AClaimedSlotIsSeenOnlyOncePublished) {
    Ring ring;
    // Writing in place takes two steps: claim returns the free slot to fill, and publish makes it
    // visible to the consumer.
    int* slot = ring.claim();
    ASSERT_NE(slot, nullptr);
    *slot = 7;
    EXPECT_TRUE(ring.empty());
    int v = -1;
    EXPECT_FALSE(ring.pop(v));
    ring.publish();
    EXPECT_FALSE(ring.empty());
    ASSERT_TRUE(ring.pop(v));
    EXPECT_EQ(v, 7);
}

// The consumers differ in when a slot goes back: drainCopies before each item
// is handled, drain after the last, pop with each item.
TEST(SpscRing, EachConsumerHandsSlotsBackWhenItSays) {
    enum class Way { drain, drainCopies, pop };
    struct Case {
        Way way;
        std::vector<bool> roomWhileHandling;  // a push fits while item n is handled
    } const cases[] = {
        {Way::drain, {false, false, false, false, false, false, false, false}},
        {Way::drainCopies, {true, true, true, true, true, true, true, true}},
        {Way::pop, {true, true, true, true, true, true, true, true}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way));
        Ring ring;
        for (int i = 0; i < static_cast<int>(Ring::kSlots); ++i)
            ASSERT_TRUE(ring.push(i));
        std::vector<bool> room;
        std::vector<int> seen;
        auto handle = [&](int v) {
            seen.push_back(v);
            // claim serves as a probe for room: without a publish it adds no item, so the ring can
            // still end up empty.
            room.push_back(ring.claim() != nullptr);
        };
        if (c.way == Way::drain)
            ring.drain(handle);
        else if (c.way == Way::drainCopies)
            ring.drainCopies([&](int& v) { handle(v); });
        else
            for (int v = 0; ring.pop(v);)
                handle(v);
        EXPECT_EQ(room, c.roomWhileHandling);
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        EXPECT_TRUE(ring.empty());
    }
}

TEST(SpscRing, DrainsTakeOnlyWhatWasThereOnEntryAndDiscardDropsAll) {
    Ring ring;
    ring.push(1);
    ring.push(2);
    std::vector<int> seen;
    // Handling 1 and 2 pushes 11 and 12, yet this call ends after 2; the next drain delivers the
    // new pair.
    ring.drainCopies([&](int& v) {
        seen.push_back(v);
        ring.push(v + 10);  // pushed while draining: left for the next drain
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    ring.drain([&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 11, 12}));
    ring.push(3);
    ring.push(4);
    ring.discard();
    EXPECT_TRUE(ring.empty());
    int v = -1;
    EXPECT_FALSE(ring.pop(v));
    // Discarding leaves the ring usable: the next item pushed is the next one popped.
    EXPECT_TRUE(ring.push(5));
    ASSERT_TRUE(ring.pop(v));
    EXPECT_EQ(v, 5);
}

TEST(TripleBuffer, TheReaderTakesOnlyTheNewestAndOnlyOnce) {
    TripleBuffer<int> buffer;
    int out = -1;
    // With nothing published, take returns false and leaves out untouched.
    EXPECT_FALSE(buffer.take(out));
    EXPECT_EQ(out, -1);
    // Three values are published with no take between them, so 1 and 2 are overwritten unseen and
    // only 3 arrives.
    for (int v = 1; v <= 3; ++v) {
        buffer.back() = v;
        buffer.publish();
    }
    ASSERT_TRUE(buffer.take(out));
    EXPECT_EQ(out, 3);
    EXPECT_FALSE(buffer.take(out));
    EXPECT_EQ(out, 3);
    // Alternating, each value is taken in turn.
    for (int v = 4; v < 20; ++v) {
        buffer.back() = v;
        buffer.publish();
        ASSERT_TRUE(buffer.take(out));
        EXPECT_EQ(out, v);
    }
}

}  // namespace
}  // namespace orvl
