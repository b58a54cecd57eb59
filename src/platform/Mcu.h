#pragma once
// The front panel's link: a raw MIDI port in each direction. The reader
// thread turns the panel's bytes into McuEvent records for the main loop,
// with a fast path that hands pad hits to the audio thread directly; the
// writer thread sends pad colours and LED states, coalesced by key.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/RawMidi.h"

namespace orvl {

struct McuEvent {
    std::int32_t kind = 0;  // 0 note on, 1 note off (or velocity 0), 2 control change
    std::uint8_t id = 0;
    std::uint8_t value = 0;
    std::uint8_t channel = 0;
    std::uint64_t time = 0;  // CLOCK_MONOTONIC, microseconds
    bool fast = false;       // already delivered through the fast path
};

inline constexpr int kMcuNoteOn = 0;
inline constexpr int kMcuNoteOff = 1;
inline constexpr int kMcuControl = 2;
inline constexpr std::uint8_t kMcuPadChannel = 9;
inline constexpr std::uint8_t kMcuEncoderCc = 100;

// Pad index 0-15 of a note from the panel; -1 for notes without a pad.
int mcuPadForNote(int note);
// Steps of an encoder value: above 64 turns counter-clockwise.
inline int mcuEncoderSteps(std::uint8_t value) { return value > 64 ? value - 128 : value; }

// The wire parser; its state survives from one read to the next.
class McuParser {
public:
    // A complete note, pressure or controller message: its status byte (with
    // channel) and the two data bytes.
    template <typename OnMessage>
    void feed(std::uint8_t const* bytes, std::size_t size, OnMessage&& onMessage) {
        for (std::size_t i = 0; i < size; ++i) {
            std::uint8_t const b = bytes[i];
            if (b >= 0xF8) continue;
            if (inSysEx_) {
                if (b == 0xF7) inSysEx_ = false;
                continue;
            }
            if (b == 0xF0) {
                inSysEx_ = true;
                status_ = 0;
                count_ = 0;
                continue;
            }
            if (b & 0x80) {
                status_ = b;
                count_ = 0;
                continue;
            }
            if (status_ == 0) continue;
            if (count_ == 0) {
                first_ = b;
                count_ = 1;
                continue;
            }
            count_ = 0;
            int const group = status_ & 0xF0;
            if (group == 0x80 || group == 0x90 || group == 0xA0 || group == 0xB0) onMessage(status_, first_, b);
        }
    }

private:
    std::uint8_t status_ = 0;
    std::uint8_t first_ = 0;
    int count_ = 0;
    bool inSysEx_ = false;
};

// The event of a complete 0x80, 0x90 or 0xB0 message (time and fast unset).
McuEvent mcuEventOf(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

// "hw:c,d" of the first device of that direction on the panel's card; empty when none.
std::string findControlSurfacePort(RawMidiSystem const& system, MidiStream stream);

class McuReader {
public:
    static constexpr std::size_t kQueueLimit = 1024;

    McuReader() = default;
    ~McuReader();
    McuReader(McuReader const&) = delete;
    McuReader& operator=(McuReader const&) = delete;

    // Opens the panel's input port non-blocking and discards what waits there;
    // false with error set (the reader stays inert).
    bool open(RawMidiSystem& system);
    // Takes an already open port (tests, or a port found elsewhere).
    void adopt(std::unique_ptr<RawMidiPort> port, std::string name);
    void start();
    void stop();

    // The main loop's drain: every queued event; marks the batch busy when it
    // held events that did not go fast. finishBatch() clears that.
    void drain(std::vector<McuEvent>& out);
    // Ends the batch; logs the events lost since the count last reported
    // (reported holds that count) and answers how many.
    std::uint64_t finishBatch(std::uint64_t& reported);

    // One complete message as the reader thread handles it (the thread body
    // calls this; tests drive it directly).
    void handleMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint64_t timeMicros);

    std::function<bool(McuEvent const&, bool probe)> fastPath;
    std::function<void(std::uint8_t note, std::uint8_t pressure)> onPressure;
    int pending = 0;
    bool busy = false;
    std::atomic<std::uint64_t> dropped{0};
    int wakeFd = -1;
    std::unique_ptr<RawMidiPort> in;
    std::string port;
    std::string error;
    std::atomic<bool> running{false};
    std::thread thread;
    std::mutex mutex;
    std::vector<McuEvent> queue;

private:
    void threadFn();

    McuParser parser_;
    // Notes whose last press went through the fast path: their release goes
    // the same way, so it can never overtake or trail its press.
    bool pressWentFast_[16][128] = {};
};

class McuWriter {
public:
    struct Message {
        int key = 0;
        std::vector<std::uint8_t> bytes;
    };

    McuWriter() = default;
    ~McuWriter();
    McuWriter(McuWriter const&) = delete;
    McuWriter& operator=(McuWriter const&) = delete;

    // Opens the panel's output port (blocking) when none is open, then starts
    // the thread; false when no port (the writer stays inert).
    bool open(RawMidiSystem& system);
    // Takes an already open port and starts the thread.
    void adopt(std::unique_ptr<RawMidiPort> port);
    // Sends what is pending, then stops and closes the port.
    void stop();

    void post(int key, std::uint8_t const* bytes, std::size_t length);
    void padColor(int pad, int red, int green, int blue);
    void controllerLed(int controller, int value);

    static int padKey(int pad) { return 0x10000 + (pad & 0x7F); }
    static int controllerKey(int controller) { return 0xB000 + (controller & 0x7F); }

    std::unique_ptr<RawMidiPort> out;
    std::mutex mutex;
    std::vector<Message> pending;
    std::condition_variable cv;
    bool running = false;
    std::thread thread;
    std::string error;

private:
    void start();
    void threadFn();
};

namespace ControlMap {

enum Action : int {
    None = 0,
    SoftKey0,
    SoftKey1,
    SoftKey2,
    EncoderPush,
    Shift,
    StepMinus,
    StepPlus,
    Pad,
    Sample,
    Seq,
    PadFx,
    KnobFx,
    PadBank,
    Erase,
    NoteRepeat,
    Chop,
    Loop,
    SampleSelect,
    Levels16,
    Mute,
    TapTempo,
    Minus,
    Plus,
    SampleRecord,
    SeqRecord,
    Stop,
    Play,
};

char const* actionName(int action);

}  // namespace ControlMap

}  // namespace orvl
