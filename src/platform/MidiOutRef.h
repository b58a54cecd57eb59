#pragma once
// The App's path to the MIDI output device: every message goes out through
// the device's timed send, due when the owner's callback says. Once the
// owner says the audio side is the only sender, messages take the device's
// audio-side entry. Without a device messages are dropped.

#include <atomic>
#include <cstdint>

#include "platform/MidiOut.h"

namespace orvl {

class MidiOutRef final : public MidiOut {
public:
    using DueFn = std::uint64_t (*)(void* user);

    void setDevice(MidiOut* out) { device_.store(out, std::memory_order_release); }
    bool hasDevice() const { return device_.load(std::memory_order_acquire) != nullptr; }
    void setDue(DueFn fn, void* user) {
        due_ = fn;
        user_ = user;
    }
    // Set before the audio side starts sending alone, never cleared while it runs.
    void setAudioOnly(bool on) { audioOnly_.store(on, std::memory_order_release); }

    void send(int ports, MidiMessage const& m) override {
        unsigned char const b[3] = {m.status, m.data1, m.data2};
        sendRaw(ports, b, m.length());
    }
    void sendRaw(int ports, unsigned char const* bytes, int length) override {
        sendRawAt(ports, bytes, length, due_ ? static_cast<unsigned long>(due_(user_)) : 0);
    }
    void sendRawAt(int ports, unsigned char const* bytes, int length, unsigned long at) override {
        MidiOut* out = device_.load(std::memory_order_acquire);
        if (!out)
            return;
        if (audioOnly_.load(std::memory_order_acquire))
            out->sendRawAtFromAudio(ports, bytes, length, at);
        else
            out->sendRawAt(ports, bytes, length, at);
    }

private:
    std::atomic<MidiOut*> device_{nullptr};
    std::atomic<bool> audioOnly_{false};
    DueFn due_ = nullptr;
    void* user_ = nullptr;
};

}  // namespace orvl
