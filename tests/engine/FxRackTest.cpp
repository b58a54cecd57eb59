/*
 * Checks how an effect rack gets, keeps and drops its plug-in instances, and how it runs audio
 * through them. The path is prepare, which puts new instances into an FxCache, then sync, which
 * moves them into the rack and gives up those that no longer fit, then finish, which empties the
 * cache. The cache finds its entries by slot address, so the same slot objects must go to both
 * prepare and sync. The rest covers what the rack sends as parameters, when a quiet rack is
 * skipped and how the sidechain buses carry audio between racks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AllocGuard.h"
#include "engine/FxCache.h"
#include "engine/FxRack.h"
#include "plugins/FxCatalog.h"

using namespace orvl;

namespace {

constexpr char const* kUtility = "orvelin.utility";
constexpr char const* kSend = "orvelin.orvelin-side-chain";
constexpr char const* kDucker = "orvelin.orvelin-ducker";
constexpr std::uint32_t kGain = 0;  // Utility's first parameter, in dB
constexpr float kRate = 48000.0f;

FxSlot slotOf(char const* id, std::vector<std::pair<std::uint32_t, double>> values = {}, std::string state = {}) {
    FxSlot s;
    s.id = id;
    s.values = std::move(values);
    s.state = std::move(state);
    return s;
}

// A record listed under a built-in's id whose file is missing: creating it fails.
struct Unmakeable {
    FxCatalog catalog{FxCatalog::Empty{}};
    explicit Unmakeable(std::string const& id) {
        auto rec = std::make_unique<FxPlugin>();
        rec->id = id;
        // The record is listed, so prepare gets as far as trying to create it and notes a failure;
        // an id the catalogue does not list leaves no entry at all.
        rec->path = "/nonexistent/missing.clap";
        catalog.effects.push_back(std::move(rec));
    }
};

struct Rig {
    SidechainBuses buses;
    FxCache cache;
    FxCtx ctx;
    Rig() {
        ctx.rate = kRate;
        // ctx points at this Rig's own members, so a copied Rig would still use the buses and
        // cache of the first.
        ctx.buses = &buses;
        ctx.cache = &cache;
    }
    // One publish: prepare outside the lock, sync, then empty the cache.
    template <std::size_t N>
    void publish(FxRack<N>& rack, typename FxRack<N>::Slots const& slots) {
        // Here prepare makes what is missing, sync takes it and finish retires what nobody took.
        // Swapping the first two would leave sync to create the instance itself.
        rack.prepare(slots, cache, ctx.rate);
        rack.sync(slots, ctx);
        cache.finish();
    }
};

float peakOf(std::vector<float> const& v) {
    float p = 0.0f;
    for (float x : v)
        p = std::max(p, std::fabs(x));
    return p;
}

}  // namespace

TEST(FxCache, PreparesOneInstancePerCallAndSkipsWhatCannotRun) {
    FxCache cache;
    FxSlot const none = slotOf("");
    FxSlot const stock = slotOf("stock");
    FxSlot const unlisted = slotOf("nobody.has-this");
    for (FxSlot const* s : {&none, &stock, &unlisted})
        cache.prepare(*s, kRate, 1024);
    EXPECT_TRUE(cache.entries.empty());

    // A program on two tracks: two racks follow one project slot and each takes one.
    FxSlot const util = slotOf(kUtility);
    cache.prepare(util, kRate, 1024);
    cache.prepare(util, kRate, 1024);
    // Starts as true so that the false below proves take wrote it. Having nothing left to hand out
    // is a null result without a failure.
    bool failed = true;
    auto a = cache.take(util, kRate, &failed);
    EXPECT_FALSE(failed);
    auto b = cache.take(util, kRate, &failed);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(cache.entries.empty());
    EXPECT_EQ(cache.take(util, kRate, &failed), nullptr);
    EXPECT_FALSE(failed);

    // A slot whose state or rate no longer matches gets nothing; the leftover is retired.
    FxSlot edited = slotOf(kUtility);
    // The slot changes after prepare, so the waiting instance no longer matches and stays in the
    // cache until finish moves it to retired.
    cache.prepare(edited, kRate, 1024);
    edited.state = "later edit";
    EXPECT_EQ(cache.take(edited, kRate, nullptr), nullptr);
    EXPECT_EQ(cache.take(slotOf(kUtility), kRate, nullptr), nullptr);  // another address
    cache.finish();
    EXPECT_TRUE(cache.entries.empty());
    EXPECT_EQ(cache.retired.size(), 1u);
}

TEST(FxCache, AFailedCreationIsHandedOutAsAFailure) {
    Unmakeable bad(kUtility);
    FxCache cache;
    cache.catalog = &bad.catalog;
    FxSlot const slot = slotOf(kUtility);
    cache.prepare(slot, kRate, 1024);
    ASSERT_EQ(cache.entries.at(&slot).failures, 1);
    bool failed = false;
    EXPECT_EQ(cache.take(slot, kRate, &failed), nullptr);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(cache.entries.empty());
}

TEST(FxRack, RepublishingAnUnchangedProjectCreatesReplacesAndSendsNothing) {
    Rig rig;
    FxRack<4> rack;
    FxRack<4>::Slots slots{slotOf(kUtility, {{kGain, 6.0}}), slotOf(""), slotOf("stock"), slotOf(kUtility)};
    slots[3].bypass = true;
    rig.publish(rack, slots);
    ClapFx* const first = rack.inst[0].get();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(rack.active[0]);
    EXPECT_FALSE(rack.active[1] || rack.active[2] || rack.active[3]);
    EXPECT_NE(rack.inst[3], nullptr);  // bypassed, not empty
    EXPECT_EQ(rack.inst[2], nullptr);

    rack.silence = 777;
    rack.prepare(slots, rig.cache, kRate);
    EXPECT_TRUE(rig.cache.entries.empty());
    rack.sync(slots, rig.ctx);
    EXPECT_EQ(rack.inst[0].get(), first);
    EXPECT_EQ(rack.silence, 777u);
    EXPECT_TRUE(rig.cache.retired.empty());
    EXPECT_EQ(rack.sent[0], (std::vector<std::pair<std::uint32_t, double>>{{kGain, 6.0}}));
}

TEST(FxRack, KeepTestAcrossEdits) {
    struct Case {
        char const* name;
        void (*edit)(FxSlot&, FxCtx&);
        bool replaced;
    };
    Case const cases[] = {
        {"a built-in's state text", [](FxSlot& s, FxCtx&) { s.state = "x"; }, false},
        {"a parameter value", [](FxSlot& s, FxCtx&) { s.values = {{kGain, -3.0}}; }, false},
        {"the sample rate", [](FxSlot&, FxCtx& c) { c.rate = 44100.0f; }, true},
        {"the plug-in", [](FxSlot& s, FxCtx&) { s.id = kSend; }, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        FxRack<4> rack;
        FxRack<4>::Slots slots{slotOf(kUtility)};
        rig.publish(rack, slots);
        ClapFx* const before = rack.inst[0].get();
        c.edit(slots[0], rig.ctx);
        rig.publish(rack, slots);
        // The old instance is still held in retired here, so a new one cannot have the same
        // address and the pointer comparison holds.
        EXPECT_EQ(rack.inst[0].get() != before, c.replaced);
        EXPECT_EQ(rig.cache.retired.size(), c.replaced ? 1u : 0u);
        EXPECT_NE(rack.inst[0], nullptr);
        EXPECT_TRUE(rack.active[0]);
    }
}

TEST(FxRack, StockAndFailedCreationsAreNotRetriedUnderTheLock) {
    Unmakeable bad(kUtility);
    Rig rig;
    rig.cache.catalog = &bad.catalog;
    FxRack<4> rack;
    FxRack<4>::Slots const slots{slotOf(kUtility), slotOf("stock")};
    rack.prepare(slots, rig.cache, kRate);
    // The real catalogue could make it now; the sync still must not try.
    rig.cache.catalog = nullptr;
    // sync takes the prepared failure and leaves the slot without an instance. The rack remembers
    // this for the id and rate, so the second prepare below makes no entry.
    rack.sync(slots, rig.ctx);
    rig.cache.finish();
    EXPECT_EQ(rack.inst[0], nullptr);
    EXPECT_FALSE(rack.anyActive);
    // Same id and rate: neither prepared nor created again.
    rack.prepare(slots, rig.cache, kRate);
    EXPECT_TRUE(rig.cache.entries.empty());
    rack.sync(slots, rig.ctx);
    EXPECT_EQ(rack.inst[0], nullptr);

    // Without a prepared failure the sync makes the instance itself.
    FxRack<4> fresh;
    fresh.sync(slots, rig.ctx);
    EXPECT_NE(fresh.inst[0], nullptr);
    EXPECT_EQ(fresh.inst[1], nullptr);
}

TEST(FxRack, AValueTheSlotLostIsSentAsItsDefault) {
    Rig rig;
    FxRack<4> rack;
    FxRack<4>::Slots slots{slotOf(kUtility, {{kGain, 12.0}})};
    rig.publish(rack, slots);
    slots[0].values.clear();  // undo back to the untouched effect
    rig.publish(rack, slots);
    // With no value in the slot, this gives the default, which must be sent explicitly, because an
    // instance that was told 12 dB would stay at it.
    double const def = rack.inst[0]->plugin->value(slots[0], kGain);
    EXPECT_EQ(rack.sent[0], (std::vector<std::pair<std::uint32_t, double>>{{kGain, def}}));
    std::vector<float> l(256, 0.25f), r(256, 0.25f);
    // Both calls work in place on the same buffers, so a gain left at +12 dB would be applied
    // twice and miss 0.25 by far.
    rack.process(l.data(), r.data(), 256, rig.ctx, true);
    rack.process(l.data(), r.data(), 256, rig.ctx, true);
    EXPECT_NEAR(l[255], 0.25f, 1e-3f);  // 0 dB, not +12 dB
}

TEST(FxRack, StateHashesRememberTheLast64Texts) {
    FxRack<2> rack;
    // 70 texts into 64 places push out states 0 to 5, so 6 is the oldest left. Repeating the
    // newest adds nothing, and an empty text becomes the current state without being remembered.
    for (int i = 0; i < 70; ++i)
        rack.own(0, "state " + std::to_string(i));
    rack.own(0, "state 69");
    rack.own(0, "");
    EXPECT_EQ(rack.known[0].size(), 64u);
    EXPECT_EQ(rack.known[0].front(), stateHash("state 6"));
    EXPECT_EQ(rack.known[0].back(), stateHash("state 69"));
    EXPECT_EQ(rack.states[0], "");
}

TEST(FxRack, AQuietRackRunsOutItsTailInWholeBlocksThenIsSkipped) {
    Rig rig;
    FxRack<4> rack;
    rig.publish(rack, {slotOf(kUtility, {{kGain, 6.0}})});
    constexpr float kFaint = 1e-7f;  // below the quiet threshold even after +6 dB
    std::vector<float> l(256), r(256);
    // Returns the last sample. With +6 dB on the slot, getting the input back unchanged means the
    // rack was skipped.
    auto block = [&](float in, bool hot) {
        std::fill(l.begin(), l.end(), in);
        std::fill(r.begin(), r.end(), in);
        rack.process(l.data(), r.data(), 256, rig.ctx, hot);
        return l[255];
    };
    test::AllocGuard guard;
    block(0.5f, true);
    block(0.5f, true);
    EXPECT_EQ(rack.silence, 0u);
    int ran = 0;
    while (ran < 1000 && block(kFaint, false) != kFaint)
        ++ran;
    EXPECT_EQ(guard.count(), 0u);
    std::uint64_t const tail = rack.tail;
    ASSERT_GT(tail, 0u);
    // The tail rounded up to whole blocks. A tail of 1000 frames would give 1255 / 256 = 4 blocks,
    // 1024 frames.
    EXPECT_EQ(ran, static_cast<int>((tail + 255) / 256));
    EXPECT_EQ(rack.silence % 256, 0u);
    EXPECT_EQ(block(kFaint, false), kFaint);
    EXPECT_NE(block(kFaint, true), kFaint);  // sound on the input wakes it
    // setNow also wakes a skipped rack; slot 4 and empty slots are ignored.
    rack.silence = rack.tail;
    rack.setNow(4, kGain, 0.0);
    rack.setNow(1, kGain, 0.0);
    EXPECT_EQ(rack.silence, rack.tail);
    rack.setNow(0, kGain, 6.0);
    EXPECT_EQ(rack.silence, 0u);
}

TEST(SidechainBuses, FirstSendReplacesLaterSendsAddAndAnIdleBlockSilences) {
    SidechainBuses buses;
    std::vector<float> a(2048, 0.25f), b(2048, 0.5f);
    // 4 and -1 lie outside the buses and are ignored. Then 0.25 over 2048 frames and 0.5 over the
    // first 256 add up to 0.75 at frame 0 and leave 0.25 at frame 300.
    buses.send(4, a.data(), a.data(), 256);
    buses.send(-1, a.data(), a.data(), 256);
    buses.send(1, a.data(), a.data(), 2048);
    buses.send(1, b.data(), b.data(), 256);
    EXPECT_FLOAT_EQ(buses.left[1][0], 0.75f);
    EXPECT_FLOAT_EQ(buses.right[1][300], 0.25f);
    EXPECT_TRUE(buses.audible[1]);
    EXPECT_FALSE(buses.written[0] || buses.written[2] || buses.written[3]);

    buses.startBlock();  // held for a receiver that runs before the sender
    EXPECT_FLOAT_EQ(buses.left[1][0], 0.75f);
    EXPECT_TRUE(buses.audible[1]);
    buses.startBlock();  // nobody sent for a whole block
    EXPECT_EQ(buses.left[1][0], 0.0f);
    EXPECT_FALSE(buses.audible[1]);

    buses.send(2, a.data(), a.data(), 0);
    EXPECT_TRUE(buses.written[2]);
    EXPECT_FALSE(buses.audible[2]);
}

TEST(FxRack, TwoSendersAddOnABusAndAReceiverBeforeThemHearsItOneBlockLate) {
    Rig rig;
    FxRack<4> senderA, senderB, receiver;
    // The send's parameter counts buses from 1, with 0 for none, while the rack counts from 0,
    // with a sendBus of -1 for none. So 2 becomes index 1.
    rig.publish(senderA, {slotOf(kSend, {{0, 2.0}})});
    rig.publish(senderB, {slotOf(kSend, {{0, 2.0}})});
    FxSlot duck = slotOf(kDucker, {{0, -40.0}, {1, 24.0}});
    duck.scBus = 2;
    rig.publish(receiver, {duck});
    EXPECT_EQ(senderA.sendBus[0], 1);
    EXPECT_EQ(receiver.inputBus[0], 1);
    // A sender ranks 0, a rack with neither role 1 and a receiver 2.
    EXPECT_EQ(senderA.sidechainRank(), 0);
    EXPECT_EQ(receiver.sidechainRank(), 2);
    FxRack<4> plain;
    rig.publish(plain, {slotOf(kUtility)});
    EXPECT_EQ(plain.sidechainRank(), 1);
    FxRack<4> off;  // bus parameter 0 on a send: nothing is sent
    rig.publish(off, {slotOf(kSend, {{0, 0.0}})});
    EXPECT_EQ(off.sendBus[0], -1);

    std::vector<float> sa(256), sb(256), rl(256), rr(256);
    std::vector<float> heard;
    // Reserved before the guard starts, so push_back does not allocate while it counts.
    heard.reserve(3);
    test::AllocGuard guard;
    for (int blockNo = 0; blockNo < 3; ++blockNo) {
        // startBlock keeps the last block's sum for the receiver, which runs before the senders.
        // In the first pass nothing has been sent, so heard[0] stays at 0.5; later passes find
        // 0.25 + 0.125 = 0.375 on the bus, and the last must come out below 0.4.
        rig.buses.startBlock();
        std::fill(rl.begin(), rl.end(), 0.5f);
        std::fill(rr.begin(), rr.end(), 0.5f);
        receiver.process(rl.data(), rr.data(), 256, rig.ctx, true);  // runs first: hears the last block
        heard.push_back(peakOf(rl));
        std::fill(sa.begin(), sa.end(), 0.25f);
        std::fill(sb.begin(), sb.end(), 0.125f);
        senderA.process(sa.data(), sa.data(), 256, rig.ctx, true);
        senderB.process(sb.data(), sb.data(), 256, rig.ctx, true);
    }
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_FLOAT_EQ(rig.buses.left[1][100], 0.375f);
    EXPECT_FLOAT_EQ(sa[0], 0.25f);  // a send passes its audio
    EXPECT_NEAR(heard[0], 0.5f, 1e-4f);
    EXPECT_LT(heard[2], 0.4f);
}
