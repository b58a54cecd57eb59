/*
 * Provides raw MIDI ports from two sources, ALSA's devices and plain descriptors posing as cards.
 * Both list their devices and open them by the same names, so the two External MIDI searches work
 * on either. An ALSA port owns its handle, but a descriptor port only borrows its descriptor, so a
 * DescriptorRawMidi must outlive the ports it opened. Failed reads and writes come back as
 * negative error codes in both.
 */
#include "platform/RawMidi.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AlsaErrors.h"

namespace orvl {

std::string rawMidiName(int card, int device) {
    // Two ints at their longest make 26 characters, so 32 bytes never cut the name short.
    char name[32];
    std::snprintf(name, sizeof name, "hw:%d,%d", card, device);
    return name;
}

namespace {

// The extra %c catches trailing text: "hw:1,0" converts two fields and passes, "hw:1,0,3" converts
// three and is refused. card and device may have been written even when the answer is false.
bool parseName(std::string const& name, int& card, int& device) {
    char tail = 0;
    return std::sscanf(name.c_str(), "hw:%d,%d%c", &card, &device, &tail) == 2 && card >= 0 && device >= 0;
}

class AlsaPort final : public RawMidiPort {
public:
    // Takes over an open handle, which the destructor closes.
    explicit AlsaPort(snd_rawmidi_t* handle) : handle_(handle) {}
    ~AlsaPort() override { snd_rawmidi_close(handle_); }
    ssize_t read(std::uint8_t* bytes, std::size_t size) override { return snd_rawmidi_read(handle_, bytes, size); }
    ssize_t write(std::uint8_t const* bytes, std::size_t size) override {
        return snd_rawmidi_write(handle_, bytes, size);
    }
    void drain() override { snd_rawmidi_drain(handle_); }
    int pollDescriptors(pollfd* fds, int max) override {
        int const n = snd_rawmidi_poll_descriptors(handle_, fds, static_cast<unsigned>(max));
        // An ALSA error becomes a count of 0, so callers can use the result as a length.
        return n < 0 ? 0 : n;
    }

private:
    snd_rawmidi_t* handle_;
};

class AlsaRawMidi final : public RawMidiSystem {
public:
    std::vector<RawMidiDeviceInfo> devices() const override {
        std::vector<RawMidiDeviceInfo> found;
        int card = -1;
        // snd_card_next sets card to -1 after the last card, which ends the loop; the device loop
        // below ends the same way.
        while (snd_card_next(&card) >= 0 && card >= 0) {
            snd_ctl_t* ctl = nullptr;
            char hw[16];
            std::snprintf(hw, sizeof hw, "hw:%d", card);
            // A card that can't be opened is left out, and the search goes on with the next.
            if (snd_ctl_open(&ctl, hw, 0) < 0) continue;
            snd_ctl_card_info_t* info = nullptr;
            snd_ctl_card_info_alloca(&info);
            std::string name, driver, id, longName;
            // If this query fails the texts stay empty, but the card's devices are still listed.
            if (snd_ctl_card_info(ctl, info) >= 0) {
                name = snd_ctl_card_info_get_name(info);
                driver = snd_ctl_card_info_get_driver(info);
                id = snd_ctl_card_info_get_id(info);
                longName = snd_ctl_card_info_get_longname(info);
            }
            int device = -1;
            while (snd_ctl_rawmidi_next_device(ctl, &device) >= 0 && device >= 0) {
                RawMidiDeviceInfo d{card, device, name, driver, id, longName, false, false};
                snd_rawmidi_info_t* mi = nullptr;
                snd_rawmidi_info_alloca(&mi);
                snd_rawmidi_info_set_device(mi, static_cast<unsigned>(device));
                snd_rawmidi_info_set_subdevice(mi, 0);
                snd_rawmidi_info_set_stream(mi, SND_RAWMIDI_STREAM_INPUT);
                // Asking for the info of each stream in turn shows which directions exist, since
                // the call fails for a stream the device lacks.
                d.input = snd_ctl_rawmidi_info(ctl, mi) >= 0;
                snd_rawmidi_info_set_stream(mi, SND_RAWMIDI_STREAM_OUTPUT);
                d.output = snd_ctl_rawmidi_info(ctl, mi) >= 0;
                found.push_back(std::move(d));
            }
            snd_ctl_close(ctl);
        }
        return found;
    }

    std::unique_ptr<RawMidiPort> open(std::string const& name, MidiStream stream, bool nonBlocking,
                                      std::string& error) override {
        snd_rawmidi_t* handle = nullptr;
        int const mode = nonBlocking ? SND_RAWMIDI_NONBLOCK : 0;
        alsa::forgetErrors();
        // The direction not wanted is passed as null, so the port is opened one way only.
        int const rc = stream == MidiStream::input ? snd_rawmidi_open(&handle, nullptr, name.c_str(), mode)
                                                   : snd_rawmidi_open(nullptr, &handle, name.c_str(), mode);
        if (rc < 0) {
            error = alsa::errorText(rc);
            return nullptr;
        }
        return std::make_unique<AlsaPort>(handle);
    }
};

class FdPort final : public RawMidiPort {
public:
    FdPort(int fd, bool nonBlocking) : fd_(fd), nonBlocking_(nonBlocking) {}
    ssize_t read(std::uint8_t* bytes, std::size_t size) override {
        // Polling first gives non-blocking reads even on a blocking descriptor. A poll error or a
        // hang-up goes on to read, which reports it. With nonBlocking_ false, a descriptor that is
        // itself non-blocking still answers -EAGAIN.
        if (nonBlocking_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0) return -EAGAIN;
        }
        ssize_t const n = ::read(fd_, bytes, size);
        return n < 0 ? -errno : n;
    }
    ssize_t write(std::uint8_t const* bytes, std::size_t size) override {
        // send works only on sockets; its flags keep this one call from blocking and turn a closed
        // peer into an error instead of SIGPIPE.
        ssize_t const n = ::send(fd_, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno == ENOTSOCK) {
            // A FIFO: opened non-blocking, so a full one refuses.
            ssize_t const m = ::write(fd_, bytes, size);
            if (m >= 0) return m;
        }
        // errno belongs to the last call that failed, send or write. A full peer counts as 0 bytes
        // written, not as an error.
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -errno;
    }
    // Nothing is buffered here: each write has already gone to the kernel.
    void drain() override {}
    int pollDescriptors(pollfd* fds, int max) override {
        if (max < 1) return 0;
        fds[0] = pollfd{fd_, POLLIN, 0};
        return 1;
    }

private:
    int fd_;  // owned by the system
    bool nonBlocking_;
};

}  // namespace

