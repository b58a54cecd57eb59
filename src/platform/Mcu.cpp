/*
 * Carries MIDI between the control surface and the program on two threads. McuReader parses
 * incoming bytes, stamps each event, offers it to fastPath and queues it; the consumer wakes
 * through wakeFd, calls drain, handles the batch, then calls finishBatch. McuWriter works the
 * other way: callers post short messages under a key and its thread writes them out. In both
 * classes one mutex guards the queue, and stop joins the thread before the port is released.
 */
#include "platform/Mcu.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/ThreadPolicy.h"

namespace orvl {

namespace {

std::uint64_t monotonicMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

// nanosleep stores the unslept time back into left when a signal interrupts it, so the loop sleeps
// only the remainder. 1500 ms becomes 1 s and 500,000,000 ns.
void sleepMillisResumed(long ms) {
    timespec left{ms / 1000, (ms % 1000) * 1'000'000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

// The notes follow no formula, so each is listed; the results cover pads 0 to 15 once each.
// Another note gives -1, which must be checked before it is used as an index.
int mcuPadForNote(int note) {
    switch (note) {
    case 36: return 1;
    case 37: return 0;
    case 38: return 5;
    case 40: return 4;
    case 42: return 2;
    case 43: return 11;
    case 44: return 7;
    case 45: return 10;
    case 46: return 6;
    case 47: return 9;
    case 48: return 8;
    case 49: return 12;
    case 51: return 14;
    case 53: return 15;
    case 55: return 13;
    case 82: return 3;
    default: return -1;
    }
}

McuEvent mcuEventOf(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    McuEvent e;
    int const group = status & 0xF0;
    // A note-on with value 0 counts as a release, as MIDI defines it: 0x99 36 0 becomes a note-off
    // on channel 9. Whatever is neither 0xB0 nor a sounding 0x90 also ends up as a note-off.
    e.kind = group == 0xB0 ? kMcuControl : (group == 0x90 && data2 > 0 ? kMcuNoteOn : kMcuNoteOff);
    e.id = data1;
    e.value = data2;
    e.channel = static_cast<std::uint8_t>(status & 0x0F);
    return e;
}

// Direction, driver and card name must all match; the first such device wins, and an empty name
// means none was found.
std::string findControlSurfacePort(RawMidiSystem const& system, MidiStream stream) {
    for (RawMidiDeviceInfo const& d : system.devices()) {
        bool const direction = stream == MidiStream::input ? d.input : d.output;
        bool const driver = d.driver.find("MIDI UART") != std::string::npos ||
                            d.driver.find("SerialMIDI") != std::string::npos;
        if (direction && driver && d.cardName.find("Control Surface") != std::string::npos)
            return rawMidiName(d.card, d.device);
    }
    return {};
}

// ---- reader ----

McuReader::~McuReader() {
    stop();
    if (wakeFd >= 0) ::close(wakeFd);
}

bool McuReader::open(RawMidiSystem& system) {
    port = findControlSurfacePort(system, MidiStream::input);
    if (port.empty()) {
        error = "no control surface port";
        return false;
    }
    // Opened non-blocking (true), because adopt reads until nothing is left and would otherwise
    // hang there.
    auto opened = system.open(port, MidiStream::input, true, error);
    if (!opened) return false;
    adopt(std::move(opened), port);
    return true;
}

void McuReader::adopt(std::unique_ptr<RawMidiPort> p, std::string name) {
    in = std::move(p);
    port = std::move(name);
    std::uint8_t stale[256];
    std::size_t total = 0;
    // Discards input that piled up before the port was taken over, so old presses are not played
    // as new ones. An error ends the loop just as an empty port does.
    for (;;) {
        ssize_t const n = in->read(stale, sizeof stale);
        if (n < 1) break;
        total += static_cast<std::size_t>(n);
    }
    if (total > 0) logLine("mcu: dropped %zu stale bytes", total);
}

void McuReader::start() {
    if (running.load()) return;
    running.store(true);
    // Made before the thread starts, since handleMessage writes to it, and kept across stop so
    // that a restart reuses the same descriptor.
    if (wakeFd < 0) wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread = std::thread([this] {
        prio::realtime("mcu-in", 70, 2);
        threadFn();
    });
}

void McuReader::stop() {
    running.store(false);
    // The thread notices the cleared flag after at most one 50 ms poll or sleep plus the work in
    // hand. Only then may the port go, because the thread reads through it. A later start needs
    // open or adopt first.
    if (thread.joinable()) thread.join();
    in.reset();
}

void McuReader::drain(std::vector<McuEvent>& out) {
    std::lock_guard lock(mutex);
    // Swapping keeps the lock short and lets the two vectors trade their storage; whatever out
    // held before is thrown away.
    out.swap(queue);
    queue.clear();
    // Ordinary events now leave the queue but are not handled yet, so busy keeps later hits off
    // the fast path until finishBatch clears it.
    busy = pending > 0;
    pending = 0;
}

std::uint64_t McuReader::finishBatch(std::uint64_t& reported) {
    {
        std::lock_guard lock(mutex);
        busy = false;
    }
    std::uint64_t const now = dropped.load();
    // The drop counter only grows, and reported is the caller's memory of it: with 7 dropped and 5
    // reported, 2 are logged and returned, and reported becomes 7.
    std::uint64_t const lost = now - reported;
    if (lost > 0) {
        logLine("mcu: %zu control events dropped (queue full)",
                static_cast<std::size_t>(lost));
        reported = now;
    }
    return lost;
}

void McuReader::handleMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                              std::uint64_t timeMicros) {
    // Pad pressure goes straight to its callback on the reader thread and never enters the queue,
    // so it cannot crowd out hits.
    if ((status & 0xF0) == 0xA0) {
        if ((status & 0x0F) == kMcuPadChannel && onPressure) onPressure(data1, data2);
        return;
    }
    McuEvent e = mcuEventOf(status, data1, data2);
    e.time = timeMicros;
    {
        std::lock_guard lock(mutex);
        // A full queue refuses the event before fastPath sees it, so a dropped event is not acted
        // on by either route.
        if (queue.size() >= kQueueLimit) {
            dropped.fetch_add(1);
            return;
        }
        // The call with true only gates this block; the result of a call with false is what marks
        // the event as fast. Both run under the mutex, so a slow fastPath holds up drain.
        if (fastPath && fastPath(e, true)) {
            bool& wentFast = pressWentFast_[e.channel & 0x0F][e.id & 0x7F];
            if (e.kind == kMcuNoteOn) {
                // A hit overtakes the queue only when nothing ordinary is queued
                // or being handled; deferred hits count as ordinary, so a later
                // hit cannot overtake them.
                if (pending == 0 && !busy) e.fast = fastPath(e, false);
                wentFast = e.fast;
            } else if (e.kind == kMcuNoteOff) {
                // A release takes the route its press took, remembered per channel and note;
                // otherwise it could overtake a press still waiting in the queue.
                if (wentFast) e.fast = fastPath(e, false);
                wentFast = false;
            } else {
                e.fast = fastPath(e, false);
            }
        }
        // Counts only events the consumer must still act on; fast ones are queued as well but do
        // not hold back later hits.
        if (!e.fast) ++pending;
        queue.push_back(e);
    }
    // Signalled after the lock is released, so the woken consumer does not run straight into a
    // held mutex.
    if (wakeFd >= 0) {
        std::uint64_t const one = 1;
        [[maybe_unused]] ssize_t const n = ::write(wakeFd, &one, sizeof one);
    }
}

void McuReader::threadFn() {
    pollfd fds[4];
    int count = in ? in->pollDescriptors(fds, 4) : 0;
    if (count < 1 || count > 4) count = 1;
    std::uint8_t bytes[256];
    while (running.load()) {
        if (!in) {
            sleepMillisResumed(50);
            continue;
        }
        // The timeout bounds how long stop waits when no input arrives.
        int const ready = ::poll(fds, static_cast<nfds_t>(count), 50);
        if (ready <= 0) continue;
        ssize_t const n = in->read(bytes, sizeof bytes);
        if (n == -EAGAIN || n == -EINTR || n == 0) continue;
        if (n < 0) {
            // A failing device would make poll return at once, so the pause keeps this loop from
            // spinning.
            sleepMillisResumed(10);
            continue;
        }
        // The parser keeps its state between reads, as a message may be split across two of them.
        parser_.feed(bytes, static_cast<std::size_t>(n), [this](std::uint8_t s, std::uint8_t a, std::uint8_t b) {
            handleMessage(s, a, b, monotonicMicros());
        });
    }
}

// ---- writer ----

McuWriter::~McuWriter() { stop(); }

bool McuWriter::open(RawMidiSystem& system) {
    if (!out) {
        std::string const name = findControlSurfacePort(system, MidiStream::output);
        if (name.empty()) {
            error = "no control surface port";
            return false;
        }
        out = system.open(name, MidiStream::output, false, error);
        if (!out) return false;
    }
    start();
    return true;
}

void McuWriter::adopt(std::unique_ptr<RawMidiPort> port) {
    out = std::move(port);
    start();
}

void McuWriter::start() {
    std::lock_guard lock(mutex);
    // Assigning to a std::thread that is still joinable ends the program, so a repeated open must
    // not get past here.
    if (running || thread.joinable()) return;
    running = true;
    thread = std::thread([this] { threadFn(); });
}

void McuWriter::stop() {
    {
        std::lock_guard lock(mutex);
        // Changed under the mutex; otherwise the thread could test the condition, miss the notify
        // and sleep on, and join would not return.
        running = false;
    }
    cv.notify_all();
    if (thread.joinable()) thread.join();
    if (out) {
        out->drain();
        out.reset();
    }
}

void McuWriter::post(int key, std::uint8_t const* bytes, std::size_t length) {
    if (!out) return;
    {
        std::lock_guard lock(mutex);
        Message* slot = nullptr;
        // A message still waiting under the same key is overwritten in place, so a pad recoloured
        // three times during one slow write sends only its last colour, and the queue holds at
        // most one entry per key.
        for (Message& m : pending)
            if (m.key == key) slot = &m;
        if (!slot) {
            pending.push_back(Message{key, {}});
            slot = &pending.back();
        }
        slot->bytes.assign(bytes, bytes + length);
    }
    cv.notify_one();
}

void McuWriter::padColor(int pad, int red, int green, int blue) {
    // Bytes inside a SysEx message must stay below 0x80, so 8-bit colour is halved: 255 becomes
    // 127 and 200 becomes 100.
    auto seven = [](int v) { return static_cast<std::uint8_t>((v >> 1) & 0x7F); };
    std::uint8_t const sysex[12] = {0xF0, 0x47, 0x7F, 0x7F, 0x65, 0x00, 0x04,
                                    static_cast<std::uint8_t>(pad & 0x7F), seven(red), seven(green), seven(blue),
                                    0xF7};
    post(padKey(pad), sysex, sizeof sysex);
}

void McuWriter::controllerLed(int controller, int value) {
    std::uint8_t const msg[3] = {0xB0, static_cast<std::uint8_t>(controller & 0x7F),
                                 static_cast<std::uint8_t>(value & 0x7F)};
    post(controllerKey(controller), msg, sizeof msg);
}

void McuWriter::threadFn() {
    std::vector<Message> batch;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            cv.wait(lock, [this] { return !running || !pending.empty(); });
            // Leaves only once the queue is empty, so messages posted before stop are still
            // written.
            if (!running && pending.empty()) return;
            batch.clear();
            // Taken out under the lock but written outside it, so post does not wait for the
            // device.
            batch.swap(pending);
        }
        for (Message const& m : batch) {
            std::size_t done = 0;
            // A write may accept only part: after 5 of 12 bytes it goes on from the sixth. An
            // error or zero gives up the rest of this message and moves to the next.
            while (done < m.bytes.size()) {
                ssize_t const n = out->write(m.bytes.data() + done, m.bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
        }
    }
}

// ---- names ----

char const* ControlMap::actionName(int action) {
    static char const* const names[] = {
        "None",     "SoftKey0",   "SoftKey1", "SoftKey2",     "EncoderPush", "Shift",       "StepMinus",
        "StepPlus", "Pad",        "SAMPLE",   "SEQ",          "Pad FX",      "Knob FX",     "Pad Bank",
        "Erase",    "Note Repeat", "Chop",    "Loop",         "Sample Select", "16 Levels", "Mute",
        "Tap Tempo", "-",         "+",        "Sample Record", "Seq Record", "Stop",        "Play"};
    // The table's order is the action numbering: 7 gives "StepPlus". Numbers outside it, such as
    // -1 or 28, give "None", so the result is never null.
    if (action < 0 || action >= static_cast<int>(sizeof names / sizeof names[0])) return names[0];
    return names[action];
}

}  // namespace orvl
