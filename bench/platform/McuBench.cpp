/*
 * Times a pad hit on its way in from the panel and a pad colour on its way out to it. Both
 * benchmarks use a Unix socket pair as the panel's port: one end goes to a DescriptorRawMidi card,
 * the other stays with the benchmark. For a hit, the reader's fast-path callback leaves a time
 * stamp and raises a count, and the benchmark spins on that count before it sends the next hit.
 */
#include "platform/Mcu.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/ThreadPolicy.h"

namespace {

// A pad hit from the panel's bytes on the port to the fast ring's slot: the
// socket, the reader's poll and parse, and the fast-path hand-off. Reports the
// 99th percentile in microseconds.
void BM_PanelHitToFastSlot(benchmark::State& state) {
    auto const saved = orvl::prio::schedulerHook();
    // A call through the hook now gets EPERM, the error for a missing privilege, and changes no
    // thread's policy.
    orvl::prio::schedulerHook() = [](pthread_t, int, sched_param const*) { return EPERM; };
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
        state.SkipWithError("no socketpair");
        return;
    }
    orvl::DescriptorRawMidi system;
    system.addCard("Control Surface", "MIDI UART", fds[0], -1);
    orvl::McuReader reader;
    std::atomic<std::uint64_t> slot{0};
    std::atomic<std::uint32_t> filled{0};
    reader.fastPath = [&](orvl::McuEvent const& e, bool probe) {
        // The channel counts from 0, so 9 matches the low digit of the status byte 0x99 sent
        // below. Other events are declined.
        if (e.kind == orvl::kMcuControl || e.channel != 9) return false;
        // A probe gets the same answer as a real hit but must leave slot and count alone, or the
        // wait below would end early.
        if (!probe) {
            slot.store(orvl::steadyClock().nowMicros(), std::memory_order_relaxed);
            // The release increment comes after the time is stored, so whoever sees the new count
            // through an acquire load also sees its time.
            filled.fetch_add(1, std::memory_order_release);
        }
        return true;
    };
    if (!reader.open(system)) {
        state.SkipWithError("reader did not open");
        return;
    }
    reader.start();
    std::vector<std::uint64_t> lateness;
    std::vector<orvl::McuEvent> batch;
    std::uint8_t velocity = 100;
    for (auto _ : state) {
        // Read before the write: a hit handled at once would otherwise be in the count already,
        // and the spin would never end.
        std::uint32_t const before = filled.load(std::memory_order_acquire);
        std::uint8_t const hit[3] = {0x99, 0x24, velocity};
        // Velocities 100 and 0 take turns, and a note-on at velocity 0 is a release in MIDI, so
        // presses and releases are both measured.
        velocity = velocity == 100 ? 0 : 100;
        std::uint64_t const t0 = orvl::steadyClock().nowMicros();
        if (::write(fds[1], hit, 3) != 3) break;
        while (filled.load(std::memory_order_acquire) == before) {
        }
        lateness.push_back(slot.load(std::memory_order_relaxed) - t0);
        // The hit's time is already taken, so emptying the batch adds to the benchmark's own time
        // but not to the percentile.
        reader.drain(batch);
        std::uint64_t reported = 0;
        reader.finishBatch(reported);
    }
    reader.stop();
    ::close(fds[1]);
    orvl::prio::schedulerHook() = saved;
    if (!lateness.empty()) {
        std::sort(lateness.begin(), lateness.end());
        // With 1000 samples the index is 990, the 991st smallest. It stays below the size for any
        // list that is not empty.
        state.counters["p99_us"] = static_cast<double>(lateness[lateness.size() * 99 / 100]);
    }
}
BENCHMARK(BM_PanelHitToFastSlot)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Posting a pad colour to the writer (coalescing into the pending list).
void BM_WriterPostCoalesced(benchmark::State& state) {
    orvl::McuWriter writer;
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    orvl::DescriptorRawMidi system;
    system.addCard("Control Surface", "MIDI UART", -1, fds[0]);
    std::string error;
    writer.out = system.open("hw:0,0", orvl::MidiStream::output, false, error);
    int i = 0;
    for (auto _ : state) {
        // Sixteen pads in turn, each with a new colour on its next visit: pad 3 gets 3, then 19,
        // then 35.
        writer.padColor(i & 15, i & 255, 0, 0);
        ++i;
    }
    writer.out.reset();
    ::close(fds[1]);
}
BENCHMARK(BM_WriterPostCoalesced);

}  // namespace