DescriptorRawMidi::~DescriptorRawMidi() {
    for (Card const& c : cards_) {
        if (c.inFd >= 0) ::close(c.inFd);
        // One descriptor may serve both directions, and closing it twice could hit an unrelated
        // descriptor that has since taken its number.
        if (c.outFd >= 0 && c.outFd != c.inFd) ::close(c.outFd);
    }
}

int DescriptorRawMidi::addCard(std::string const& name, std::string const& driver, int inFd, int outFd) {
    cards_.push_back(Card{name, driver, inFd, outFd});
    // The card number is the index in cards_; cards are never removed, so it stays valid.
    return static_cast<int>(cards_.size()) - 1;
}

std::vector<RawMidiDeviceInfo> DescriptorRawMidi::devices() const {
    std::vector<RawMidiDeviceInfo> found;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        Card const& c = cards_[i];
        // The id and long name are left empty, so a search can match these cards only by cardName
        // or driver.
        found.push_back(
            RawMidiDeviceInfo{static_cast<int>(i), 0, c.name, c.driver, {}, {}, c.inFd >= 0, c.outFd >= 0});
    }
    return found;
}

std::unique_ptr<RawMidiPort> DescriptorRawMidi::open(std::string const& name, MidiStream stream,
                                                     bool nonBlocking, std::string& error) {
    int card = -1, device = -1;
    // parseName has already refused negative numbers, so only the upper bound is left to check.
    // Each card has just device 0.
    if (!parseName(name, card, device) || device != 0 || card >= static_cast<int>(cards_.size())) {
        error = "No such device";
        return nullptr;
    }
    int const fd = stream == MidiStream::input ? cards_[card].inFd : cards_[card].outFd;
    if (fd < 0) {
        error = "No such device";
        return nullptr;
    }
    // Every port opened on the same card and direction shares one descriptor, so two readers would
    // split the incoming bytes between them.
    return std::make_unique<FdPort>(fd, nonBlocking);
}

std::unique_ptr<RawMidiPort> openExternalMidi(RawMidiSystem& system, MidiStream stream) {
    int tried = -1;
    for (RawMidiDeviceInfo const& d : system.devices()) {
        // A card appears once per device, but only its device 0 is opened, so the entries that
        // follow for a card already tried are skipped. This relies on a card's devices being
        // listed together.
        if (d.card == tried) continue;
        bool named = false;
        for (std::string const* s : {&d.cardName, &d.cardId, &d.cardLongName})
            named = named || s->find("External MIDI") != std::string::npos ||
                    s->find("External_MIDI") != std::string::npos;
        if (!named) continue;
        tried = d.card;
        std::string error;
        // A failed open moves on to the next matching card, and its error text is dropped.
        if (auto port = system.open(rawMidiName(d.card, 0), stream, true, error)) return port;
    }
    return nullptr;
}

std::string findExternalMidiGadgetPort(RawMidiSystem const& system, MidiStream stream) {
    int gadget = -1;
    for (RawMidiDeviceInfo const& d : system.devices()) {
        if (d.driver.find("MIDI Gadget") == std::string::npos) continue;
        if (gadget < 0) gadget = d.card;
        // Only the first gadget card counts, even if it lacks the direction. If card 2 has device
        // 0 for output only and device 1 for input, asking for input gives "hw:2,1".
        if (d.card != gadget) break;
        if (stream == MidiStream::input ? d.input : d.output) return rawMidiName(d.card, d.device);
    }
    return {};
}

std::unique_ptr<RawMidiSystem> makeAlsaRawMidi() {
    alsa::quietErrors();
    return std::make_unique<AlsaRawMidi>();
}

int openHeldFifo(std::string const& path) {
    // A path that already exists is reused.
    if (::mkfifo(path.c_str(), 0600) != 0 && errno != EEXIST) return -1;
    // Holding both ends means a read finds no end of file when the peer leaves, and a write raises
    // no SIGPIPE, which FdPort's plain write would not suppress.
    return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

std::unique_ptr<RawMidiSystem> makeHeadlessRawMidi(std::string const& runDir) {
    auto system = std::make_unique<DescriptorRawMidi>();
    ::mkdir(runDir.c_str(), 0700);
    // If a FIFO can't be made or opened its descriptor is -1: the card is still listed, without
    // that direction. The order of these calls fixes the card numbers 0, 1 and 2.
    system->addCard("Control Surface", "MIDI UART", openHeldFifo(runDir + "/panel"),
                    openHeldFifo(runDir + "/panel-lights"));
    system->addCard("External MIDI", "MIDI UART", openHeldFifo(runDir + "/midi-in"),
                    openHeldFifo(runDir + "/midi-out"));
    // With no descriptors this card offers neither direction, so findExternalMidiGadgetPort
    // returns an empty name.
    system->addCard("MIDI Gadget", "MIDI Gadget", -1, -1);
    return system;
}

}  // namespace orvl
