#pragma once
// The outside MIDI connections: the TRS jacks ("External MIDI") and USB MIDI
// through the gadget. DeviceMidiOut queues timed messages for both ports and
// paces the TRS wire; DeviceMidiIn hands what arrives to its sink.
// Port masks: 1 TRS, 2 USB.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/MidiOut.h"
#include "platform/RawMidi.h"

namespace orvl {

// Set on the MIDI-input reader thread: its sink may queue for the audio thread there.
inline thread_local bool tMidiInThread = false;

// Where the input's reads go, on the reader thread: one call per read of a
// port (mask 1 TRS, 2 USB) with the time it was read. Without fn they are dropped.
struct MidiInSink {
    using Fn = void (*)(void* context, int ports, std::uint8_t const* bytes, int length, unsigned long timeUs);
    Fn fn = nullptr;
    void* context = nullptr;
};

class DeviceMidiOut final : public MidiOut {
public:
    static constexpr std::uint32_t kSlots = 1024;
    static constexpr int kMaxBytes = 32;
    static constexpr std::uint64_t kTrsMicrosPerByte = 320;
    static constexpr int kWriteTries = 200;

    struct Entry {
        std::uint64_t at = 0;
        std::uint8_t ports = 0;
        std::uint8_t length = 0;
        std::uint8_t bytes[kMaxBytes] = {};
    };

    explicit DeviceMidiOut(Clock const& clock = steadyClock());
    ~DeviceMidiOut() override;
    DeviceMidiOut(DeviceMidiOut const&) = delete;
    DeviceMidiOut& operator=(DeviceMidiOut const&) = delete;

    // Opens what exists of both ports and starts the writer when either opened.
    void open(RawMidiSystem& system);
    void close_();

    void send(int ports, MidiMessage const& message) override;
    void sendRaw(int ports, unsigned char const* bytes, int length) override;
    // Other senders share a ring under the lock; the audio side, one sender,
    // has a ring of its own and takes no lock.
    void sendRawAt(int ports, unsigned char const* bytes, int length, unsigned long at) override;
    void sendRawAtFromAudio(int ports, unsigned char const* bytes, int length, unsigned long at) override;

    bool isRunning() const { return running.load(std::memory_order_acquire); }

    std::unique_ptr<RawMidiPort> trs, usb;
    std::unique_ptr<std::array<Entry, kSlots>> audioRing;
    std::atomic<std::uint32_t> audioWrite{0}, audioRead{0};
    std::unique_ptr<std::array<Entry, kSlots>> otherRing;
    std::atomic<std::uint32_t> otherWrite{0}, otherRead{0};
    std::mutex mutex;
    int wakeFd = -1;
    std::atomic<bool> wakePending{false};
    std::thread thread;
    std::atomic<bool> running{false};
    std::uint64_t trsFreeAt = 0;

private:
    void threadFn();
    static bool put(std::array<Entry, kSlots>& ring, std::atomic<std::uint32_t>& write,
                    std::atomic<std::uint32_t> const& read, int ports, unsigned char const* bytes, int length,
                    unsigned long at);
    void wake();
    void waitWake(int ms);
    void writePort(RawMidiPort& port, std::uint8_t const* bytes, int length);

    Clock const* clock_;
};

class DeviceMidiIn {
public:
    explicit DeviceMidiIn(Clock const& clock = steadyClock()) : clock_(&clock) {}
    ~DeviceMidiIn() { close_(); }
    DeviceMidiIn(DeviceMidiIn const&) = delete;
    DeviceMidiIn& operator=(DeviceMidiIn const&) = delete;

    void open(RawMidiSystem& system, MidiInSink sink);
    void close_();

    std::unique_ptr<RawMidiPort> trs, usb;
    std::thread thread;
    std::atomic<bool> running{false};

private:
    void threadFn(MidiInSink sink);

    Clock const* clock_;
};

}  // namespace orvl
