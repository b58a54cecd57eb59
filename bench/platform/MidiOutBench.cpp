#include "platform/MidiDevices.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/ThreadPolicy.h"

namespace {

// A USB port that notes when the last write happened.
class TimedPort final : public orvl::RawMidiPort {
public:
    ssize_t read(std::uint8_t*, std::size_t) override { return -EAGAIN; }
    ssize_t write(std::uint8_t const*, std::size_t size) override {
        // The time goes in before the count is raised with release order, so the waiting loop
        // never pairs a new count with an old time.
        at.store(orvl::steadyClock().nowMicros(), std::memory_order_relaxed);
        writes.fetch_add(1, std::memory_order_release);
        // Reports the whole message as taken, which leaves no remainder to send again.
        return static_cast<ssize_t>(size);
    }
    void drain() override {}
    int pollDescriptors(pollfd*, int) override { return 0; }
    std::atomic<std::uint64_t> at{0};
    std::atomic<std::uint32_t> writes{0};
};

class Cards final : public orvl::RawMidiSystem {
public:
    std::vector<orvl::RawMidiDeviceInfo> devices() const override {
        return {{0, 0, "Gadget", "MIDI Gadget", "", "", false, true}};
    }
    // Ownership of the single port passes to the caller, so one Cards object serves one open.
    std::unique_ptr<orvl::RawMidiPort> open(std::string const&, orvl::MidiStream, bool, std::string&) override {
        return std::unique_ptr<orvl::RawMidiPort>(port);
    }
    TimedPort* port = new TimedPort;  // owned by the device once opened
};

// A message timed 3 ms ahead: how late the writer hands it to the port.
// Reports the 99th percentile in microseconds.
void BM_TimedMessageLateness(benchmark::State& state) {
    auto const saved = orvl::prio::schedulerHook();
    orvl::prio::schedulerHook() = [](pthread_t, int, sched_param const*) { return EPERM; };
    Cards cards;
    TimedPort* port = cards.port;
    orvl::DeviceMidiOut out;
    out.open(cards);
    std::vector<std::int64_t> late;
    for (auto _ : state) {
        // Taken before sending, so that a write that happens at once still counts as a change.
        std::uint32_t const before = port->writes.load(std::memory_order_acquire);
        std::uint64_t const due = orvl::steadyClock().nowMicros() + 3000;
        std::uint8_t const m[3] = {0x90, 60, 100};
        out.sendRawAt(2, m, 3, due);
        while (port->writes.load(std::memory_order_acquire) == before) {
        }
        // Both times are made signed first: a write at 9,990 for a message due at 10,000 gives -10
        // instead of wrapping to a huge number.
        late.push_back(static_cast<std::int64_t>(port->at.load(std::memory_order_relaxed)) -
                       static_cast<std::int64_t>(due));
    }
    out.close_();
    orvl::prio::schedulerHook() = saved;
    if (!late.empty()) {
        std::sort(late.begin(), late.end());
        state.counters["p99_late_us"] = static_cast<double>(late[late.size() * 99 / 100]);
    }
}
// Each round waits about 3 ms, so the count is fixed at 300, roughly a second in all. The
// percentile is then index 297, the third largest.
BENCHMARK(BM_TimedMessageLateness)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace
