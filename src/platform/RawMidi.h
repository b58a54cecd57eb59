#pragma once
// Raw MIDI ports behind one seam: ALSA's rawmidi devices on the unit, and
// descriptor ports (socketpairs in tests, FIFOs in the run folder of a
// headless run) on named stand-in cards. Ports are named "hw:card,device".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/types.h>

namespace orvl {

enum class MidiStream { input, output };

// One raw MIDI device of a card, with the directions it offers.
struct RawMidiDeviceInfo {
    int card = 0;
    int device = 0;
    std::string cardName;
    std::string driver;
    std::string cardId;
    std::string cardLongName;
    bool input = false;
    bool output = false;
};

class RawMidiPort {
public:
    virtual ~RawMidiPort() = default;
    // Bytes read, or -errno (-EAGAIN when nothing waits on a non-blocking port).
    virtual ssize_t read(std::uint8_t* bytes, std::size_t size) = 0;
    // Bytes written, or -errno.
    virtual ssize_t write(std::uint8_t const* bytes, std::size_t size) = 0;
    // Waits until what was written has left.
    virtual void drain() = 0;
    // Fills up to max descriptors; their count.
    virtual int pollDescriptors(pollfd* fds, int max) = 0;
};

class RawMidiSystem {
public:
    virtual ~RawMidiSystem() = default;
    virtual std::vector<RawMidiDeviceInfo> devices() const = 0;
    // Opens "hw:c,d" for one direction; null with error set on failure.
    virtual std::unique_ptr<RawMidiPort> open(std::string const& name, MidiStream stream, bool nonBlocking,
                                              std::string& error) = 0;
};

// "hw:card,device".
std::string rawMidiName(int card, int device);

// The TRS jacks: the first card named "External MIDI" (or "External_MIDI")
// whose "hw:c,0" opens non-blocking in that direction; null when none.
std::unique_ptr<RawMidiPort> openExternalMidi(RawMidiSystem& system, MidiStream stream);
// "hw:c,d" of the first device of that direction on the first card whose
// driver is the USB gadget's ("MIDI Gadget"); empty when none.
std::string findExternalMidiGadgetPort(RawMidiSystem const& system, MidiStream stream);

// ALSA's rawmidi devices.
std::unique_ptr<RawMidiSystem> makeAlsaRawMidi();

// Stand-in cards whose ports are descriptors the caller hands over. Each
// device takes an input descriptor (read side) and an output descriptor
// (write side), either of which may be -1; the system owns and closes them.
// Writes never block: a full peer drops them (0 written).
class DescriptorRawMidi final : public RawMidiSystem {
public:
    DescriptorRawMidi() = default;
    ~DescriptorRawMidi() override;
    DescriptorRawMidi(DescriptorRawMidi const&) = delete;
    DescriptorRawMidi& operator=(DescriptorRawMidi const&) = delete;

    // Adds a card with one device 0; its card number.
    int addCard(std::string const& name, std::string const& driver, int inFd, int outFd);

    std::vector<RawMidiDeviceInfo> devices() const override;
    std::unique_ptr<RawMidiPort> open(std::string const& name, MidiStream stream, bool nonBlocking,
                                      std::string& error) override;

private:
    struct Card {
        std::string name;
        std::string driver;
        int inFd = -1;
        int outFd = -1;
    };
    std::vector<Card> cards_;
};

// The headless stand-in: "Control Surface" (driver "MIDI UART") on the FIFOs
// "panel" (in) and "panel-lights" (out), "External MIDI" on "midi-in" and
// "midi-out", "MIDI Gadget" with no descriptors, all in the run folder. The
// FIFOs are made when missing and held open read-write so that nothing waits
// on an absent peer.
std::unique_ptr<RawMidiSystem> makeHeadlessRawMidi(std::string const& runDir);

// Opens (making it when missing) a FIFO read-write and non-blocking; -1 on failure.
int openHeldFifo(std::string const& path);

}  // namespace orvl
