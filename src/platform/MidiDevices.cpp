/*
 * Moves MIDI between the outside ports and the program on two real-time threads, one per
 * direction. Senders copy a message into one of two fixed rings and wake the writer, which takes
 * the earlier of the two ring heads, waits until it is due and writes it to the chosen ports. The
 * reader polls its ports and passes each chunk on with a time stamp. In both directions running is
 * set before the thread starts and cleared before the join, and the ports are released only after
 * the join, because the threads use them without a lock.
 */
#include "platform/MidiDevices.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/ThreadPolicy.h"

namespace orvl {

namespace {

// nanosleep leaves the unslept rest in left when a signal interrupts it, so the loop resumes with
// that rest instead of starting over. 1,500,000 µs becomes 1 s and 500,000,000 ns.
void sleepMicros(std::uint64_t us) {
    timespec left{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

// ---- output ----

DeviceMidiOut::DeviceMidiOut(Clock const& clock)
    : audioRing(std::make_unique<std::array<Entry, kSlots>>()),
      otherRing(std::make_unique<std::array<Entry, kSlots>>()),
      clock_(&clock) {}

DeviceMidiOut::~DeviceMidiOut() {
    // The writer polls wakeFd, so it must be joined before the descriptor is closed.
    close_();
    if (wakeFd >= 0) ::close(wakeFd);
}

// Call it only while no writer runs, since assigning over a joinable std::thread ends the program.
// With neither port open no thread starts and running stays false, so the send methods drop what
// they are given.
void DeviceMidiOut::open(RawMidiSystem& system) {
    trs = openExternalMidi(system, MidiStream::output);
    std::string const usbName = findExternalMidiGadgetPort(system, MidiStream::output);
    if (!usbName.empty()) {
        std::string error;
        usb = system.open(usbName, MidiStream::output, true, error);
    }
    logLine("midi out: TRS %s, USB %s", trs ? "open" : "not found",
            usb ? usbName.c_str() : "not found");
    if (!trs && !usb) return;
    if (wakeFd < 0) wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    wakePending.store(false, std::memory_order_release);  // a reopen must not miss its first wake-up
    running.store(true, std::memory_order_release);
    thread = std::thread([this] {
        prio::realtime("midi-out", 70, 2);
        threadFn();
    });
}

void DeviceMidiOut::close_() {
    running.store(false, std::memory_order_release);
    if (wakeFd >= 0) {
        // Written directly instead of through wake(), which skips the write while wakePending is
        // set and would leave the writer asleep until its timeout.
        std::uint64_t const one = 1;
        [[maybe_unused]] ssize_t const n = ::write(wakeFd, &one, sizeof one);
    }
    if (thread.joinable()) thread.join();
    trs.reset();
    usb.reset();
}

void DeviceMidiOut::send(int ports, MidiMessage const& m) {
    unsigned char const b[3] = {m.status, m.data1, m.data2};
    sendRawAt(ports, b, m.length(), 0);
}

void DeviceMidiOut::sendRaw(int ports, unsigned char const* bytes, int length) { sendRawAt(ports, bytes, length, 0); }

bool DeviceMidiOut::put(std::array<Entry, kSlots>& ring, std::atomic<std::uint32_t>& write,
                        std::atomic<std::uint32_t> const& read, int ports, unsigned char const* bytes, int length,
                        unsigned long at) {
    // The indices run freely and wrap at 2^32, a multiple of the slot count, so the difference is
    // the fill level even across the wrap. With 1024 entries waiting the message is refused.
    // Relaxed order is enough for the write index because one sender at a time advances it.
    std::uint32_t const w = write.load(std::memory_order_relaxed);
    if (w - read.load(std::memory_order_acquire) > kSlots - 1) return false;  // full: dropped
    Entry& e = ring[w % kSlots];
    int const n = std::min(length, kMaxBytes);
    e.at = at;
    e.ports = static_cast<std::uint8_t>(ports);
    e.length = static_cast<std::uint8_t>(n);
    std::memcpy(e.bytes, bytes, static_cast<std::size_t>(n));
    // Release order publishes the filled entry: a writer that sees the new index also sees its
    // bytes.
    write.store(w + 1, std::memory_order_release);
    return true;
}

void DeviceMidiOut::sendRawAt(int ports, unsigned char const* bytes, int length, unsigned long at) {
    if (!running.load(std::memory_order_acquire) || length <= 0) return;
    bool queued = false;
    {
        // The lock makes several senders act as the single producer put() needs.
        std::lock_guard lock(mutex);
        queued = put(*otherRing, otherWrite, otherRead, ports, bytes, length, at);
    }
    if (queued) wake();
}

void DeviceMidiOut::sendRawAtFromAudio(int ports, unsigned char const* bytes, int length, unsigned long at) {
    if (!running.load(std::memory_order_acquire) || length <= 0) return;
    if (put(*audioRing, audioWrite, audioRead, ports, bytes, length, at)) wake();
}

void DeviceMidiOut::wake() {
    // Only the sender that turns the flag from false to true writes to the eventfd, so a burst
    // costs one system call until the writer clears the flag.
    if (wakeFd >= 0 && !wakePending.exchange(true, std::memory_order_acq_rel)) {
        std::uint64_t const one = 1;
        [[maybe_unused]] ssize_t const r = ::write(wakeFd, &one, sizeof one);
    }
}

void DeviceMidiOut::waitWake(int ms) {
    pollfd p{wakeFd, POLLIN, 0};
    if (::poll(&p, 1, ms) == 1) {
        std::uint64_t v = 0;
        [[maybe_unused]] ssize_t const n = ::read(wakeFd, &v, sizeof v);
    }
    wakePending.store(false, std::memory_order_release);
}

void DeviceMidiOut::writePort(RawMidiPort& port, std::uint8_t const* bytes, int length) {
    int done = 0;
    // A partial write continues at done. With 300 µs between tries, a port that stays full holds
    // the writer for roughly 60 ms before the rest of the message is given up.
    for (int tries = 0; tries < kWriteTries && done < length; ++tries) {
        ssize_t const n = port.write(bytes + done, static_cast<std::size_t>(length - done));
        if (n > 0) {
            done += static_cast<int>(n);
        } else if (n < 0 && n != -EINTR) {
            return;  // the port failed (EPIPE: its reader is gone): this message is lost, not retried
        } else {
            sleepMicros(300);  // full for now
        }
    }
}

void DeviceMidiOut::threadFn() {
    while (running.load(std::memory_order_acquire)) {
        std::uint32_t const aw = audioWrite.load(std::memory_order_acquire);
        std::uint32_t const ar = audioRead.load(std::memory_order_relaxed);
        std::uint32_t const ow = otherWrite.load(std::memory_order_acquire);
        std::uint32_t const orr = otherRead.load(std::memory_order_relaxed);
        bool const haveAudio = aw != ar, haveOther = ow != orr;
        if (!haveAudio && !haveOther) {
            waitWake(100);
            continue;
        }
        bool fromAudio = haveAudio;
        // Only the two heads are compared, so each ring keeps its own order and a head due later
        // holds back what is queued behind it. On equal times the audio side goes first.
        if (haveAudio && haveOther && (*otherRing)[orr % kSlots].at < (*audioRing)[ar % kSlots].at)
            fromAudio = false;
        Entry const& e = fromAudio ? (*audioRing)[ar % kSlots] : (*otherRing)[orr % kSlots];
        std::uint64_t now = clock_->nowMicros();
        if (e.at > now) {
            // Rounded up so that the loop does not spin through the last fraction: 1500 µs left
            // gives 2 ms. Afterwards the choice is made afresh, because the other ring may have
            // gained an earlier message.
            std::uint64_t const ms = std::min<std::uint64_t>((e.at - now + 999) / 1000, 100);
            waitWake(static_cast<int>(ms));
            continue;
        }
        // USB goes first because the TRS branch may sleep until its wire is free.
        if ((e.ports & 2) && usb) writePort(*usb, e.bytes, e.length);
        if ((e.ports & 1) && trs) {
            now = clock_->nowMicros();
            if (trsFreeAt > now) {
                sleepMicros(trsFreeAt - now);
                now = clock_->nowMicros();
            }
            writePort(*trs, e.bytes, e.length);
            // The wire is busy from the moment the bytes were handed over.
            now = clock_->nowMicros();
            // Three bytes reserve 960 µs, which the next TRS message waits out before it is
            // written.
            trsFreeAt = std::max(trsFreeAt, now) + kTrsMicrosPerByte * e.length;
        }
        // The slot is given back only now: e refers straight into the ring, and a sender may
        // overwrite the slot once the read index moves.
        if (fromAudio)
            audioRead.store(ar + 1, std::memory_order_release);
        else
            otherRead.store(orr + 1, std::memory_order_release);
    }
}

// ---- input ----

void DeviceMidiIn::open(RawMidiSystem& system, MidiInSink sink) {
    trs = openExternalMidi(system, MidiStream::input);
    std::string const usbName = findExternalMidiGadgetPort(system, MidiStream::input);
    if (!usbName.empty()) {
        std::string error;
        usb = system.open(usbName, MidiStream::input, true, error);
    }
    logLine("midi in: TRS %s, USB %s", trs ? "open" : "not found",
            usb ? usbName.c_str() : "not found");
    if (!trs && !usb) return;
    running.store(true, std::memory_order_release);
    thread = std::thread([this, sink] { threadFn(sink); });
}

void DeviceMidiIn::close_() {
    running.store(false, std::memory_order_release);
    // The reader sees the cleared flag after its current poll, so the join can take about 100 ms.
    if (thread.joinable()) thread.join();
    trs.reset();
    usb.reset();
}

void DeviceMidiIn::threadFn(MidiInSink sink) {
    prio::realtime("midi-in", 70, 2);
    tMidiInThread = true;
    pollfd fds[8];
    int count = 0;
    if (trs) count += trs->pollDescriptors(fds, 8);
    if (usb) count += usb->pollDescriptors(fds + count, 8 - count);
    std::uint8_t bytes[256];
    while (running.load(std::memory_order_acquire)) {
        if (count == 0) {
            sleepMicros(1000);
            continue;
        }
        if (::poll(fds, static_cast<nfds_t>(count), 100) <= 0) continue;
        for (int mask : {1, 2}) {
            RawMidiPort* port = mask == 1 ? trs.get() : usb.get();
            if (!port) continue;
            // Both ports are drained after a wake-up, whichever was ready, so a read has to return
            // less than 1, not block, when nothing is left.
            for (;;) {
                ssize_t const n = port->read(bytes, sizeof bytes);
                if (n < 1) break;
                if (sink.fn) sink.fn(sink.context, mask, bytes, static_cast<int>(n), clock_->nowMicros());
            }
        }
    }
}

}  // namespace orvl
